// HeadListBase.tbl: portraits a character can take, with their cost.
#include "small_window.h"
#include "table_layouts.h"

namespace tbl {

// Describes a 32-byte record that follows the pattern of the hair tables but gives the name 16
// bytes, not 32. The integers after it therefore start at 4 + 16 = 20, and the last one, at 28,
// closes the record. Widening the name would shift those three offsets, the record size and the
// reading of existing data. List offset 4 points at the name.
TableLayout headListBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "HeadListBase.tbl",
      .unit = "UnitHeadList",
      .recordSize = 32,
      .editBoxes = 5,
      // Rows spaced evenly from y 12 to y 139.
      .rows = {
          {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号",     .label = "Label1", .boxRect = {256, 12, 120, 18}},
          {.offset = 4,  .width = 16, .kind = Text,  .box = "Edit2", .caption = "名称",     .label = "Label2", .boxRect = {256, 44, 120, 18}},
          {.offset = 20, .width = 4,  .kind = Int32, .box = "Edit3", .caption = "性别",     .label = "Label3", .boxRect = {256, 76, 120, 18}},
          {.offset = 24, .width = 4,  .kind = Int32, .box = "Edit4", .caption = "头像编号", .label = "Label4", .boxRect = {256, 107, 120, 18}},
          {.offset = 28, .width = 4,  .kind = Int32, .box = "Edit5", .caption = "费用",     .label = "Label5", .boxRect = {256, 139, 120, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
