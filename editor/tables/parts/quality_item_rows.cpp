/*
 * Supplies the common layout of the item quality tables, which differ only in file name and unit
 * name. A table's layout function passes these two in and gets back a full description with the
 * same 47 rows, record size and window. The window class isn't set here; the catalogue adds it
 * later from the table list. A change to a row or to the window thus reaches each table that uses
 * this function, so a table whose record differs needs rows of its own.
 */
#include "quality_item_rows.h"

namespace tbl {

// The row list is static: it is built on the first call and reused by later ones. Forty 32-byte
// texts run from offset 228 to 228 + 40 * 32 = 1508; there the Int32 chance breaks the stride,
// followed by the 1024-byte skill text at 1512 and a last text ending at 2536 + 32 = 2568, the
// record size. Inserting or resizing a field means renumbering the offsets after it and updating
// recordSize, and editBoxes when the row count changes. Both parameters are views; string
// literals, as the ZhuanGold unit passes, last for the whole program.
TableLayout qualityItemLayout(std::string_view fileName, std::string_view unit) {
  using enum FieldKind;
  // Rows spaced evenly: y 12 to 560 (first column), y 12 to 536 (second).
  // clang-format off
  static const std::vector<FieldRow> rows{
      {.offset = 0,    .width = 4,    .kind = Int32, .box = "Edit1",  .caption = "编号",           .label = "Label1",  .boxRect = {264, 12, 100, 18}},
      {.offset = 4,    .width = 64,   .kind = Text,  .box = "Edit2",  .caption = "名称",           .label = "Label2",  .boxRect = {264, 36, 100, 18}},
      {.offset = 68,   .width = 32,   .kind = Text,  .box = "Edit3",  .caption = "连接符",         .label = "Label3",  .boxRect = {264, 60, 100, 18}},
      {.offset = 100,  .width = 128,  .kind = Text,  .box = "Edit4",  .caption = "金色品质",       .label = "Label4",  .boxRect = {264, 83, 100, 18}},
      {.offset = 228,  .width = 32,   .kind = Text,  .box = "Edit5",  .caption = "力量",           .label = "Label5",  .boxRect = {264, 107, 100, 18}},
      {.offset = 260,  .width = 32,   .kind = Text,  .box = "Edit6",  .caption = "智力",           .label = "Label6",  .boxRect = {264, 131, 100, 18}},
      {.offset = 292,  .width = 32,   .kind = Text,  .box = "Edit7",  .caption = "敏捷",           .label = "Label7",  .boxRect = {264, 155, 100, 18}},
      {.offset = 324,  .width = 32,   .kind = Text,  .box = "Edit8",  .caption = "精神",           .label = "Label8",  .boxRect = {264, 179, 100, 18}},
      {.offset = 356,  .width = 32,   .kind = Text,  .box = "Edit9",  .caption = "体质",           .label = "Label9",  .boxRect = {264, 203, 100, 18}},
      {.offset = 388,  .width = 32,   .kind = Text,  .box = "Edit10", .caption = "五行属性",       .label = "Label10", .boxRect = {264, 226, 100, 18}},
      {.offset = 420,  .width = 32,   .kind = Text,  .box = "Edit11", .caption = "最小物攻",       .label = "Label11", .boxRect = {264, 250, 100, 18}},
      {.offset = 452,  .width = 32,   .kind = Text,  .box = "Edit12", .caption = "最大物攻",       .label = "Label12", .boxRect = {264, 274, 100, 18}},
      {.offset = 484,  .width = 32,   .kind = Text,  .box = "Edit13", .caption = "最小魔攻",       .label = "Label13", .boxRect = {264, 298, 100, 18}},
      {.offset = 516,  .width = 32,   .kind = Text,  .box = "Edit14", .caption = "最大魔攻",       .label = "Label14", .boxRect = {264, 322, 100, 18}},
      {.offset = 548,  .width = 32,   .kind = Text,  .box = "Edit15", .caption = "物防",           .label = "Label15", .boxRect = {264, 346, 100, 18}},
      {.offset = 580,  .width = 32,   .kind = Text,  .box = "Edit16", .caption = "魔防",           .label = "Label16", .boxRect = {264, 369, 100, 18}},
      {.offset = 612,  .width = 32,   .kind = Text,  .box = "Edit17", .caption = "最大生命值",     .label = "Label17", .boxRect = {264, 393, 100, 18}},
      {.offset = 644,  .width = 32,   .kind = Text,  .box = "Edit18", .caption = "最大法术值",     .label = "Label18", .boxRect = {264, 417, 100, 18}},
      {.offset = 676,  .width = 32,   .kind = Text,  .box = "Edit19", .caption = "最大体力值",     .label = "Label19", .boxRect = {264, 441, 100, 18}},
      {.offset = 708,  .width = 32,   .kind = Text,  .box = "Edit20", .caption = "移动速度",       .label = "Label20", .boxRect = {264, 465, 100, 18}},
      {.offset = 740,  .width = 32,   .kind = Text,  .box = "Edit21", .caption = "生命值恢复",     .label = "Label21", .boxRect = {264, 489, 100, 18}},
      {.offset = 772,  .width = 32,   .kind = Text,  .box = "Edit22", .caption = "法术值恢复",     .label = "Label22", .boxRect = {264, 512, 100, 18}},
      {.offset = 804,  .width = 32,   .kind = Text,  .box = "Edit23", .caption = "体力值恢复",     .label = "Label23", .boxRect = {264, 536, 100, 18}},
      {.offset = 836,  .width = 32,   .kind = Text,  .box = "Edit24", .caption = "攻击速度",       .label = "Label24", .boxRect = {264, 560, 100, 18}},
      {.offset = 868,  .width = 32,   .kind = Text,  .box = "Edit25", .caption = "增加物理攻击力", .label = "Label25", .boxRect = {464, 12, 100, 18}},
      {.offset = 900,  .width = 32,   .kind = Text,  .box = "Edit26", .caption = "增加物理防御力", .label = "Label26", .boxRect = {464, 36, 100, 18}},
      {.offset = 932,  .width = 32,   .kind = Text,  .box = "Edit27", .caption = "增加魔法攻击力", .label = "Label27", .boxRect = {464, 60, 100, 18}},
      {.offset = 964,  .width = 32,   .kind = Text,  .box = "Edit28", .caption = "增加魔法防御力", .label = "Label28", .boxRect = {464, 83, 100, 18}},
      {.offset = 996,  .width = 32,   .kind = Text,  .box = "Edit29", .caption = "命中率",         .label = "Label29", .boxRect = {464, 107, 100, 18}},
      {.offset = 1028, .width = 32,   .kind = Text,  .box = "Edit30", .caption = "闪避率",         .label = "Label30", .boxRect = {464, 131, 100, 18}},
      {.offset = 1060, .width = 32,   .kind = Text,  .box = "Edit31", .caption = "抗毒增加",       .label = "Label31", .boxRect = {464, 155, 100, 18}},
      {.offset = 1092, .width = 32,   .kind = Text,  .box = "Edit32", .caption = "抗麻痹增加",     .label = "Label32", .boxRect = {464, 179, 100, 18}},
      {.offset = 1124, .width = 32,   .kind = Text,  .box = "Edit33", .caption = "抗眩晕增加",     .label = "Label33", .boxRect = {464, 203, 100, 18}},
      {.offset = 1156, .width = 32,   .kind = Text,  .box = "Edit34", .caption = "抗噬魔增加",     .label = "Label34", .boxRect = {464, 226, 100, 18}},
      {.offset = 1188, .width = 32,   .kind = Text,  .box = "Edit35", .caption = "抗噬力增加",     .label = "Label35", .boxRect = {464, 250, 100, 18}},
      {.offset = 1220, .width = 32,   .kind = Text,  .box = "Edit36", .caption = "抗混乱增加",     .label = "Label36", .boxRect = {464, 274, 100, 18}},
      {.offset = 1252, .width = 32,   .kind = Text,  .box = "Edit37", .caption = "抗冰冻增加",     .label = "Label37", .boxRect = {464, 298, 100, 18}},
      {.offset = 1284, .width = 32,   .kind = Text,  .box = "Edit38", .caption = "抗石化增加",     .label = "Label38", .boxRect = {464, 322, 100, 18}},
      {.offset = 1316, .width = 32,   .kind = Text,  .box = "Edit39", .caption = "抗失明增加",     .label = "Label39", .boxRect = {464, 345, 100, 18}},
      {.offset = 1348, .width = 32,   .kind = Text,  .box = "Edit40", .caption = "抗定身增加",     .label = "Label40", .boxRect = {464, 369, 100, 18}},
      {.offset = 1380, .width = 32,   .kind = Text,  .box = "Edit41", .caption = "抗减速增加",     .label = "Label41", .boxRect = {464, 393, 100, 18}},
      {.offset = 1412, .width = 32,   .kind = Text,  .box = "Edit42", .caption = "抗诱惑增加",     .label = "Label42", .boxRect = {464, 417, 100, 18}},
      {.offset = 1444, .width = 32,   .kind = Text,  .box = "Edit43", .caption = "恢复耐久度",     .label = "Label43", .boxRect = {464, 441, 100, 18}},
      {.offset = 1476, .width = 32,   .kind = Text,  .box = "Edit44", .caption = "重击",           .label = "Label44", .boxRect = {464, 465, 100, 18}},
      {.offset = 1508, .width = 4,    .kind = Int32, .box = "Edit45", .caption = "神圣装备几率",   .label = "Label45", .boxRect = {464, 488, 100, 18}},
      {.offset = 1512, .width = 1024, .kind = Text,  .box = "Edit46", .caption = "技能加成",       .label = "Label46", .boxRect = {464, 512, 100, 18}},
      {.offset = 2536, .width = 32,   .kind = Text,  .box = "Edit47", .caption = "全系技能加成",   .label = "Label47", .boxRect = {464, 536, 100, 18}},
  };
  // clang-format on
  return TableLayout{
      .fileName = fileName,
      .unit = unit,
      .recordSize = 2568,
      .editBoxes = 47,
      .rows = rows,
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 756,
                 .clientHeight = 588,
                 .listHeight = 545,
                 .helpMemo = "Memo1",
                 .helpMemoRect = {576, 12, 169, 433},
                 .panelRect = {576, 456, 169, 97}},
  };
}

}  // namespace tbl
