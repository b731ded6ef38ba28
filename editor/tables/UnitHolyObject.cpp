// HolyObjectBase.tbl: holy item bonuses, fourteen 16-byte value texts after the name.
#include "table_layouts.h"

namespace tbl {

// Lays out a 292-byte record as a key, a 64-byte name and a run of equal texts, edited in two
// columns of eight boxes. From Edit3 on, box n reads offset 68 + 16 * (n - 3): Edit9 is at 164,
// and Edit16, at 276, ends the record at 292. The bonuses are Text, not Int32, so a box holds
// characters rather than a binary number. Column one stands at x 264 and column two at 444, whose
// boxes end at 544, just left of the memo at 550. The panel starts at y 248, below the last row,
// which ends at 228.
TableLayout holyObjectBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "HolyObjectBase.tbl",
      .unit = "UnitHolyObject",
      .recordSize = 292,
      .editBoxes = 16,
      // Rows spaced evenly from y 12 to y 210 in both columns.
      .rows = {
          {.offset = 0,   .width = 4,  .kind = Int32, .box = "Edit1",  .caption = "编号",         .label = "Label1",  .boxRect = {264, 12, 100, 18}},
          {.offset = 4,   .width = 64, .kind = Text,  .box = "Edit2",  .caption = "名称",         .label = "Label2",  .boxRect = {264, 40, 100, 18}},
          {.offset = 68,  .width = 16, .kind = Text,  .box = "Edit3",  .caption = "神圣一击",     .label = "Label3",  .boxRect = {264, 69, 100, 18}},
          {.offset = 84,  .width = 16, .kind = Text,  .box = "Edit4",  .caption = "伤害值增加",   .label = "Label4",  .boxRect = {264, 97, 100, 18}},
          {.offset = 100, .width = 16, .kind = Text,  .box = "Edit5",  .caption = "五行属性增加", .label = "Label5",  .boxRect = {264, 125, 100, 18}},
          {.offset = 116, .width = 16, .kind = Text,  .box = "Edit6",  .caption = "全命值恢复",   .label = "Label6",  .boxRect = {264, 153, 100, 18}},
          {.offset = 132, .width = 16, .kind = Text,  .box = "Edit7",  .caption = "法术值恢复",   .label = "Label7",  .boxRect = {264, 182, 100, 18}},
          {.offset = 148, .width = 16, .kind = Text,  .box = "Edit8",  .caption = "体力值恢复",   .label = "Label8",  .boxRect = {264, 210, 100, 18}},
          {.offset = 164, .width = 16, .kind = Text,  .box = "Edit9",  .caption = "攻击速度",     .label = "Label9",  .boxRect = {444, 12, 100, 18}},
          {.offset = 180, .width = 16, .kind = Text,  .box = "Edit10", .caption = "移动速度",     .label = "Label10", .boxRect = {444, 40, 100, 18}},
          {.offset = 196, .width = 16, .kind = Text,  .box = "Edit11", .caption = "命中率",       .label = "Label11", .boxRect = {444, 69, 100, 18}},
          {.offset = 212, .width = 16, .kind = Text,  .box = "Edit12", .caption = "闪避率",       .label = "Label12", .boxRect = {444, 97, 100, 18}},
          {.offset = 228, .width = 16, .kind = Text,  .box = "Edit13", .caption = "技能加成",     .label = "Label13", .boxRect = {444, 125, 100, 18}},
          {.offset = 244, .width = 16, .kind = Text,  .box = "Edit14", .caption = "全系技能加成", .label = "Label14", .boxRect = {444, 153, 100, 18}},
          {.offset = 260, .width = 16, .kind = Text,  .box = "Edit15", .caption = "双倍经验",     .label = "Label15", .boxRect = {444, 182, 100, 18}},
          {.offset = 276, .width = 16, .kind = Text,  .box = "Edit16", .caption = "增加掉宝率",   .label = "Label16", .boxRect = {444, 210, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 726, .clientHeight = 364, .listHeight = 329,
                 .helpMemo = "Memo2", .helpMemoRect = {550, 8, 169, 345},
                 .panelRect = {266, 248, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
