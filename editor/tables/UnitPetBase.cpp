// PetBase.tbl: pet levels and combat values; the list shows the level.
#include "table_layouts.h"

namespace tbl {

// Describes a 68-byte record made wholly of 32-bit integers, one box each in a single column. With
// equal widths, box n sits at offset 4 * (n - 1): Edit10 is at 36, and Edit17, at 64, ends the
// record at 68. Putting a field in the middle would break that rule for the rows after it and
// shift their data by its width. As there is no text field, list offset 4 picks an integer, and
// pets of the same level show the same value there. Rows step by 23.8125 pixels, rounded, so the
// ninth, at 202.5, is placed at 203.
TableLayout petBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "PetBase.tbl",
      .unit = "UnitPetBase",
      .recordSize = 68,
      .editBoxes = 17,
      // Rows spaced evenly from y 12 to y 393.
      .rows = {
          {.offset = 0,  .width = 4, .kind = Int32, .box = "Edit1",  .caption = "编号",     .label = "Label1",  .boxRect = {248, 12, 100, 18}},
          {.offset = 4,  .width = 4, .kind = Int32, .box = "Edit2",  .caption = "等级",     .label = "Label2",  .boxRect = {248, 36, 100, 18}},
          {.offset = 8,  .width = 4, .kind = Int32, .box = "Edit3",  .caption = "类型",     .label = "Label3",  .boxRect = {248, 60, 100, 18}},
          {.offset = 12, .width = 4, .kind = Int32, .box = "Edit4",  .caption = "经验值",   .label = "Label4",  .boxRect = {248, 83, 100, 18}},
          {.offset = 16, .width = 4, .kind = Int32, .box = "Edit5",  .caption = "生命值",   .label = "Label5",  .boxRect = {248, 107, 100, 18}},
          {.offset = 20, .width = 4, .kind = Int32, .box = "Edit6",  .caption = "物攻下限", .label = "Label6",  .boxRect = {248, 131, 100, 18}},
          {.offset = 24, .width = 4, .kind = Int32, .box = "Edit7",  .caption = "物攻上限", .label = "Label7",  .boxRect = {248, 155, 100, 18}},
          {.offset = 28, .width = 4, .kind = Int32, .box = "Edit8",  .caption = "魔攻下限", .label = "Label8",  .boxRect = {248, 179, 100, 18}},
          {.offset = 32, .width = 4, .kind = Int32, .box = "Edit9",  .caption = "魔攻上限", .label = "Label9",  .boxRect = {248, 203, 100, 18}},
          {.offset = 36, .width = 4, .kind = Int32, .box = "Edit10", .caption = "物防",     .label = "Label10", .boxRect = {248, 226, 100, 18}},
          {.offset = 40, .width = 4, .kind = Int32, .box = "Edit11", .caption = "魔防",     .label = "Label11", .boxRect = {248, 250, 100, 18}},
          {.offset = 44, .width = 4, .kind = Int32, .box = "Edit12", .caption = "重击",     .label = "Label12", .boxRect = {248, 274, 100, 18}},
          {.offset = 48, .width = 4, .kind = Int32, .box = "Edit13", .caption = "力量",     .label = "Label13", .boxRect = {248, 298, 100, 18}},
          {.offset = 52, .width = 4, .kind = Int32, .box = "Edit14", .caption = "智力",     .label = "Label14", .boxRect = {248, 322, 100, 18}},
          {.offset = 56, .width = 4, .kind = Int32, .box = "Edit15", .caption = "敏捷",     .label = "Label15", .boxRect = {248, 345, 100, 18}},
          {.offset = 60, .width = 4, .kind = Int32, .box = "Edit16", .caption = "精神",     .label = "Label16", .boxRect = {248, 369, 100, 18}},
          {.offset = 64, .width = 4, .kind = Int32, .box = "Edit17", .caption = "体质",     .label = "Label17", .boxRect = {248, 393, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "等级",
      .window = {.clientWidth = 539, .clientHeight = 423, .listHeight = 393,
                 .helpMemo = "Memo1", .helpMemoRect = {360, 12, 169, 293},
                 .panelRect = {360, 312, 169, 97}},
  };
  // clang-format on
}

}  // namespace tbl
