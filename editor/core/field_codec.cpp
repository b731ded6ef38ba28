#include "field_codec.h"

#include <charconv>
#include <cstring>

#include "hex_digits.h"

namespace tbl {
namespace {

// Only the space counts as a leading blank, as in the original integer rule.
bool isBlank(char c) {
  return c == ' ';
}

// The common integer rule over 64-bit magnitudes. bits is 32 or 64.
bool parseInteger(std::string_view text, int bits, std::int64_t& out) {
  std::size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  if (rest.empty()) return false;
  // A prefix marks hexadecimal: 0x or 0X, $, x or X.
  bool hex = false;
  const char lead = rest[0];
  if (lead == '0' && rest.size() >= 2 && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest.remove_prefix(2);
  } else if (lead == '$' || lead == 'x' || lead == 'X') {
    hex = true;
    rest.remove_prefix(1);
  }
  if (rest.empty()) return false;

  if (hex) {
    if (rest.size() > static_cast<std::size_t>(bits / 4)) return false;
    std::uint64_t pattern = 0;
    for (char c : rest) {
      int v = hex::digitValue(c);
      if (v < 0) return false;
      pattern = pattern << 4 | static_cast<std::uint64_t>(v);
    }
    if (bits == 32) {
      auto word = static_cast<std::uint32_t>(pattern);
      if (negative) word = 0u - word;
      out = static_cast<std::int32_t>(word);
    } else {
      if (negative) pattern = 0u - pattern;
      out = static_cast<std::int64_t>(pattern);
    }
    return true;
  }

  // Decimal digits alone; the magnitude may reach 2^(bits-1) only when
  // negative. Up to 18 digits cannot overflow 64 bits, so the digits are
  // summed without a check each (import reads millions of them); longer
  // ones go through from_chars, which takes no sign for an unsigned type.
  const std::uint64_t limit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  std::uint64_t magnitude = 0;
  if (rest.size() <= 18) {
    for (const char c : rest) {
      const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
      if (digit > 9) return false;
      magnitude = magnitude * 10 + digit;
    }
  } else {
    const char* end = rest.data() + rest.size();
    const auto [stop, ec] = std::from_chars(rest.data(), end, magnitude);
    if (ec != std::errc() || stop != end) return false;
  }
  if (magnitude > limit) return false;
  out = negative ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

}  // namespace

std::optional<std::int32_t> tryParseInt32(std::string_view text) {
  std::int64_t v = 0;
  if (!parseInteger(text, 32, v)) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<std::int64_t> tryParseInt64(std::string_view text) {
  std::int64_t v = 0;
  if (!parseInteger(text, 64, v)) return std::nullopt;
  return v;
}

std::int32_t parseInt32(std::string_view text, std::int32_t fallback) {
  // A caller cannot tell a refused text from one that spells the fallback; tryParseInt32 keeps
  // them apart.
  return tryParseInt32(text).value_or(fallback);
}

std::int64_t parseInt64(std::string_view text, std::int64_t fallback) {
  return tryParseInt64(text).value_or(fallback);
}

// Returns a view into field, not a copy. A field without a zero byte is text over its full width.
std::string_view textBytes(std::span<const std::uint8_t> field) {
  const auto* begin = reinterpret_cast<const char*>(field.data());
  const void* zero = std::memchr(begin, 0, field.size());
  std::size_t n =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - begin) : field.size();
  return {begin, n};
}

}  // namespace tbl
