// ZhuanGoldObjectBase.tbl: an item quality table; its record and window are those of the
// other three quality tables.
#include "quality_item_rows.h"
#include "table_layouts.h"

namespace tbl {

const TableLayout& zhuanGoldObjectBaseLayout() {
  static const TableLayout layout =
      qualityItemLayout("ZhuanGoldObjectBase.tbl", "TZhuanGoldObjectBase", "UnitZhuanGold");
  return layout;
}

}  // namespace tbl
