// The layout of each table, one function per unit; the catalogue builds each
// once and adds the window class its line in the table list names.
#pragma once

#include "layout.h"
#include "table_list.h"

namespace tbl {

#define TBL_DECLARE_LAYOUT(layoutFunction, windowClass) TableLayout layoutFunction();
TBL_TABLES(TBL_DECLARE_LAYOUT)
#undef TBL_DECLARE_LAYOUT

}  // namespace tbl
