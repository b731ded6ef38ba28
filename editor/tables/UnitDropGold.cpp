// DropGoldObjectBase.tbl: an item quality table; its record and window are those of the
// other three quality tables.
#include "quality_item_rows.h"
#include "table_layouts.h"

namespace tbl {

const TableLayout& dropGoldObjectBaseLayout() {
  static const TableLayout layout =
      qualityItemLayout("DropGoldObjectBase.tbl", "TDropGoldObjectBase", "UnitDropGold");
  return layout;
}

}  // namespace tbl
