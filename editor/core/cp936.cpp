#include "cp936.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "utf8.h"

namespace tbl::cp936 {

namespace detail {
// Generated from the Windows code page by tools/gen_cp936 (cp936_table.cpp).
inline constexpr std::size_t kDoubleByteCount = std::size_t{126} * 190;
extern const std::uint16_t kDoubleByteToUnicode[kDoubleByteCount];
}  // namespace detail

namespace {

constexpr char32_t kEuro = 0x20AC;    // the single byte 0x80
constexpr char32_t kByteFF = 0xF8F5;  // the single byte 0xFF
constexpr char32_t kBadUtf8 = 0xFFFD;

constexpr bool isLead(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}
constexpr bool isTrail(unsigned char b) {
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Position of a double-byte code in the decode table.
constexpr std::size_t tableIndex(unsigned char lead, unsigned char trail) {
  return (lead - 0x81u) * 190u + trail - (trail < 0x80 ? 0x40u : 0x41u);
}

// Length of the ASCII run at the start of s, checked eight bytes at a time.
std::size_t asciiPrefix(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

// Decodes the bytes after the ASCII prefix already known; out must have room
// for three bytes per input byte. Returns the end of what was written.
char* decodeInto(std::string_view bytes, std::size_t asciiLength, char* out) {
  std::memcpy(out, bytes.data(), asciiLength);
  out += asciiLength;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + asciiLength;
  const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
  while (p < end) {
    const unsigned char b = *p++;
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
    } else if (isLead(b) && p < end && isTrail(*p)) {
      out = utf8::put(out, detail::kDoubleByteToUnicode[tableIndex(b, *p++)]);
    } else if (b == 0x80) {
      out = utf8::put(out, kEuro);
    } else if (b == 0xFF) {
      out = utf8::put(out, kByteFF);
    } else {
      // A lead byte without its trail: kept as an escape so nothing is lost.
      out = utf8::put(out, kRawByteBase + b);
    }
  }
  return out;
}

// Unicode (BMP) to code page 936: 0 = not representable, below 0x100 a single
// byte, otherwise lead << 8 | trail. The exact inverse of the decode table.
using EncodeTable = std::array<std::uint16_t, 0x10000>;

std::unique_ptr<EncodeTable> buildEncodeTable() {
  auto table = std::make_unique<EncodeTable>();
  table->fill(0);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const auto cp = detail::kDoubleByteToUnicode[tableIndex(lead, trail)];
      (*table)[cp] = static_cast<std::uint16_t>(lead << 8 | trail);
    }
  }
  for (unsigned b = 0x80; b <= 0xFF; ++b)
    (*table)[kRawByteBase + b] = static_cast<std::uint16_t>(b);
  (*table)[kEuro] = 0x80;
  (*table)[kByteFF] = 0xFF;
  return table;
}

const EncodeTable& encodeTable() {
  static const std::unique_ptr<EncodeTable> table = buildEncodeTable();
  return *table;
}

EncodeResult refuse(std::size_t offset, char32_t cp) {
  EncodeResult result;
  result.badOffset = offset;
  result.badChar = cp;
  return result;
}

}  // namespace

std::string decode(std::string_view bytes) {
  const std::size_t ascii = asciiPrefix(bytes);
  if (ascii == bytes.size()) return std::string(bytes);
  // Short texts are the common case: decode on the stack, then allocate the
  // result once at its exact size.
  constexpr std::size_t kStackInput = 256;
  if (bytes.size() <= kStackInput) {
    char buffer[kStackInput * 3];
    return std::string(buffer, decodeInto(bytes, ascii, buffer));
  }
  std::string out(bytes.size() * 3, '\0');
  out.resize(static_cast<std::size_t>(decodeInto(bytes, ascii, out.data()) - out.data()));
  return out;
}

EncodeResult encode(std::string_view utf8) {
  EncodeResult result;
  const std::size_t ascii = asciiPrefix(utf8);
  if (ascii == utf8.size()) {
    result.ok = true;
    result.bytes.assign(utf8);
    return result;
  }
  const EncodeTable& table = encodeTable();
  // The output is never longer than the UTF-8 input.
  std::string out(utf8.size(), '\0');
  std::memcpy(out.data(), utf8.data(), ascii);
  std::size_t n = ascii;
  // Where the last character was a raw lead byte: if a trail byte came next,
  // the two would read back as another character, so that text is refused.
  std::size_t rawLeadAt = std::string_view::npos;
  char32_t rawLead = 0;
  for (std::size_t i = ascii; i < utf8.size();) {
    char32_t cp = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (cp >= 0x80) {
      length = utf8::read(utf8, i, cp);
      if (length == 0) return refuse(i, kBadUtf8);
    }
    const std::uint16_t code = cp < 0x80     ? static_cast<std::uint16_t>(cp)
                               : cp > 0xFFFF ? 0
                                             : table[cp];
    if (cp >= 0x80 && code == 0) return refuse(i, cp);
    const auto first = static_cast<unsigned char>(code > 0xFF ? code >> 8 : code);
    if (rawLeadAt != std::string_view::npos && isTrail(first)) return refuse(rawLeadAt, rawLead);
    if (code > 0xFF) out[n++] = static_cast<char>(code >> 8);
    out[n++] = static_cast<char>(code & 0xFF);
    const bool isRawLead = cp >= kRawByteBase + 0x81 && cp <= kRawByteBase + 0xFE;
    rawLeadAt = isRawLead ? i : std::string_view::npos;
    rawLead = cp;
    i += length;
  }
  out.resize(n);
  result.ok = true;
  result.bytes = std::move(out);
  return result;
}

std::string joinRawBytes(std::string_view utf8) {
  const std::size_t ascii = asciiPrefix(utf8);
  if (ascii == utf8.size()) return std::string(utf8);
  const EncodeTable& table = encodeTable();
  std::string out;
  std::string bytes(utf8.substr(0, ascii));
  for (std::size_t i = ascii; i < utf8.size();) {
    char32_t cp = static_cast<unsigned char>(utf8[i]);
    std::size_t length = 1;
    if (cp >= 0x80) length = utf8::read(utf8, i, cp);
    const std::uint16_t code = cp < 0x80     ? static_cast<std::uint16_t>(cp)
                               : cp > 0xFFFF ? 0
                                             : table[cp];
    if (length == 0 || (cp >= 0x80 && code == 0)) {
      // Kept as typed; the bytes before it read back on their own.
      out += decode(bytes);
      bytes.clear();
      length = std::max<std::size_t>(length, 1);
      out.append(utf8.substr(i, length));
    } else {
      if (code > 0xFF) bytes += static_cast<char>(code >> 8);
      bytes += static_cast<char>(code & 0xFF);
    }
    i += length;
  }
  out += decode(bytes);
  return out;
}

bool isValid(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + asciiPrefix(bytes);
  const auto* end = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size();
  while (p < end) {
    const unsigned char b = *p++;
    if (!isLead(b)) continue;  // ASCII, 0x80 and 0xFF stand alone
    if (p == end || !isTrail(*p)) return false;
    ++p;
  }
  return true;
}

}  // namespace tbl::cp936
