/*
 * Decodes one multi-byte UTF-8 sequence at index i, which must lie inside s, and returns its
 * length, or 0 if none is valid there.
 */
#include "utf8.h"

namespace tbl::utf8 {

std::size_t read(std::string_view s, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = byte(0);
  std::size_t length;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    // These bounds reject overlong forms, surrogates and values above U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // ASCII bytes end here too.
    return 0;
  }
  if (s.size() - i < length) return 0;
  if (byte(1) < lo || byte(1) > hi) return 0;
  // E4 B8 AD gives 0x4, 0x138, then 0x4E2D.
  cp = cp << 6 | (byte(1) & 0x3F);
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(k) & 0x3F);
  }
  return length;
}

}  // namespace tbl::utf8
