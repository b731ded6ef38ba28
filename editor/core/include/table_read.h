// Whole table files read into memory under the readers' lock, as every
// reader of a table reads it (a change half done is never seen).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_step.h"
#include "layout.h"
#include "table_image.h"

namespace tbl {

// nullopt, with failure saying why, when the file cannot be opened or read.
std::optional<TableImage> readWholeTable(const std::string& path, const TableLayout& layout,
                                         OpenFailure& failure);

// A table file to read, and the table it holds.
struct TableAt {
  std::string path;
  const TableLayout* layout = nullptr;
};

// Several tables read as one moment: the readers' lock of every one is
// taken before any is read, and all are held until the last is read, so no
// change of several tables is seen half done. The locks are taken in the
// order of the paths (the tables of a folder by file name), the order a
// change of several tables takes its locks in: neither waits on the other
// for good. The tables come back in the order given; nullopt, with failure
// saying why, when one cannot be opened or read.
std::optional<std::vector<TableImage>> readWholeTables(const std::vector<TableAt>& tables,
                                                       OpenFailure& failure);

}  // namespace tbl
