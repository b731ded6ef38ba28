// Table files for the tests, built from a few readable fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../core/tests/test_files.h"

namespace tbl::cli::test {

using tbl::test::Bytes;

// One record of size bytes, all zero until fields are set.
struct Record {
  explicit Record(std::size_t size) : bytes(size) {}
  Record& i32(std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k)
      bytes[at + static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
    return *this;
  }
  // Raw bytes at an offset (a text's bytes, in code page 936).
  Record& raw(std::size_t at, const std::string& b) {
    for (std::size_t k = 0; k < b.size(); ++k) bytes[at + k] = static_cast<std::uint8_t>(b[k]);
    return *this;
  }
  Bytes bytes;
};

// A table file: the count header (the number of records unless given),
// the records, then stray bytes.
inline Bytes tableFile(const std::vector<Record>& records, std::optional<std::int32_t> header = {},
                       const std::string& stray = "") {
  Bytes b;
  tbl::test::putInt32(b, header.value_or(static_cast<std::int32_t>(records.size())));
  for (const Record& r : records) b.insert(b.end(), r.bytes.begin(), r.bytes.end());
  b.insert(b.end(), stray.begin(), stray.end());
  return b;
}

// HairColour.tbl: Edit1 key at 0, Edit2 name (32 bytes) at 4, Edit3 at 36,
// Edit4 at 40; 44 bytes.
inline Record hair(std::int32_t key, const std::string& name, std::int32_t colour = 0) {
  return Record(44).i32(0, key).raw(4, name).i32(36, colour);
}

}  // namespace tbl::cli::test
