// HairColour.tbl: hair colours a character can take, with their cost.
#include "small_window.h"
#include "table_layouts.h"

namespace tbl {

TableLayout hairColourLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "HairColour.tbl",
      .unit = "UnitHairColour",
      .recordSize = 44,
      .editBoxes = 4,
      // Rows spaced evenly from y 12 to y 107.
      .rows = {
          {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号", .label = "Label1", .boxRect = {240, 12, 129, 18}},
          {.offset = 4,  .width = 32, .kind = Text,  .box = "Edit2", .caption = "名称", .label = "Label2", .boxRect = {240, 44, 129, 18}},
          {.offset = 36, .width = 4,  .kind = Int32, .box = "Edit3", .caption = "颜色", .label = "Label3", .boxRect = {240, 75, 129, 18}},
          {.offset = 40, .width = 4,  .kind = Int32, .box = "Edit4", .caption = "费用", .label = "Label4", .boxRect = {240, 107, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
