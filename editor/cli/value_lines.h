// A record as one line per box value, `KEY<TAB>BOX CAPTION<TAB>TEXT`: what
// git's diff driver shows (export --format lines), so that git diff and
// git log -p name each changed value by key, box and caption. Bytes no box
// shows get one line of hex when any is not zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layout.h"

namespace tbl::cli {

void appendValueLines(std::string& out, const TableLayout& layout,
                      const std::vector<const FieldRow*>& rows,
                      std::span<const std::uint8_t> record, const std::vector<std::string>& texts);

}  // namespace tbl::cli
