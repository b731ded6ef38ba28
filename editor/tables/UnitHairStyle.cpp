// HairStyle.tbl: hair styles a character can take, with their cost.
#include "small_window.h"
#include "table_layouts.h"

namespace tbl {

// Describes a 52-byte record as an integer key, a 32-byte name and four more integers, and pairs
// it with the shared small window. Offsets run on without gaps: the name ends at 4 + 32 = 36,
// where the integers start, and the last one, at 48, ends the record at 52. The list offset of 4
// must stay equal to the offset of the name row. Rows step by 31.8 pixels, rounded, so the third
// lands on 76.
TableLayout hairStyleLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "HairStyle.tbl",
      .unit = "UnitHairStyle",
      .recordSize = 52,
      .editBoxes = 6,
      // Rows spaced evenly from y 12 to y 171.
      .rows = {
          {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号",           .label = "Label1", .boxRect = {280, 12, 100, 18}},
          {.offset = 4,  .width = 32, .kind = Text,  .box = "Edit2", .caption = "名称",           .label = "Label2", .boxRect = {280, 44, 100, 18}},
          {.offset = 36, .width = 4,  .kind = Int32, .box = "Edit3", .caption = "性别",           .label = "Label3", .boxRect = {280, 76, 100, 18}},
          {.offset = 40, .width = 4,  .kind = Int32, .box = "Edit4", .caption = "动作发型图片",   .label = "Label4", .boxRect = {280, 107, 100, 18}},
          {.offset = 44, .width = 4,  .kind = Int32, .box = "Edit5", .caption = "纸娃娃发型图片", .label = "Label5", .boxRect = {280, 139, 100, 18}},
          {.offset = 48, .width = 4,  .kind = Int32, .box = "Edit6", .caption = "费用",           .label = "Label6", .boxRect = {280, 171, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
