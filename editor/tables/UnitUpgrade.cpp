// UpgradeObjectBase.tbl: item upgrades; the name lies behind the item id, at offset 8.
#include "table_layouts.h"

namespace tbl {

// The item id at offset 4 pushes the name to offset 8, so listFieldOffset is 8; with 4, the offset
// used by the other skill and stone tables, it would point at the Int32 item id while listColumn
// still named the name column. The name ends at 8 + 64 = 72, and eleven Int32 fields follow,
// ending at 72 + 11 * 4 = 116, the record size. A new or wider field shifts the offsets behind it
// and recordSize, and a new row also raises editBoxes, now 14 for 14 rows.
TableLayout upgradeObjectBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "UpgradeObjectBase.tbl",
      .unit = "UnitUpgrade",
      .recordSize = 116,
      .editBoxes = 14,
      // Rows spaced evenly from y 12 to y 154 in both columns.
      .rows = {
          {.offset = 0,   .width = 4,  .kind = Int32, .box = "Edit1",  .caption = "编号",         .label = "Label1",  .boxRect = {248, 12, 100, 18}},
          {.offset = 4,   .width = 4,  .kind = Int32, .box = "Edit2",  .caption = "物品ID",       .label = "Label2",  .boxRect = {248, 36, 100, 18}},
          {.offset = 8,   .width = 64, .kind = Text,  .box = "Edit3",  .caption = "名称",         .label = "Label3",  .boxRect = {248, 59, 100, 18}},
          {.offset = 72,  .width = 4,  .kind = Int32, .box = "Edit4",  .caption = "类型",         .label = "Label4",  .boxRect = {248, 83, 100, 18}},
          {.offset = 76,  .width = 4,  .kind = Int32, .box = "Edit5",  .caption = "升级原料",     .label = "Label5",  .boxRect = {248, 107, 100, 18}},
          {.offset = 80,  .width = 4,  .kind = Int32, .box = "Edit6",  .caption = "需要银子",     .label = "Label6",  .boxRect = {248, 130, 100, 18}},
          {.offset = 84,  .width = 4,  .kind = Int32, .box = "Edit7",  .caption = "成功率",       .label = "Label7",  .boxRect = {248, 154, 100, 18}},
          {.offset = 88,  .width = 4,  .kind = Int32, .box = "Edit8",  .caption = "最小物攻增加", .label = "Label8",  .boxRect = {432, 12, 100, 18}},
          {.offset = 92,  .width = 4,  .kind = Int32, .box = "Edit9",  .caption = "最大物攻增加", .label = "Label9",  .boxRect = {432, 36, 100, 18}},
          {.offset = 96,  .width = 4,  .kind = Int32, .box = "Edit10", .caption = "最小魔攻增加", .label = "Label10", .boxRect = {432, 59, 100, 18}},
          {.offset = 100, .width = 4,  .kind = Int32, .box = "Edit11", .caption = "最大魔攻增加", .label = "Label11", .boxRect = {432, 83, 100, 18}},
          {.offset = 104, .width = 4,  .kind = Int32, .box = "Edit12", .caption = "物防增加",     .label = "Label12", .boxRect = {432, 107, 100, 18}},
          {.offset = 108, .width = 4,  .kind = Int32, .box = "Edit13", .caption = "魔防增加",     .label = "Label13", .boxRect = {432, 130, 100, 18}},
          {.offset = 112, .width = 4,  .kind = Int32, .box = "Edit14", .caption = "生命值增加",   .label = "Label14", .boxRect = {432, 154, 100, 18}},
      },
      .listFieldOffset = 8,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 718, .clientHeight = 314, .listHeight = 281,
                 .helpMemo = "Memo1", .helpMemoRect = {538, 12, 169, 293},
                 .panelRect = {282, 200, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
