// SkillBase.tbl: one record per skill: prerequisites, costs, weapons and effect.
#include "table_layouts.h"

namespace tbl {

// Returns the layout by value, with the rows in record order. The rows tile the record without
// gaps: each offset is the previous offset plus the previous width, as 92 + 128 = 220 after the
// weapon text, and the last row ends at 1264 + 4 = 1268, the record size. Widening a field
// therefore moves each later offset and recordSize too. editBoxes equals the number of rows.
// listFieldOffset 4 is the offset of the name row, and keyColumn and listColumn repeat the
// captions at offsets 0 and 4, so these must change together.
TableLayout skillBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "SkillBase.tbl",
      .unit = "UnitSkillBase",
      .recordSize = 1268,
      .editBoxes = 24,
      // Rows spaced evenly from y 12 to y 274 in both columns.
      .rows = {
          {.offset = 0,    .width = 4,    .kind = Int32, .box = "Edit1",  .caption = "技能ID",         .label = "Label1",  .boxRect = {280, 12, 100, 18}},
          {.offset = 4,    .width = 32,   .kind = Text,  .box = "Edit2",  .caption = "技能名称",       .label = "Label2",  .boxRect = {280, 36, 100, 18}},
          {.offset = 36,   .width = 4,    .kind = Int32, .box = "Edit3",  .caption = "技能等级",       .label = "Label3",  .boxRect = {280, 60, 100, 18}},
          {.offset = 40,   .width = 4,    .kind = Int32, .box = "Edit4",  .caption = "技能系别",       .label = "Label4",  .boxRect = {280, 83, 100, 18}},
          {.offset = 44,   .width = 4,    .kind = Int32, .box = "Edit5",  .caption = "技能树别",       .label = "Label5",  .boxRect = {280, 107, 100, 18}},
          {.offset = 48,   .width = 4,    .kind = Int32, .box = "Edit6",  .caption = "需要技能点数",   .label = "Label6",  .boxRect = {280, 131, 100, 18}},
          {.offset = 52,   .width = 4,    .kind = Int32, .box = "Edit7",  .caption = "前提技能一",     .label = "Label7",  .boxRect = {280, 155, 100, 18}},
          {.offset = 56,   .width = 4,    .kind = Int32, .box = "Edit8",  .caption = "前提技能一等级", .label = "Label8",  .boxRect = {280, 179, 100, 18}},
          {.offset = 60,   .width = 4,    .kind = Int32, .box = "Edit9",  .caption = "前提技能二",     .label = "Label9",  .boxRect = {280, 203, 100, 18}},
          {.offset = 64,   .width = 4,    .kind = Int32, .box = "Edit10", .caption = "前提技能二等级", .label = "Label10", .boxRect = {280, 226, 100, 18}},
          {.offset = 68,   .width = 4,    .kind = Int32, .box = "Edit11", .caption = "前提技能三",     .label = "Label11", .boxRect = {280, 250, 100, 18}},
          {.offset = 72,   .width = 4,    .kind = Int32, .box = "Edit12", .caption = "前提技能三等级", .label = "Label12", .boxRect = {280, 274, 100, 18}},
          {.offset = 76,   .width = 4,    .kind = Int32, .box = "Edit13", .caption = "间隔时间",       .label = "Label13", .boxRect = {464, 12, 100, 18}},
          {.offset = 80,   .width = 4,    .kind = Int32, .box = "Edit14", .caption = "攻击方式",       .label = "Label14", .boxRect = {464, 36, 100, 18}},
          {.offset = 84,   .width = 4,    .kind = Int32, .box = "Edit15", .caption = "能否骑马使用",   .label = "Label15", .boxRect = {464, 60, 100, 18}},
          {.offset = 88,   .width = 4,    .kind = Int32, .box = "Edit16", .caption = "需要物品",       .label = "Label16", .boxRect = {464, 83, 100, 18}},
          {.offset = 92,   .width = 128,  .kind = Text,  .box = "Edit17", .caption = "需要武器",       .label = "Label17", .boxRect = {464, 107, 100, 18}},
          {.offset = 220,  .width = 4,    .kind = Int32, .box = "Edit18", .caption = "消耗体力值",     .label = "Label18", .boxRect = {464, 131, 100, 18}},
          {.offset = 224,  .width = 4,    .kind = Int32, .box = "Edit19", .caption = "消耗法术值",     .label = "Label19", .boxRect = {464, 155, 100, 18}},
          {.offset = 228,  .width = 4,    .kind = Int32, .box = "Edit20", .caption = "消耗生命值",     .label = "Label20", .boxRect = {464, 179, 100, 18}},
          {.offset = 232,  .width = 4,    .kind = Int32, .box = "Edit21", .caption = "伤害加成",       .label = "Label21", .boxRect = {464, 203, 100, 18}},
          {.offset = 236,  .width = 1024, .kind = Text,  .box = "Edit22", .caption = "效果",           .label = "Label22", .boxRect = {464, 226, 100, 18}},
          {.offset = 1260, .width = 4,    .kind = Int32, .box = "Edit23", .caption = "消耗物品类型",   .label = "Label23", .boxRect = {464, 250, 100, 18}},
          {.offset = 1264, .width = 4,    .kind = Int32, .box = "Edit24", .caption = "消耗物品数量",   .label = "Label24", .boxRect = {464, 274, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "技能ID",
      .listColumn = "技能名称",
      .window = {.clientWidth = 747, .clientHeight = 413, .listHeight = 385,
                 .helpMemo = "Memo1", .helpMemoRect = {570, 12, 169, 389},
                 .panelRect = {282, 304, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
