// UTF-8 reading and writing shared by the code page 936 codec and the
// command line's escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tbl::utf8 {

// Writes a code point below U+10000; returns the end of what was written.
inline char* put(char* out, char32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

inline void append(std::string& out, char32_t cp) {
  char buffer[3];
  out.append(buffer, put(buffer, cp));
}

// Reads one character at s[i], rejecting overlong forms, surrogates and
// values past U+10FFFF. Returns its length, or 0 when malformed.
std::size_t read(std::string_view s, std::size_t i, char32_t& cp);

}  // namespace tbl::utf8
