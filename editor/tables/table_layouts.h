// The layout of each table, one function per unit, each built once on first use.
#pragma once

#include "layout.h"
#include "table_list.h"

namespace tbl {

#define TBL_DECLARE_LAYOUT(layoutFunction, windowClass) const TableLayout& layoutFunction();
TBL_TABLES(TBL_DECLARE_LAYOUT)
#undef TBL_DECLARE_LAYOUT

}  // namespace tbl
