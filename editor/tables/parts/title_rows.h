// Civilian.tbl and Knight.tbl hold the same record (id, title name, honour
// required); only the places of their three boxes differ.
#pragma once

#include <array>
#include <vector>

#include "layout.h"

namespace tbl {

std::vector<FieldRow> titleRows(const std::array<Rect, 3>& boxes);

}  // namespace tbl
