// Table files built from readable values: little-endian integers, text
// fields padded with zeros, and a count header before the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace tbl::test {

inline void putInt32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) {
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
}

inline void putInt64(Bytes& b, std::int64_t v) {
  for (int i = 0; i < 8; ++i) {
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  }
}

inline std::int32_t int32At(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

// The bytes cut or padded with zeros to width.
inline Bytes textField(std::string_view bytes, std::size_t width) {
  Bytes field(width, 0);
  for (std::size_t i = 0; i < bytes.size() && i < width; ++i) {
    field[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  return field;
}

// One record of size bytes, all zero until fields are set.
struct Record {
  explicit Record(std::size_t size) : bytes(size) {}
  Record& i32(std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k) {
      bytes[at + static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * k));
    }
    return *this;
  }
  // Raw bytes at an offset (a text's bytes, in code page 936).
  Record& raw(std::size_t at, std::string_view b) {
    for (std::size_t k = 0; k < b.size(); ++k) bytes[at + k] = static_cast<std::uint8_t>(b[k]);
    return *this;
  }
  Bytes bytes;
};

// A table file: the count header (the number of records unless given),
// the records, then stray bytes.
inline Bytes tableFile(const std::vector<Record>& records, std::optional<std::int32_t> header = {},
                       std::string_view stray = "") {
  std::size_t size = 4 + stray.size();
  for (const Record& r : records) size += r.bytes.size();
  Bytes b;
  b.reserve(size);
  putInt32(b, header.value_or(static_cast<std::int32_t>(records.size())));
  for (const Record& r : records) b.insert(b.end(), r.bytes.begin(), r.bytes.end());
  b.insert(b.end(), stray.begin(), stray.end());
  return b;
}

// Writes a table file of count records of recordSize bytes to path one
// record at a time, so a table of hundreds of megabytes is never held
// whole. fill(record, i) sets the fields of record i, which starts all zero.
// False when the file could not be written completely.
bool writeTable(const std::string& path, std::int32_t count, std::size_t recordSize,
                const std::function<void(Record&, std::int32_t)>& fill);

}  // namespace tbl::test
