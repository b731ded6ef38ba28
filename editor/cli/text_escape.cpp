#include "text_escape.h"

#include <array>

#include "cp936.h"
#include "hex_digits.h"
#include "utf8.h"

namespace tbl::cli {

namespace {

// Whether a text may hold something to escape: a backslash, a tab, a line
// break, or the lead byte of a raw-byte character (U+F780..U+F7FF). By a
// table: import and export pass every text through here.
constexpr std::array<bool, 256> kMayEscape = [] {
  std::array<bool, 256> table{};
  for (const char c : {'\\', '\t', '\r', '\n', '\xEF'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool mayNeedEscapes(std::string_view text) {
  for (const char c : text) {
    if (kMayEscape[static_cast<unsigned char>(c)]) return true;
  }
  return false;
}

}  // namespace

std::string escapedByte(std::uint8_t byte) {
  return {'\\', 'x', hex::digit(byte >> 4u), hex::digit(byte)};
}

std::string escapeText(std::string_view text) {
  std::string out;
  escapeInto(text, out);
  return out;
}

void escapeInto(std::string_view text, std::string& out) {
  if (!mayNeedEscapes(text)) {
    out += text;
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    // A raw byte arrives as the UTF-8 form of U+F700 + byte.
    char32_t cp = 0;
    const std::size_t length = c >= 0x80 ? utf8::read(text, i, cp) : 0;
    const auto byte = length > 0 ? cp936::rawByteOf(cp) : std::nullopt;
    if (byte) {
      out += escapedByte(*byte);
      i += length - 1;
      continue;
    }
    out += static_cast<char>(c);
  }
}

std::optional<BadEscape> unescapeInto(std::string_view typed, std::string& out) {
  out.clear();
  if (!mayNeedEscapes(typed)) {
    out.assign(typed);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] != '\\') {
      out += typed[i];
      continue;
    }
    if (++i == typed.size()) return BadEscape{BadEscape::Fault::LoneBackslash};
    switch (typed[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'x': {
        int hi = i + 1 < typed.size() ? hex::digitValue(typed[i + 1]) : -1;
        int lo = i + 2 < typed.size() ? hex::digitValue(typed[i + 2]) : -1;
        if (hi < 0 || lo < 0) return BadEscape{BadEscape::Fault::ShortHex};
        const auto byte = static_cast<unsigned>(hi * 16 + lo);
        if (byte < 0x80) {
          out += static_cast<char>(byte);
        } else {
          utf8::append(out, cp936::kRawByteBase + byte);
        }
        i += 2;
        break;
      }
      default:
        return BadEscape{BadEscape::Fault::Unknown, typed[i]};
    }
  }
  // \xHH is the byte HH even where it forms a character with what follows.
  if (out.find('\xEF') != std::string::npos) out = cp936::joinRawBytes(out);
  return std::nullopt;
}

}  // namespace tbl::cli
