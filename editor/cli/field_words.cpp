/*
 * Names a field and prints raw bytes for messages.
 */
#include "field_words.h"

#include "hex_digits.h"

namespace tbl::cli {

std::string fieldName(const FieldRow& row) {
  if (!row.box.empty()) return std::string(row.box) + " " + std::string(row.caption);
  // The last byte is included: offset 4 and width 2 give "bytes 4-5 (no box)".
  return "bytes " + std::to_string(row.offset) + "-" + std::to_string(row.offset + row.width - 1) +
         " (no box)";
}

std::string hexBytes(std::span<const std::uint8_t> bytes, std::size_t shown) {
  std::string s;
  for (std::size_t k = 0; k < bytes.size() && k < shown; ++k) {
    if (k) s += ' ';
    s += hex::digit(bytes[k] >> 4);
    s += hex::digit(bytes[k]);
  }
  // The mark shows that bytes were cut off: three bytes with shown 2 print two.
  if (bytes.size() > shown) s += " …";
  return s;
}

}  // namespace tbl::cli
