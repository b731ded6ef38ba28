// SkillLevelBase.tbl: skill levels, with the effect text in a memo.
#include "table_layouts.h"

namespace tbl {

// The first 80 bytes, up to the interval at offset 76, have the same offsets, widths, kinds and
// captions as SkillBase.tbl; after that the two records differ, so rows can't be copied across.
// Here the weapon text takes 32 bytes, not 128, and ends at 116 + 32 = 148. The effect takes the
// remaining 524 bytes: 164 + 524 = 688, the record size. Its control is a multi-line memo called
// Memo2, because Memo1 is the help memo, and it counts towards editBoxes: 27 edits and one memo
// make 28. It ends at y 297 + 65 = 362, above the panel at 376.
TableLayout skillLevelBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "SkillLevelBase.tbl",
      .unit = "UnitSkillLevel",
      .recordSize = 688,
      .editBoxes = 28,
      // Rows spaced evenly: y 12 to 345 (first column), y 12 to 274 (second).
      .rows = {
          {.offset = 0,   .width = 4,   .kind = Int32, .box = "Edit1",  .caption = "技能ID",         .label = "Label1",  .boxRect = {280, 12, 100, 18}},
          {.offset = 4,   .width = 32,  .kind = Text,  .box = "Edit2",  .caption = "技能名称",       .label = "Label2",  .boxRect = {280, 36, 100, 18}},
          {.offset = 36,  .width = 4,   .kind = Int32, .box = "Edit3",  .caption = "技能等级",       .label = "Label3",  .boxRect = {280, 60, 100, 18}},
          {.offset = 40,  .width = 4,   .kind = Int32, .box = "Edit4",  .caption = "技能系别",       .label = "Label4",  .boxRect = {280, 83, 100, 18}},
          {.offset = 44,  .width = 4,   .kind = Int32, .box = "Edit5",  .caption = "技能树别",       .label = "Label5",  .boxRect = {280, 107, 100, 18}},
          {.offset = 48,  .width = 4,   .kind = Int32, .box = "Edit6",  .caption = "需要技能点数",   .label = "Label6",  .boxRect = {280, 131, 100, 18}},
          {.offset = 52,  .width = 4,   .kind = Int32, .box = "Edit7",  .caption = "前提技能一",     .label = "Label7",  .boxRect = {280, 155, 100, 18}},
          {.offset = 56,  .width = 4,   .kind = Int32, .box = "Edit8",  .caption = "前提技能一等级", .label = "Label8",  .boxRect = {280, 179, 100, 18}},
          {.offset = 60,  .width = 4,   .kind = Int32, .box = "Edit9",  .caption = "前提技能二",     .label = "Label9",  .boxRect = {280, 202, 100, 18}},
          {.offset = 64,  .width = 4,   .kind = Int32, .box = "Edit10", .caption = "前提技能二等级", .label = "Label10", .boxRect = {280, 226, 100, 18}},
          {.offset = 68,  .width = 4,   .kind = Int32, .box = "Edit11", .caption = "前提技能三",     .label = "Label11", .boxRect = {280, 250, 100, 18}},
          {.offset = 72,  .width = 4,   .kind = Int32, .box = "Edit12", .caption = "前提技能三等级", .label = "Label12", .boxRect = {280, 274, 100, 18}},
          {.offset = 76,  .width = 4,   .kind = Int32, .box = "Edit13", .caption = "间隔时间",       .label = "Label13", .boxRect = {280, 297, 100, 18}},
          {.offset = 80,  .width = 4,   .kind = Int32, .box = "Edit14", .caption = "未知1",          .label = "Label14", .boxRect = {280, 321, 100, 18}},
          {.offset = 84,  .width = 4,   .kind = Int32, .box = "Edit15", .caption = "未知2",          .label = "Label15", .boxRect = {280, 345, 100, 18}},
          {.offset = 88,  .width = 4,   .kind = Int32, .box = "Edit16", .caption = "未知3",          .label = "Label16", .boxRect = {456, 12, 100, 18}},
          {.offset = 92,  .width = 4,   .kind = Int32, .box = "Edit17", .caption = "未知4",          .label = "Label17", .boxRect = {456, 36, 100, 18}},
          {.offset = 96,  .width = 4,   .kind = Int32, .box = "Edit18", .caption = "未知5",          .label = "Label18", .boxRect = {456, 60, 100, 18}},
          {.offset = 100, .width = 4,   .kind = Int32, .box = "Edit19", .caption = "未知6",          .label = "Label19", .boxRect = {456, 83, 100, 18}},
          {.offset = 104, .width = 4,   .kind = Int32, .box = "Edit20", .caption = "未知7",          .label = "Label20", .boxRect = {456, 107, 100, 18}},
          {.offset = 108, .width = 4,   .kind = Int32, .box = "Edit21", .caption = "未知8",          .label = "Label21", .boxRect = {456, 131, 100, 18}},
          {.offset = 112, .width = 4,   .kind = Int32, .box = "Edit22", .caption = "需要物品",       .label = "Label22", .boxRect = {456, 155, 100, 18}},
          {.offset = 116, .width = 32,  .kind = Text,  .box = "Edit23", .caption = "需要武器",       .label = "Label23", .boxRect = {456, 179, 100, 18}},
          {.offset = 148, .width = 4,   .kind = Int32, .box = "Edit24", .caption = "消耗体力值",     .label = "Label24", .boxRect = {456, 203, 100, 18}},
          {.offset = 152, .width = 4,   .kind = Int32, .box = "Edit25", .caption = "消耗法术值",     .label = "Label25", .boxRect = {456, 226, 100, 18}},
          {.offset = 156, .width = 4,   .kind = Int32, .box = "Edit26", .caption = "消耗生命值",     .label = "Label26", .boxRect = {456, 250, 100, 18}},
          {.offset = 160, .width = 4,   .kind = Int32, .box = "Edit27", .caption = "伤害加成",       .label = "Label27", .boxRect = {456, 274, 100, 18}},
          {.offset = 164, .width = 524, .kind = Text,  .box = "Memo2",  .caption = "效果",           .label = "Label28", .multiLine = true, .boxRect = {456, 297, 100, 65}},
      },
      .listFieldOffset = 4,
      .keyColumn = "技能ID",
      .listColumn = "技能名称",
      .window = {.clientWidth = 739, .clientHeight = 479, .listHeight = 449,
                 .helpMemo = "Memo1", .helpMemoRect = {563, 12, 169, 461},
                 .panelRect = {290, 376, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
