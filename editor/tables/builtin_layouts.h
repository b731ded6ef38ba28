// The shipped tables' layout files, built into the programs.
#pragma once

#include <string_view>
#include <vector>

namespace tbl {

struct BuiltinLayoutText {
  std::string_view name;  // the layout file's name without ".toml": its table's file stem
  std::string_view text;
};

// In the order of their names: the launcher's order.
const std::vector<BuiltinLayoutText>& builtinLayoutTexts();

}  // namespace tbl
