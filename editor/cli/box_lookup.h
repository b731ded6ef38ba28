// A box named on the command line or in an imported file, looked up in the
// table's layout, with the one message for a name no box has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "layout.h"

namespace tbl::cli {

// The index of the box's text among the record's texts, or the message
// `no box 'X' in T; its boxes: Edit1 Edit2 ...` in `error`.
std::optional<std::size_t> findBox(const TableLayout& layout, std::string_view box,
                                   std::string& error);

}  // namespace tbl::cli
