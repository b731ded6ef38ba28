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

// A text as typed on the command line back to a box text; nullopt with
// error set on a malformed escape.
std::optional<std::string> unescapeText(std::string_view typed, std::string& error);
// The same into out (replacing what it held); false with error set.
bool unescapeInto(std::string_view typed, std::string& out, std::string& error);

}  // namespace tbl::cli
