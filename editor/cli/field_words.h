// How tblcli names the parts of a record: a field by its box, bytes as hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "layout.h"

namespace tbl::cli {

// A field as the commands name it: `Edit2 名称`, or `bytes 100-107 (no box)`
// for bytes no box shows (offsets within the record).
std::string fieldName(const FieldRow& row);

// Bytes as upper-case hex pairs with spaces between; " …" after the first
// `shown` when there are more.
std::string hexBytes(std::span<const std::uint8_t> bytes,
                     std::size_t shown = static_cast<std::size_t>(-1));

}  // namespace tbl::cli
