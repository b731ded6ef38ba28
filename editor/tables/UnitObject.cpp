// ObjectBase.tbl: the base table of items: name, stack limit, requirements, quality marks,
// combat values, crafting, price, inventory size and holy-equipment values.
#include "table_layouts.h"

namespace tbl {

// Maps a 2352-byte record to 44 rows, one box each, in two columns of 22. Integers and texts of 32
// to 1024 bytes alternate, so offsets don't follow the box number; each is the previous offset
// plus width, as in 1024 + 1024 = 2048 for Edit32, and the last text ends at 2096 + 256 = 2352.
// The second column starts at x 440, only 76 pixels after the first ends at 364, and each of its
// rows sets labelGap to 8, while first-column rows leave it at its default. A row added to the
// second column needs the same setting to match its neighbours.
TableLayout objectBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "ObjectBase.tbl",
      .unit = "UnitObject",
      .recordSize = 2352,
      .editBoxes = 44,
      .rows = {
          {.offset = 0,    .width = 4,    .kind = Int32, .box = "Edit1",  .caption = "编号",       .label = "Label1",  .boxRect = {264, 12, 100, 18}},
          {.offset = 4,    .width = 64,   .kind = Text,  .box = "Edit2",  .caption = "名称",       .label = "Label2",  .boxRect = {264, 35, 100, 18}},
          {.offset = 68,   .width = 4,    .kind = Int32, .box = "Edit3",  .caption = "最大数量",   .label = "Label3",  .boxRect = {264, 59, 100, 18}},
          {.offset = 72,   .width = 4,    .kind = Int32, .box = "Edit4",  .caption = "类型",       .label = "Label4",  .boxRect = {264, 83, 100, 18}},
          {.offset = 76,   .width = 4,    .kind = Int32, .box = "Edit5",  .caption = "需要性别",   .label = "Label5",  .boxRect = {264, 107, 100, 18}},
          {.offset = 80,   .width = 4,    .kind = Int32, .box = "Edit6",  .caption = "需要等级",   .label = "Label6",  .boxRect = {264, 131, 100, 18}},
          {.offset = 84,   .width = 4,    .kind = Int32, .box = "Edit7",  .caption = "道具等级",   .label = "Label7",  .boxRect = {264, 154, 100, 18}},
          {.offset = 88,   .width = 256,  .kind = Text,  .box = "Edit8",  .caption = "蓝色标识",   .label = "Label8",  .boxRect = {264, 178, 100, 18}},
          {.offset = 344,  .width = 256,  .kind = Text,  .box = "Edit9",  .caption = "金色标识",   .label = "Label9",  .boxRect = {264, 202, 100, 18}},
          {.offset = 600,  .width = 4,    .kind = Int32, .box = "Edit10", .caption = "配合物品",   .label = "Label10", .boxRect = {264, 226, 100, 18}},
          {.offset = 604,  .width = 256,  .kind = Text,  .box = "Edit11", .caption = "药品作用",   .label = "Label11", .boxRect = {264, 250, 100, 18}},
          {.offset = 860,  .width = 4,    .kind = Int32, .box = "Edit12", .caption = "最大生命值", .label = "Label12", .boxRect = {264, 274, 100, 18}},
          {.offset = 864,  .width = 4,    .kind = Int32, .box = "Edit13", .caption = "最大法术值", .label = "Label13", .boxRect = {264, 297, 100, 18}},
          {.offset = 868,  .width = 4,    .kind = Int32, .box = "Edit14", .caption = "最大体力值", .label = "Label14", .boxRect = {264, 321, 100, 18}},
          {.offset = 872,  .width = 4,    .kind = Int32, .box = "Edit15", .caption = "最小物攻",   .label = "Label15", .boxRect = {264, 345, 100, 18}},
          {.offset = 876,  .width = 4,    .kind = Int32, .box = "Edit16", .caption = "最大物攻",   .label = "Label16", .boxRect = {264, 369, 100, 18}},
          {.offset = 880,  .width = 4,    .kind = Int32, .box = "Edit17", .caption = "最小魔攻",   .label = "Label17", .boxRect = {264, 393, 100, 18}},
          {.offset = 884,  .width = 4,    .kind = Int32, .box = "Edit18", .caption = "最大魔攻",   .label = "Label18", .boxRect = {264, 417, 100, 18}},
          {.offset = 888,  .width = 4,    .kind = Int32, .box = "Edit19", .caption = "物防",       .label = "Label19", .boxRect = {264, 440, 100, 18}},
          {.offset = 892,  .width = 4,    .kind = Int32, .box = "Edit20", .caption = "魔防",       .label = "Label20", .boxRect = {264, 464, 100, 18}},
          {.offset = 896,  .width = 4,    .kind = Int32, .box = "Edit21", .caption = "伤害加成",   .label = "Label21", .boxRect = {264, 488, 100, 18}},
          {.offset = 900,  .width = 64,   .kind = Text,  .box = "Edit22", .caption = "孔",         .label = "Label22", .boxRect = {264, 512, 100, 18}},
          {.offset = 964,  .width = 4,    .kind = Int32, .box = "Edit23", .caption = "攻击速度",   .label = "Label23", .boxRect = {440, 12, 100, 18}, .labelGap = 8},
          {.offset = 968,  .width = 4,    .kind = Int32, .box = "Edit24", .caption = "移动速度",   .label = "Label24", .boxRect = {440, 35, 100, 18}, .labelGap = 8},
          {.offset = 972,  .width = 4,    .kind = Int32, .box = "Edit25", .caption = "命中率",     .label = "Label25", .boxRect = {440, 59, 100, 18}, .labelGap = 8},
          {.offset = 976,  .width = 4,    .kind = Int32, .box = "Edit26", .caption = "躲避率",     .label = "Label26", .boxRect = {440, 83, 100, 18}, .labelGap = 8},
          {.offset = 980,  .width = 4,    .kind = Int32, .box = "Edit27", .caption = "改造",       .label = "Label27", .boxRect = {440, 107, 100, 18}, .labelGap = 8},
          {.offset = 984,  .width = 4,    .kind = Int32, .box = "Edit28", .caption = "合成等级",   .label = "Label28", .boxRect = {440, 131, 100, 18}, .labelGap = 8},
          {.offset = 988,  .width = 4,    .kind = Int32, .box = "Edit29", .caption = "打造",       .label = "Label29", .boxRect = {440, 154, 100, 18}, .labelGap = 8},
          {.offset = 992,  .width = 32,   .kind = Text,  .box = "Edit30", .caption = "需要技能",   .label = "Label30", .boxRect = {440, 178, 100, 18}, .labelGap = 8},
          {.offset = 1024, .width = 1024, .kind = Text,  .box = "Edit31", .caption = "需要原料",   .label = "Label31", .boxRect = {440, 202, 100, 18}, .labelGap = 8},
          {.offset = 2048, .width = 4,    .kind = Int32, .box = "Edit32", .caption = "装备位置",   .label = "Label32", .boxRect = {440, 226, 100, 18}, .labelGap = 8},
          {.offset = 2052, .width = 4,    .kind = Int32, .box = "Edit33", .caption = "耐久度",     .label = "Label33", .boxRect = {440, 250, 100, 18}, .labelGap = 8},
          {.offset = 2056, .width = 4,    .kind = Int32, .box = "Edit34", .caption = "价格",       .label = "Label34", .boxRect = {440, 273, 100, 18}, .labelGap = 8},
          {.offset = 2060, .width = 4,    .kind = Int32, .box = "Edit35", .caption = "爆蓝装几率", .label = "Label35", .boxRect = {440, 297, 100, 18}, .labelGap = 8},
          {.offset = 2064, .width = 4,    .kind = Int32, .box = "Edit36", .caption = "爆金装几率", .label = "Label36", .boxRect = {440, 321, 100, 18}, .labelGap = 8},
          {.offset = 2068, .width = 4,    .kind = Int32, .box = "Edit37", .caption = "颜色",       .label = "Label37", .boxRect = {440, 345, 100, 18}, .labelGap = 8},
          {.offset = 2072, .width = 4,    .kind = Int32, .box = "Edit38", .caption = "格子宽",     .label = "Label38", .boxRect = {440, 369, 100, 18}, .labelGap = 8},
          {.offset = 2076, .width = 4,    .kind = Int32, .box = "Edit39", .caption = "格子高",     .label = "Label39", .boxRect = {440, 392, 100, 18}, .labelGap = 8},
          {.offset = 2080, .width = 4,    .kind = Int32, .box = "Edit40", .caption = "金子",       .label = "Label40", .boxRect = {440, 416, 100, 18}, .labelGap = 8},
          {.offset = 2084, .width = 4,    .kind = Int32, .box = "Edit41", .caption = "合成单价",   .label = "Label41", .boxRect = {440, 440, 100, 18}, .labelGap = 8},
          {.offset = 2088, .width = 4,    .kind = Int32, .box = "Edit42", .caption = "重击",       .label = "Label42", .boxRect = {440, 464, 100, 18}, .labelGap = 8},
          {.offset = 2092, .width = 4,    .kind = Int32, .box = "Edit43", .caption = "神圣概率",   .label = "Label43", .boxRect = {440, 488, 100, 18}, .labelGap = 8},
          {.offset = 2096, .width = 256,  .kind = Text,  .box = "Edit44", .caption = "神圣标识",   .label = "Label44", .boxRect = {440, 512, 100, 18}, .labelGap = 8},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 730, .clientHeight = 539, .listHeight = 505,
                 .helpMemo = "Memo1", .helpMemoRect = {552, 12, 169, 413},
                 .panelRect = {552, 432, 169, 97}},
  };
  // clang-format on
}

}  // namespace tbl
