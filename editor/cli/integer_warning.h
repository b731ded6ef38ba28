// An integer box whose text breaks the integer rule still stores the
// field's default, as the editor does. From a script that is easy to miss,
// so tblcli says so.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layout.h"

namespace tbl::cli {

// `Edit3: "12abc" is not an integer; stored 0` when the row is an integer
// whose text breaks the rule; nullopt otherwise.
std::optional<std::string> integerWarning(const FieldRow& row, std::string_view text);

}  // namespace tbl::cli
