// Civilian.tbl: civilian titles and the honour each requires.
// The one window that opens at its designed place rather than centred.
#include "table_layouts.h"
#include "title_rows.h"

namespace tbl {

TableLayout civilianLayout() {
  // clang-format off
  return TableLayout{
      .fileName = "Civilian.tbl",
      .unit = "UnitCivilian",
      .recordSize = 40,
      .editBoxes = 3,
      .rows = titleRows({{{250, 12, 100, 18},
                           {250, 43, 167, 18},
                           {250, 75, 97, 18}}}),
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 607, .clientHeight = 330, .listHeight = 297,
                 .helpMemo = "Memo2", .helpMemoRect = {428, 8, 169, 313},
                 .panelRect = {218, 200, 185, 97},
                 .position = Point{145, 237}},
  };
  // clang-format on
}

}  // namespace tbl
