// What the TOML parser must not be handed (the rules file and the layout
// files are both read through it). toml++ 3.3 asks of some
// characters whether they are spaces, and for most non-ASCII characters
// below U+0500, U+2C5E to U+3057 and U+FC26 to U+FEFE that question ends in
// code the library marks unreachable (undefined behaviour). It asks where
// TOML expects a key, a value or the space between them, and after a
// backslash in a multi-line text. No valid TOML has a non-ASCII character
// outside a quoted text or a comment, so such a file is refused at the
// character's place; and what is handed to the parser has every character
// it cannot ask about replaced, so no input the refusal misses reaches it.
// The parser also asserts three things it does not check first (a table
// header's name, an array's next value, a date's time after a space); text
// that breaks one is refused the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tbl {

struct TomlHazard {
  int line = 0;    // from 1
  int column = 0;  // from 1, in characters, as the parser counts
  std::string reason;
};

// The first character of text the parser cannot be handed, if any. Bytes
// that are not UTF-8 end the search: the parser refuses them itself before
// it reads past them.
std::optional<TomlHazard> tomlHazard(std::string_view text);

// text with each character the parser cannot ask about replaced by U+FFFD,
// which it can: the same lines and columns, the same quoted texts and
// comments. Only such a character in a text changes, and a rules file names
// boxes in ASCII.
std::string tomlSafe(std::string_view text);

}  // namespace tbl
