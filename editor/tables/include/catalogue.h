// The tables the editor knows, in the launcher's order (table_list.h).
#pragma once

#include <string_view>
#include <vector>

#include "layout.h"

namespace tbl {

const std::vector<const TableLayout*>& catalogue();

// The table whose file name equals name, compared without regard to ASCII case.
const TableLayout* findTable(std::string_view fileName);

}  // namespace tbl
