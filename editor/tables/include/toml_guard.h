// What the TOML parser must not be handed. toml++ 3.3 asks of some
// characters whether they are spaces, and for most non-ASCII characters
// that question ends in code the library marks unreachable (undefined
// behaviour): any non-ASCII character where TOML expects a key, a value or
// the space between them, and one after a backslash in a multi-line text.
// No valid TOML has one outside a quoted text or a comment, so such a file
// is refused before the parser sees it, at the character's place.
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

}  // namespace tbl
