// WorkSkillBase.tbl: work skills: tool, upgrade experience, follow-up skill, title, items.
#include "table_layouts.h"

namespace tbl {

// The name is 64 bytes here, against 32 in the two other skill tables, so the numbers start at 68.
// Ten Int32 fields fill 68 to 108, then two texts close the record: the title ends at 108 + 32 =
// 140 and the items at 140 + 256 = 396, the record size. The prerequisite's id and level at 96 and
// 100 come before the skill's own level at 104, which has a similar caption. listFieldOffset 4 and
// listColumn both refer to the name row, and editBoxes matches the 14 rows.
TableLayout workSkillBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "WorkSkillBase.tbl",
      .unit = "UnitWorkSkill",
      .recordSize = 396,
      .editBoxes = 14,
      // Rows spaced evenly from y 12 to y 154 in both columns; boxes 100 wide.
      .rows = {
          {.offset = 0,   .width = 4,   .kind = Int32, .box = "Edit1",  .caption = "技能ID",       .label = "Label1",  .boxRect = {272, 12, 100, 18}},
          {.offset = 4,   .width = 64,  .kind = Text,  .box = "Edit2",  .caption = "技能名称",     .label = "Label2",  .boxRect = {272, 36, 100, 18}},
          {.offset = 68,  .width = 4,   .kind = Int32, .box = "Edit3",  .caption = "需要工具",     .label = "Label3",  .boxRect = {272, 59, 100, 18}},
          {.offset = 72,  .width = 4,   .kind = Int32, .box = "Edit4",  .caption = "初始技能",     .label = "Label4",  .boxRect = {272, 83, 100, 18}},
          {.offset = 76,  .width = 4,   .kind = Int32, .box = "Edit5",  .caption = "对应图案",     .label = "Label5",  .boxRect = {272, 107, 100, 18}},
          {.offset = 80,  .width = 4,   .kind = Int32, .box = "Edit6",  .caption = "类别",         .label = "Label6",  .boxRect = {272, 130, 100, 18}},
          {.offset = 84,  .width = 4,   .kind = Int32, .box = "Edit7",  .caption = "技能升级经验", .label = "Label7",  .boxRect = {272, 154, 100, 18}},
          {.offset = 88,  .width = 4,   .kind = Int32, .box = "Edit8",  .caption = "可否升级",     .label = "Label8",  .boxRect = {456, 12, 100, 18}},
          {.offset = 92,  .width = 4,   .kind = Int32, .box = "Edit9",  .caption = "进阶技能",     .label = "Label9",  .boxRect = {456, 36, 100, 18}},
          {.offset = 96,  .width = 4,   .kind = Int32, .box = "Edit10", .caption = "前提技能ID",   .label = "Label10", .boxRect = {456, 59, 100, 18}},
          {.offset = 100, .width = 4,   .kind = Int32, .box = "Edit11", .caption = "前提技能等级", .label = "Label11", .boxRect = {456, 83, 100, 18}},
          {.offset = 104, .width = 4,   .kind = Int32, .box = "Edit12", .caption = "技能等级",     .label = "Label12", .boxRect = {456, 107, 100, 18}},
          {.offset = 108, .width = 32,  .kind = Text,  .box = "Edit13", .caption = "技能称号",     .label = "Label13", .boxRect = {456, 130, 100, 18}},
          {.offset = 140, .width = 256, .kind = Text,  .box = "Edit14", .caption = "获得物品",     .label = "Label14", .boxRect = {456, 154, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "技能ID",
      .listColumn = "技能名称",
      .window = {.clientWidth = 740, .clientHeight = 314, .listHeight = 281,
                 .helpMemo = "Memo1", .helpMemoRect = {562, 12, 169, 293},
                 .panelRect = {290, 200, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
