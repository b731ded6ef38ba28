// The table file format's numbers: a 32-bit little-endian record count, then
// records of one fixed size R, packed, record i at byte 4 + i * R. The
// number of records is taken from the file's length, not from the count.
#pragma once

#include <cstdint>

namespace tbl::format {

constexpr std::int64_t kHeaderSize = 4;

// Offsets and lengths are signed 32-bit quantities: a table file stays
// below 2 GiB.
constexpr std::int64_t kMaxFileSize = std::int64_t{1} << 31;

constexpr std::int64_t recordOffset(std::int64_t index, std::int64_t recordSize) {
  return kHeaderSize + index * recordSize;
}

// Whole records in a file of this length; stray bytes after the last one
// do not count.
constexpr std::int64_t recordCount(std::int64_t length, std::int64_t recordSize) {
  return length > kHeaderSize ? (length - kHeaderSize) / recordSize : 0;
}

// Whether a file of this length is a header and whole records of size R.
constexpr bool recordSizeFits(std::int64_t length, std::int64_t recordSize) {
  return recordSize > 0 && length >= kHeaderSize && (length - kHeaderSize) % recordSize == 0;
}

}  // namespace tbl::format
