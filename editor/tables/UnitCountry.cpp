// CountryMaterial.tbl: items that serve a country as material; the list shows the item id.
#include "small_window.h"
#include "table_layouts.h"

namespace tbl {

TableLayout countryMaterialLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "CountryMaterial.tbl",
      .unit = "UnitCountry",
      .recordSize = 16,
      .editBoxes = 4,
      // Rows spaced evenly from y 12 to y 107.
      .rows = {
          {.offset = 0,  .width = 4, .kind = Int32, .box = "Edit1", .caption = "编号",     .label = "Label1", .boxRect = {248, 12, 129, 18}},
          {.offset = 4,  .width = 4, .kind = Int32, .box = "Edit2", .caption = "物品ID",   .label = "Label2", .boxRect = {248, 44, 129, 18}},
          {.offset = 8,  .width = 4, .kind = Int32, .box = "Edit3", .caption = "材料类型", .label = "Label3", .boxRect = {248, 75, 129, 18}},
          {.offset = 12, .width = 4, .kind = Int32, .box = "Edit4", .caption = "物品类别", .label = "Label4", .boxRect = {248, 107, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "物品ID",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
