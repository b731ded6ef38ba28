// Conversion of one field between its bytes and the text of an edit box.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tbl {

// Integer text rules: blanks skipped, an optional sign, then decimal digits
// or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing after the
// digits. Decimal must be in range; hex is a bit pattern of up to 8 (16)
// digits. Anything else gives fallback.
std::int32_t parseInt32(std::string_view text, std::int32_t fallback);
std::int64_t parseInt64(std::string_view text, std::int64_t fallback);
// The same rule, telling a text that breaks it apart from one that gives
// the fallback's value.
std::optional<std::int32_t> tryParseInt32(std::string_view text);
std::optional<std::int64_t> tryParseInt64(std::string_view text);

// Little-endian integers at any address; inline so that loops over many
// records compile to plain loads.
inline std::int32_t loadInt32(const std::uint8_t* p) {
  const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  return static_cast<std::int32_t>(v);
}

inline std::int64_t loadInt64(const std::uint8_t* p) {
  const std::uint64_t low = static_cast<std::uint32_t>(loadInt32(p));
  const std::uint64_t high = static_cast<std::uint32_t>(loadInt32(p + 4));
  return static_cast<std::int64_t>(high << 32 | low);
}

inline void storeInt32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

inline void storeInt64(std::uint8_t* p, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  storeInt32(p, static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
  storeInt32(p + 4, static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
}

// The bytes of a text field: up to the first zero byte, never beyond width.
std::string_view textBytes(std::span<const std::uint8_t> field);

}  // namespace tbl
