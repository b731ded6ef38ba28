// Conversion of one field between its bytes and the text of an edit box.
#pragma once

#include <cstdint>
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

std::int32_t loadInt32(const std::uint8_t* p);
std::int64_t loadInt64(const std::uint8_t* p);
void storeInt32(std::uint8_t* p, std::int32_t v);
void storeInt64(std::uint8_t* p, std::int64_t v);

// The bytes of a text field: up to the first zero byte, never beyond width.
std::string_view textBytes(std::span<const std::uint8_t> field);

}  // namespace tbl
