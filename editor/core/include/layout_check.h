// The one place that checks a layout is sound.
#pragma once

#include <string>
#include <vector>

#include "layout.h"

namespace tbl {

// Empty when the layout is sound; otherwise one line per fault.
std::vector<std::string> checkLayout(const TableLayout& layout);

}  // namespace tbl
