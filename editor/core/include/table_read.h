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

#include "file_step.h"

namespace tbl {

struct WholeTable {
  std::unique_ptr<std::uint8_t[]> data;
  std::span<const std::uint8_t> bytes;  // the whole file, in data
};

// nullopt, with failure saying why, when the file cannot be opened or read.
std::optional<WholeTable> readWholeTable(const std::string& path, OpenFailure& failure);

}  // namespace tbl
