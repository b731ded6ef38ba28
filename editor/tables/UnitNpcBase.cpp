// NpcBase.tbl: NPCs and monsters.
#include "table_layouts.h"

namespace tbl {

// Maps a 7404-byte record to 43 rows, of which 41 have an edit box. The other two, at 5260 and
// 6284, carry only a fixed text, yet must stay in the list because they cover the 1024 + 1012
// bytes up to 7296. They also put box numbers out of step with row positions: Edit30 is the 32nd
// row. Widths are uneven, so each offset is best checked as the previous offset plus width, as in
// 1160 + 4100 = 5260 after Edit29. Edit1 to Edit21 fill the column at x 264, Edit22 to Edit41 the
// one at 456.
TableLayout npcBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "NpcBase.tbl",
      .unit = "UnitNpcBase",
      .recordSize = 7404,
      .editBoxes = 41,
      // Rows spaced evenly: y 12 to 488 (first column), y 12 to 464 (second).
      // The two texts not shown are stored as "0" by Add and Save.
      .rows = {
          {.offset = 0,    .width = 4,    .kind = Int32, .box = "Edit1",  .caption = "编号",         .label = "Label1",  .boxRect = {264, 12, 100, 18}},
          {.offset = 4,    .width = 32,   .kind = Text,  .box = "Edit2",  .caption = "名称",         .label = "Label2",  .boxRect = {264, 36, 100, 18}},
          {.offset = 36,   .width = 4,    .kind = Int32, .box = "Edit3",  .caption = "类型",         .label = "Label3",  .boxRect = {264, 60, 100, 18}},
          {.offset = 40,   .width = 4,    .kind = Int32, .box = "Edit4",  .caption = "等级",         .label = "Label4",  .boxRect = {264, 83, 100, 18}},
          {.offset = 44,   .width = 4,    .kind = Int32, .box = "Edit5",  .caption = "生命值",       .label = "Label5",  .boxRect = {264, 107, 100, 18}},
          {.offset = 48,   .width = 4,    .kind = Int32, .box = "Edit6",  .caption = "经验值",       .label = "Label6",  .boxRect = {264, 131, 100, 18}},
          {.offset = 52,   .width = 4,    .kind = Int32, .box = "Edit7",  .caption = "力",           .label = "Label7",  .boxRect = {264, 155, 100, 18}},
          {.offset = 56,   .width = 4,    .kind = Int32, .box = "Edit8",  .caption = "智",           .label = "Label8",  .boxRect = {264, 179, 100, 18}},
          {.offset = 60,   .width = 4,    .kind = Int32, .box = "Edit9",  .caption = "敏捷",         .label = "Label9",  .boxRect = {264, 202, 100, 18}},
          {.offset = 64,   .width = 4,    .kind = Int32, .box = "Edit10", .caption = "精神",         .label = "Label10", .boxRect = {264, 226, 100, 18}},
          {.offset = 68,   .width = 4,    .kind = Int32, .box = "Edit11", .caption = "体质1",        .label = "Label11", .boxRect = {264, 250, 100, 18}},
          {.offset = 72,   .width = 4,    .kind = Int32, .box = "Edit12", .caption = "体质2",        .label = "Label12", .boxRect = {264, 274, 100, 18}},
          {.offset = 76,   .width = 4,    .kind = Int32, .box = "Edit13", .caption = "颜色",         .label = "Label13", .boxRect = {264, 298, 100, 18}},
          {.offset = 80,   .width = 4,    .kind = Int32, .box = "Edit14", .caption = "AI",           .label = "Label14", .boxRect = {264, 321, 100, 18}},
          {.offset = 84,   .width = 4,    .kind = Int32, .box = "Edit15", .caption = "移动间隔",     .label = "Label15", .boxRect = {264, 345, 100, 18}},
          {.offset = 88,   .width = 4,    .kind = Int32, .box = "Edit16", .caption = "攻击间隔",     .label = "Label16", .boxRect = {264, 369, 100, 18}},
          {.offset = 92,   .width = 4,    .kind = Int32, .box = "Edit17", .caption = "最小物理防御", .label = "Label17", .boxRect = {264, 393, 100, 18}},
          {.offset = 96,   .width = 4,    .kind = Int32, .box = "Edit18", .caption = "最大物理防御", .label = "Label18", .boxRect = {264, 417, 100, 18}},
          {.offset = 100,  .width = 4,    .kind = Int32, .box = "Edit19", .caption = "最小法术防御", .label = "Label19", .boxRect = {264, 440, 100, 18}},
          {.offset = 104,  .width = 4,    .kind = Int32, .box = "Edit20", .caption = "最大法术防御", .label = "Label20", .boxRect = {264, 464, 100, 18}},
          {.offset = 108,  .width = 4,    .kind = Int32, .box = "Edit21", .caption = "五行属性",     .label = "Label21", .boxRect = {264, 488, 100, 18}},
          {.offset = 112,  .width = 4,    .kind = Int32, .box = "Edit22", .caption = "五行点数",     .label = "Label22", .boxRect = {456, 12, 100, 18}},
          {.offset = 116,  .width = 1024, .kind = Text,  .box = "Edit23", .caption = "攻击类型",     .label = "Label23", .boxRect = {456, 36, 100, 18}},
          {.offset = 1140, .width = 4,    .kind = Int32, .box = "Edit24", .caption = "最小法术攻击", .label = "Label24", .boxRect = {456, 60, 100, 18}},
          {.offset = 1144, .width = 4,    .kind = Int32, .box = "Edit25", .caption = "最大法术攻击", .label = "Label25", .boxRect = {456, 83, 100, 18}},
          {.offset = 1148, .width = 4,    .kind = Int32, .box = "Edit26", .caption = "最小攻击力",   .label = "Label26", .boxRect = {456, 107, 100, 18}},
          {.offset = 1152, .width = 4,    .kind = Int32, .box = "Edit27", .caption = "最大攻击力",   .label = "Label27", .boxRect = {456, 131, 100, 18}},
          {.offset = 1156, .width = 4,    .kind = Int32, .box = "Edit28", .caption = "技能",         .label = "Label28", .boxRect = {456, 155, 100, 18}},
          {.offset = 1160, .width = 4100, .kind = Text,  .box = "Edit29", .caption = "携带物品",     .label = "Label29", .boxRect = {456, 179, 100, 18}},
          {.offset = 5260, .width = 1024, .kind = Text,  .fixed = "0"},
          {.offset = 6284, .width = 1012, .kind = Text,  .fixed = "0"},
          {.offset = 7296, .width = 4,    .kind = Int32, .box = "Edit30", .caption = "魂魄之石几率", .label = "Label30", .boxRect = {456, 202, 100, 18}},
          {.offset = 7300, .width = 4,    .kind = Int32, .box = "Edit31", .caption = "使用技能",     .label = "Label31", .boxRect = {456, 226, 100, 18}},
          {.offset = 7304, .width = 4,    .kind = Int32, .box = "Edit32", .caption = "状态",         .label = "Label32", .boxRect = {456, 250, 100, 18}},
          {.offset = 7308, .width = 4,    .kind = Int32, .box = "Edit33", .caption = "躲避率",       .label = "Label33", .boxRect = {456, 274, 100, 18}},
          {.offset = 7312, .width = 4,    .kind = Int32, .box = "Edit34", .caption = "命中率",       .label = "Label34", .boxRect = {456, 297, 100, 18}},
          {.offset = 7316, .width = 4,    .kind = Int32, .box = "Edit35", .caption = "图片",         .label = "Label35", .boxRect = {456, 321, 100, 18}},
          {.offset = 7320, .width = 4,    .kind = Int32, .box = "Edit36", .caption = "品质",         .label = "Label36", .boxRect = {456, 345, 100, 18}},
          {.offset = 7324, .width = 4,    .kind = Int32, .box = "Edit37", .caption = "怪物类别",     .label = "Label37", .boxRect = {456, 369, 100, 18}},
          {.offset = 7328, .width = 4,    .kind = Int32, .box = "Edit38", .caption = "纸娃娃图片",   .label = "Label38", .boxRect = {456, 393, 100, 18}},
          {.offset = 7332, .width = 64,   .kind = Text,  .box = "Edit39", .caption = "回血",         .label = "Label39", .boxRect = {456, 416, 100, 18}},
          {.offset = 7396, .width = 4,    .kind = Int32, .box = "Edit40", .caption = "二进制标志1",  .label = "Label40", .boxRect = {456, 440, 100, 18}},
          {.offset = 7400, .width = 4,    .kind = Int32, .box = "Edit41", .caption = "二进制标志2",  .label = "Label41", .boxRect = {456, 464, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 747, .clientHeight = 520, .listHeight = 481,
                 .helpMemo = "Memo1", .helpMemoRect = {570, 12, 169, 389},
                 .panelRect = {570, 408, 169, 97}},
  };
  // clang-format on
}

}  // namespace tbl
