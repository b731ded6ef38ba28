// FiveSetBase.tbl: five combat bonus texts per id; the record has no name.
#include "table_layouts.h"

namespace tbl {

// Builds, by value, the record and window description of a table with one integer key and five
// 16-byte texts. The fields lie end to end, so 4 + 5 * 16 gives the record size of 84, and a
// changed width moves every later offset as well as that size. List offset 4 picks the first bonus
// text, the field right after the key, because there is no name to show. Each row's y is the even
// step of 28.6 rounded, so the second row, at 40.6, sits at 41.
TableLayout fiveSetBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "FiveSetBase.tbl",
      .unit = "UnitFiveSet",
      .recordSize = 84,
      .editBoxes = 6,
      // Rows spaced evenly from y 12 to y 155.
      .rows = {
          {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号",         .label = "Label1", .boxRect = {272, 12, 100, 18}},
          {.offset = 4,  .width = 16, .kind = Text,  .box = "Edit2", .caption = "物理伤害减小", .label = "Label2", .boxRect = {272, 41, 100, 18}},
          {.offset = 20, .width = 16, .kind = Text,  .box = "Edit3", .caption = "法术伤害减小", .label = "Label3", .boxRect = {272, 69, 100, 18}},
          {.offset = 36, .width = 16, .kind = Text,  .box = "Edit4", .caption = "增加伤害值",   .label = "Label4", .boxRect = {272, 98, 100, 18}},
          {.offset = 52, .width = 16, .kind = Text,  .box = "Edit5", .caption = "伤害反射",     .label = "Label5", .boxRect = {272, 126, 100, 18}},
          {.offset = 68, .width = 16, .kind = Text,  .box = "Edit6", .caption = "忽视目标防御", .label = "Label6", .boxRect = {272, 155, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "物理伤害减少",
      .window = {.clientWidth = 557, .clientHeight = 301, .listHeight = 265,
                 .helpMemo = "Memo1", .helpMemoRect = {384, 12, 169, 277},
                 .panelRect = {200, 192, 169, 97}},
  };
  // clang-format on
}

}  // namespace tbl
