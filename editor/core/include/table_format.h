// The table file format's numbers: a 32-bit little-endian record count, then
// records of one fixed size R, packed, record i at byte 4 + i * R. The
// number of records is taken from the file's length, not from the count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "field_codec.h"

namespace tbl::format {

constexpr std::int64_t kHeaderSize = 4;

// The count header as it is stored: the count as a little-endian int32.
using CountHeader = std::array<std::uint8_t, kHeaderSize>;

// The header for count records (below 2^31, as the size limit keeps it).
inline CountHeader encodeCount(std::int64_t count) {
  CountHeader header{};
  storeInt32(header.data(), static_cast<std::int32_t>(count));
  return header;
}

// The count the first bytes of a file store; nullopt when they are fewer
// than a header.
inline std::optional<std::int32_t> decodeCount(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < static_cast<std::size_t>(kHeaderSize)) return std::nullopt;
  return loadInt32(bytes.data());
}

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
