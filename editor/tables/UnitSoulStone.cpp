// SoulStoneBase.tbl: soul stones: name, quality, absorption, resistances, effects inflicted,
// level needed and base attribute bonuses.
#include "table_layouts.h"

namespace tbl {

// Only the id, the quality and the needed level are Int32; the other fields are text, the name in
// 32 bytes and the rest in 16. Thirty such 16-byte fields run from offset 40 to 40 + 30 * 16 =
// 520, where the level breaks the stride, and five more from 524 end at 604, the record size. The
// twelve resistances from 136 and the twelve inflicted effects from 328 follow the same order, so
// a pair lies 192 bytes apart: poison at 136 and 328, for instance. The first column reaches y
// 482, so the panel sits below the help memo instead of under the boxes.
TableLayout soulStoneBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "SoulStoneBase.tbl",
      .unit = "UnitSoulStone",
      .recordSize = 604,
      .editBoxes = 39,
      // Rows spaced evenly: y 12 to 464 (first column), y 12 to 440 (second).
      .rows = {
          {.offset = 0,   .width = 4,  .kind = Int32, .box = "Edit1",  .caption = "编号",               .label = "Label1",  .boxRect = {304, 12, 100, 18}},
          {.offset = 4,   .width = 32, .kind = Text,  .box = "Edit2",  .caption = "名称",               .label = "Label2",  .boxRect = {304, 36, 100, 18}},
          {.offset = 36,  .width = 4,  .kind = Int32, .box = "Edit3",  .caption = "品质",               .label = "Label3",  .boxRect = {304, 60, 100, 18}},
          {.offset = 40,  .width = 16, .kind = Text,  .box = "Edit4",  .caption = "吸收生命值",         .label = "Label4",  .boxRect = {304, 83, 100, 18}},
          {.offset = 56,  .width = 16, .kind = Text,  .box = "Edit5",  .caption = "吸收法术值",         .label = "Label5",  .boxRect = {304, 107, 100, 18}},
          {.offset = 72,  .width = 16, .kind = Text,  .box = "Edit6",  .caption = "转换生命值为法术值", .label = "Label6",  .boxRect = {304, 131, 100, 18}},
          {.offset = 88,  .width = 16, .kind = Text,  .box = "Edit7",  .caption = "爆银子几率",         .label = "Label7",  .boxRect = {304, 155, 100, 18}},
          {.offset = 104, .width = 16, .kind = Text,  .box = "Edit8",  .caption = "双倍经验",           .label = "Label8",  .boxRect = {304, 179, 100, 18}},
          {.offset = 120, .width = 16, .kind = Text,  .box = "Edit9",  .caption = "增加掉宝率",         .label = "Label9",  .boxRect = {304, 202, 100, 18}},
          {.offset = 136, .width = 16, .kind = Text,  .box = "Edit10", .caption = "抗毒增加",           .label = "Label10", .boxRect = {304, 226, 100, 18}},
          {.offset = 152, .width = 16, .kind = Text,  .box = "Edit11", .caption = "抗麻痹增加",         .label = "Label11", .boxRect = {304, 250, 100, 18}},
          {.offset = 168, .width = 16, .kind = Text,  .box = "Edit12", .caption = "抗眩晕增加",         .label = "Label12", .boxRect = {304, 274, 100, 18}},
          {.offset = 184, .width = 16, .kind = Text,  .box = "Edit13", .caption = "抗噬魔增加",         .label = "Label13", .boxRect = {304, 297, 100, 18}},
          {.offset = 200, .width = 16, .kind = Text,  .box = "Edit14", .caption = "抗噬力增加",         .label = "Label14", .boxRect = {304, 321, 100, 18}},
          {.offset = 216, .width = 16, .kind = Text,  .box = "Edit15", .caption = "抗混乱增加",         .label = "Label15", .boxRect = {304, 345, 100, 18}},
          {.offset = 232, .width = 16, .kind = Text,  .box = "Edit16", .caption = "抗冰冻增加",         .label = "Label16", .boxRect = {304, 369, 100, 18}},
          {.offset = 248, .width = 16, .kind = Text,  .box = "Edit17", .caption = "抗石化增加",         .label = "Label17", .boxRect = {304, 393, 100, 18}},
          {.offset = 264, .width = 16, .kind = Text,  .box = "Edit18", .caption = "抗失明增加",         .label = "Label18", .boxRect = {304, 416, 100, 18}},
          {.offset = 280, .width = 16, .kind = Text,  .box = "Edit19", .caption = "抗定身增加",         .label = "Label19", .boxRect = {304, 440, 100, 18}},
          {.offset = 296, .width = 16, .kind = Text,  .box = "Edit20", .caption = "抗减速增加",         .label = "Label20", .boxRect = {304, 464, 100, 18}},
          {.offset = 312, .width = 16, .kind = Text,  .box = "Edit21", .caption = "抗诱惑增加",         .label = "Label21", .boxRect = {472, 12, 100, 18}},
          {.offset = 328, .width = 16, .kind = Text,  .box = "Edit22", .caption = "中毒增加",           .label = "Label22", .boxRect = {472, 36, 100, 18}},
          {.offset = 344, .width = 16, .kind = Text,  .box = "Edit23", .caption = "麻痹增加",           .label = "Label23", .boxRect = {472, 60, 100, 18}},
          {.offset = 360, .width = 16, .kind = Text,  .box = "Edit24", .caption = "眩晕增加",           .label = "Label24", .boxRect = {472, 83, 100, 18}},
          {.offset = 376, .width = 16, .kind = Text,  .box = "Edit25", .caption = "噬魔增加",           .label = "Label25", .boxRect = {472, 107, 100, 18}},
          {.offset = 392, .width = 16, .kind = Text,  .box = "Edit26", .caption = "噬力增加",           .label = "Label26", .boxRect = {472, 131, 100, 18}},
          {.offset = 408, .width = 16, .kind = Text,  .box = "Edit27", .caption = "混乱增加",           .label = "Label27", .boxRect = {472, 155, 100, 18}},
          {.offset = 424, .width = 16, .kind = Text,  .box = "Edit28", .caption = "冰冻增加",           .label = "Label28", .boxRect = {472, 178, 100, 18}},
          {.offset = 440, .width = 16, .kind = Text,  .box = "Edit29", .caption = "石化增加",           .label = "Label29", .boxRect = {472, 202, 100, 18}},
          {.offset = 456, .width = 16, .kind = Text,  .box = "Edit30", .caption = "失明增加",           .label = "Label30", .boxRect = {472, 226, 100, 18}},
          {.offset = 472, .width = 16, .kind = Text,  .box = "Edit31", .caption = "定身增加",           .label = "Label31", .boxRect = {472, 250, 100, 18}},
          {.offset = 488, .width = 16, .kind = Text,  .box = "Edit32", .caption = "减速增加",           .label = "Label32", .boxRect = {472, 274, 100, 18}},
          {.offset = 504, .width = 16, .kind = Text,  .box = "Edit33", .caption = "诱惑增加",           .label = "Label33", .boxRect = {472, 297, 100, 18}},
          {.offset = 520, .width = 4,  .kind = Int32, .box = "Edit34", .caption = "需要等级",           .label = "Label34", .boxRect = {472, 321, 100, 18}},
          {.offset = 524, .width = 16, .kind = Text,  .box = "Edit35", .caption = "力量",               .label = "Label35", .boxRect = {472, 345, 100, 18}},
          {.offset = 540, .width = 16, .kind = Text,  .box = "Edit36", .caption = "智力",               .label = "Label36", .boxRect = {472, 369, 100, 18}},
          {.offset = 556, .width = 16, .kind = Text,  .box = "Edit37", .caption = "敏捷",               .label = "Label37", .boxRect = {472, 392, 100, 18}},
          {.offset = 572, .width = 16, .kind = Text,  .box = "Edit38", .caption = "精神",               .label = "Label38", .boxRect = {472, 416, 100, 18}},
          {.offset = 588, .width = 16, .kind = Text,  .box = "Edit39", .caption = "体质",               .label = "Label39", .boxRect = {472, 440, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 761, .clientHeight = 498, .listHeight = 465,
                 .helpMemo = "Memo1", .helpMemoRect = {583, 12, 169, 373},
                 .panelRect = {583, 392, 169, 97}},
  };
  // clang-format on
}

}  // namespace tbl
