// Knight.tbl: knight titles and the honour each requires.
#include "small_window.h"
#include "table_layouts.h"
#include "title_rows.h"

namespace tbl {

TableLayout knightLayout() {
  // clang-format off
  return TableLayout{
      .fileName = "Knight.tbl",
      .unit = "UnitKnight",
      .recordSize = 40,
      .editBoxes = 3,
      .rows = titleRows({{{248, 12, 129, 18},
                           {248, 43, 129, 18},
                           {248, 75, 129, 18}}}),
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
