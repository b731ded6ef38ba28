// GoldObjectBase.tbl: an item quality table; its record and window are those of the
// other three quality tables.
#include "quality_item_rows.h"
#include "table_layouts.h"

namespace tbl {

TableLayout goldObjectBaseLayout() {
  return qualityItemLayout("GoldObjectBase.tbl", "UnitGoldObject");
}

}  // namespace tbl
