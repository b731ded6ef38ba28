// The tables the editor knows, in the launcher's order (table_list.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "layout.h"

namespace tbl {

const std::vector<const TableLayout*>& catalogue();

// The table whose file name equals name, compared without regard to ASCII case.
const TableLayout* findTable(std::string_view fileName);

// The tables, in the launcher's order, whose records fill a file of this
// length exactly after the count header: the candidates for a file whose
// name names no table.
std::vector<const TableLayout*> tablesFitting(std::int64_t length);

}  // namespace tbl
