// A whole table file in memory, read under the readers' lock as every
// reader of a table reads it (a change half done is never seen): what the
// commands that look at every byte, and the editor's notes on other
// tables, work from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "file_step.h"

namespace tbl {

struct WholeTable {
  std::unique_ptr<std::uint8_t[]> data;
  std::span<const std::uint8_t> bytes;  // the whole file, in data
};

// nullopt, with failure saying why, when the file cannot be opened or read.
std::optional<WholeTable> readWholeTable(const std::string& path, OpenFailure& failure);

// Several tables read as one moment: the readers' lock of every one is
// taken before any is read, and all are held until the last is read, so no
// change of several tables is seen half done. The locks are taken in the
// order of the paths (the tables of a folder by file name), the order a
// change of several tables takes its locks in: neither waits on the other
// for good. The tables come back in the order given; nullopt, with failure
// saying why, when one cannot be opened or read.
std::optional<std::vector<WholeTable>> readWholeTables(const std::vector<std::string>& paths,
                                                       OpenFailure& failure);

}  // namespace tbl
