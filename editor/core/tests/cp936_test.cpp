#include "cp936.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tbl::cp936 {
namespace {

using namespace std::literals;

// "D6 D0 41" -> the bytes D6 D0 41.
std::string hex(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

// Code points of well-formed UTF-8 (the decoder's output).
std::u32string codePoints(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string bytesOf(std::string_view s) {
  std::string out;
  for (unsigned char b : s)
    out += "0123456789ABCDEF"[b >> 4], out += "0123456789ABCDEF"[b & 15], out += ' ';
  return out;
}

// Both directions: decode(bytes) == text and encode(text) == bytes.
struct Vector {
  std::string_view bytes;
  std::string_view utf8;
};

const Vector kKnownAnswers[] = {
    {"", ""},
    {"41 62 30 7E", "Ab0~"},
    {"41 00 42", "A\0B"sv},
    {"80", "\u20AC"},
    {"FF", "\uF8F5"},
    {"D6 D0 CE C4", "中文"},
    {"B1 E0 BA C5", "编号"},
    {"41 D6 D0 42 80 43", "A中B€C"},
    {"81 81 40", "\u4E96@"},
    {"A8 A6", "é"},
    {"A1 A4", "·"},
    {"A1 EA", "\uFFE1"},
    // User-defined areas: their edges, in Windows' private-use mapping.
    {"AA A1", "\uE000"},
    {"AF FE", "\uE233"},
    {"F8 A1", "\uE234"},
    {"FE FE", "\uE4C5"},
    {"A1 40", "\uE4C6"},
    {"A7 A0", "\uE765"},
    {"A2 AB", "\uE766"},
    {"FE 50", "\uE815"},
};

// Decodes to the expected text, encodes back to the same bytes.
void expectBothWays(const Vector& v, bool valid) {
  const std::string bytes = hex(v.bytes);
  const std::string utf8(v.utf8);
  EXPECT_EQ(decode(bytes), utf8) << v.bytes;
  const EncodeResult encoded = encode(utf8);
  EXPECT_TRUE(encoded.ok) << v.bytes;
  EXPECT_EQ(encoded.bytes, bytes) << v.bytes;
  EXPECT_EQ(isValid(bytes), valid) << v.bytes;
}

TEST(Cp936, KnownAnswersBothWays) {
  for (const auto& v : kKnownAnswers) expectBothWays(v, true);
}

// Bytes that do not start a character decode to U+F700 + byte and come back.
const Vector kInvalidBytes[] = {
    {"81", "\uF781"},
    {"41 FE", "A\uF7FE"},
    {"81 7F", "\uF781\x7F"},
    {"81 20", "\uF781 "},
    {"B1 3F", "\uF7B1?"},
    {"81 FF", "\uF781\uF8F5"},
    {"FE 00 41", "\uF7FE\0A"sv},
    {"D6 D0 CE", "中\uF7CE"},
    {"81 81 81", "\u4E96\uF781"},  // a lead byte is also a trail byte
};

TEST(Cp936, InvalidBytesDecodeToEscapesAndRoundTrip) {
  for (const auto& v : kInvalidBytes) expectBothWays(v, false);
}

TEST(Cp936, LeadByteAtTheEndOfAViewStaysAlone) {
  // The byte beyond the view would be a valid trail byte.
  const std::string_view view = std::string_view("A\x81\x41", 3).substr(0, 2);
  EXPECT_EQ(decode(view), "A\uF781");
  EXPECT_FALSE(isValid(view));
}

TEST(Cp936, EverySingleByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::u32string cps = codePoints(decode(byte));
    ASSERT_EQ(cps.size(), 1u) << b;
    const bool lead = b >= 0x81 && b <= 0xFE;
    EXPECT_EQ(cps[0] == kRawByteBase + static_cast<char32_t>(b), lead) << b;
    EXPECT_EQ(isValid(byte), !lead) << b;
    const EncodeResult encoded = encode(decode(byte));
    EXPECT_TRUE(encoded.ok && encoded.bytes == byte) << b;
  }
}

TEST(Cp936, EveryDoubleByteCodeIsOneCharacterAndRoundTrips) {
  int codes = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      ++codes;
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string text = decode(code);
      const std::u32string cps = codePoints(text);
      ASSERT_EQ(cps.size(), 1u) << bytesOf(code);
      EXPECT_GE(cps[0], 0x80u) << bytesOf(code);
      EXPECT_FALSE(cps[0] >= kRawByteBase && cps[0] <= kRawByteBase + 0xFF) << bytesOf(code);
      EXPECT_TRUE(isValid(code)) << bytesOf(code);
      const EncodeResult encoded = encode(text);
      ASSERT_TRUE(encoded.ok) << bytesOf(code);
      EXPECT_EQ(encoded.bytes, code) << bytesOf(code);
    }
  }
  EXPECT_EQ(codes, 23940);
}

TEST(Cp936, RandomBytesRoundTrip) {
  std::mt19937 rng(936);
  std::uniform_int_distribution<int> length(0, 40), byte(0, 255), ascii(0, 3);
  for (int n = 0; n < 5000; ++n) {
    std::string bytes(static_cast<std::size_t>(length(rng)), '\0');
    // Mostly high bytes, so leads meet both good and bad trails.
    for (char& c : bytes)
      c = static_cast<char>(ascii(rng) == 0 ? byte(rng) & 0x7F : byte(rng) | 0x80);
    const EncodeResult encoded = encode(decode(bytes));
    ASSERT_TRUE(encoded.ok) << bytesOf(bytes);
    ASSERT_EQ(encoded.bytes, bytes) << bytesOf(bytes);
  }
}

TEST(Cp936, EncodeRefusesWhatTheCodePageCannotHold) {
  struct Refusal {
    std::string utf8;
    std::size_t offset;
    char32_t badChar;
  };
  const Refusal refusals[] = {
      {"ab\U0001F600", 2, 0x1F600},
      {"中\u00C0", 3, 0xC0},            // À has no code
      {"x\uAC00", 1, 0xAC00},           // Hangul
      {"\uF700", 0, 0xF700},            // escapes exist only for 0x80..0xFF
      {"a\uF781A", 1, 0xF781},          // 81 41 would read back as another character
      {"\uF7D6\u6587", 0, 0xF7D6},      // so would D6 + a lead byte
      {"ab\xC3", 2, 0xFFFD},            // truncated
      {"\xE4\xB8", 0, 0xFFFD},          // truncated
      {"a\x80", 1, 0xFFFD},             // lone continuation byte
      {"\xC0\x80", 0, 0xFFFD},          // overlong
      {"\xE0\x80\xAF", 0, 0xFFFD},      // overlong
      {"\xED\xA0\x80", 0, 0xFFFD},      // surrogate
      {"\xF4\x90\x80\x80", 0, 0xFFFD},  // past U+10FFFF
      {"中\xE4\xB8\x41", 3, 0xFFFD},    // bad third byte
      {"\xFF", 0, 0xFFFD},
  };
  for (const auto& r : refusals) {
    const EncodeResult result = encode(r.utf8);
    EXPECT_FALSE(result.ok) << bytesOf(r.utf8);
    EXPECT_EQ(result.badOffset, r.offset) << bytesOf(r.utf8);
    EXPECT_EQ(result.badChar, r.badChar) << bytesOf(r.utf8);
  }
}

TEST(Cp936, EncodeTakesEscapesOfTheSingleBytes) {
  // Decoding never yields these two, but they still stand for their byte.
  EXPECT_EQ(encode("\uF780").bytes, hex("80"));
  EXPECT_EQ(encode("\uF7FF").bytes, hex("FF"));
}

// Each raw-byte character is its byte, even where the next byte joins it
// into another character; what the code page cannot hold stays for encode
// to refuse.
TEST(Cp936, JoinRawBytesKeepsEveryByte) {
  struct Case {
    std::string utf8;
    std::string bytes;     // what encode stores; empty when it refuses
    char32_t badChar = 0;  // the character encode refuses
  };
  const Case cases[] = {
      {"plain", hex("70 6C 61 69 6E")},
      {"\uF7D6\uF7D0", hex("D6 D0")},     // reads back as 中
      {"a\uF781A", hex("61 81 41")},      // 81 41 is a character too
      {"\uF7D6\u6587", hex("D6 CE C4")},  // D6 + the lead byte of 文
      {"\u4E2D\uF7D6", hex("D6 D0 D6")},  // a lone lead at the end
      {"\uF780\uF7FF", hex("80 FF")},
      {"\uF7D6\U0001F600\uF7D0", "", 0x1F600},  // kept for encode to refuse
      {"\uF7D6ab\xC3", "", 0xFFFD},             // malformed UTF-8 kept
  };
  for (const auto& c : cases) {
    const std::string joined = joinRawBytes(c.utf8);
    const EncodeResult result = encode(joined);
    EXPECT_EQ(result.ok, !c.bytes.empty()) << bytesOf(c.utf8);
    if (result.ok) {
      EXPECT_EQ(result.bytes, c.bytes) << bytesOf(c.utf8);
      EXPECT_EQ(joined, decode(c.bytes)) << bytesOf(c.utf8);
    } else {
      EXPECT_EQ(result.badChar, c.badChar) << bytesOf(c.utf8);
    }
  }
}

TEST(Cp936, LongTextsRoundTrip) {
  std::string bytes;
  for (int i = 0; i < 500; ++i) bytes += hex("D6 D0 41 81 20 FF");
  const std::string text = decode(bytes);
  EXPECT_EQ(codePoints(text).size(), 500u * 5);
  EXPECT_EQ(encode(text).bytes, bytes);
}

}  // namespace
}  // namespace tbl::cp936
