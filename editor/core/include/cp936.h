// Code page 936 (GBK) as Windows defines it, converted to and from UTF-8
// without loss: a byte that does not start a valid character decodes to
// U+F700 + byte, and that private-use character encodes back to the byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tbl::cp936 {

// First private-use code point of the raw-byte escapes (U+F780..U+F7FF).
inline constexpr char32_t kRawByteBase = 0xF700;

// The byte a raw-byte character stands for; nothing for any other character.
// Messages name such a character by its byte, never by the private character.
inline std::optional<unsigned char> rawByteOf(char32_t c) {
  if (c < kRawByteBase + 0x80 || c > kRawByteBase + 0xFF) return std::nullopt;
  return static_cast<unsigned char>(c - kRawByteBase);
}

// Bytes in code page 936 to UTF-8. Never fails.
std::string decode(std::string_view bytes);

struct EncodeResult {
  bool ok = false;
  std::string bytes;          // the code page 936 form when ok
  std::size_t badOffset = 0;  // byte offset in the UTF-8 input of the first bad character
  char32_t badChar = 0;       // that character (0xFFFD for malformed UTF-8)
};

// UTF-8 to code page 936 bytes. Fails on a character the code page cannot
// hold and on malformed UTF-8.
EncodeResult encode(std::string_view utf8);

// A text whose raw-byte characters each stand for their byte, whatever
// follows them, as the text that decodes from the same bytes: raw bytes that
// form a character with their neighbours become that character, so encode()
// gives exactly those bytes. Characters the code page cannot hold (and
// malformed UTF-8) are kept as they are, for encode() to refuse.
std::string joinRawBytes(std::string_view utf8);

// True when bytes decode without any raw-byte escape.
bool isValid(std::string_view bytes);

}  // namespace tbl::cp936
