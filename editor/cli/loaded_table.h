// Whole tables as tblcli reads and names them: a table read in whole with
// a failure in tblcli's words, a field's name and bytes as hex.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "layout.h"
#include "table_image.h"

namespace tbl::cli {

// A field as the commands name it: `Edit2 名称`, or `bytes 100-107 (no box)`
// for bytes no box shows (offsets within the record).
std::string fieldName(const FieldRow& row);

// Bytes as upper-case hex pairs with spaces between; " …" after the first
// `shown` when there are more.
std::string hexBytes(std::span<const std::uint8_t> bytes,
                     std::size_t shown = static_cast<std::size_t>(-1));

// Reads the file as the table's; nullopt with error set ("PATH: reason")
// when it cannot be opened or read.
std::optional<TableImage> loadTableImage(const std::string& path, const TableLayout& layout,
                                         std::string& error);

}  // namespace tbl::cli
