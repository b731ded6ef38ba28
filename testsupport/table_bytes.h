// Table files built from readable values: little-endian integers, text
// fields padded with zeros, and a count header before the records.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A table file: the count header, then the records as given.
inline Bytes tableBytes(std::int32_t count, const std::vector<Bytes>& records) {
  Bytes b;
  putInt32(b, count);
  for (const Bytes& r : records) b.insert(b.end(), r.begin(), r.end());
  return b;
}

}  // namespace tbl::test
