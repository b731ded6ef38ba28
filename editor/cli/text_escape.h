// The escapes tblcli uses for box texts, so that every text, including raw
// bytes that are not code page 936 and line breaks, fits on one line and can
// be given back: \\, \t, \r, \n and \xHH for a raw byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tbl::cli {

// A raw byte as a text escapes it: \xFF.
std::string escapedByte(std::uint8_t byte);
// A box text (UTF-8 with raw-byte escapes) as printed.
std::string escapeText(std::string_view text);
// The same, appended to out.
void escapeInto(std::string_view text, std::string& out);

// A malformed escape in a typed text.
struct BadEscape {
  enum class Fault {
    LoneBackslash,  // the text ends with a backslash
    ShortHex,       // \x without two hexadecimal digits after it
    Unknown,        // a backslash before any other character (letter)
  };
  Fault fault = Fault::Unknown;
  char letter = 0;
};

// A text as typed (on the command line, in an imported file) back to a box
// text, into out (replacing what it held); the first malformed escape, when
// there is one.
std::optional<BadEscape> unescapeInto(std::string_view typed, std::string& out);

}  // namespace tbl::cli
