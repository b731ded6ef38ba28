// SetObjectBase.tbl: item sets: a name, five set entries (stored 5 down to 1) and a marker.
#include "table_layouts.h"

namespace tbl {

// Describes a 232-byte record whose set entries run backwards: entry 5 comes first at offset 36
// and entry 1 last at 196. Entry 5 is also the only one of 64 bytes, the others having 32, so
// entry 4 starts at 36 + 64 = 100 and the offsets then rise by 32. Box numbers follow storage
// order, which makes Edit3 entry 5 and Edit7 entry 1. The text boxes are 180 pixels wide and end
// at x 428, close to the memo at 435, while the two integer boxes keep 100.
TableLayout setObjectBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "SetObjectBase.tbl",
      .unit = "UnitSetObject",
      .recordSize = 232,
      .editBoxes = 8,
      // Rows spaced evenly from y 12 to y 178.
      .rows = {
          {.offset = 0,   .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号",     .label = "Label1", .boxRect = {248, 12, 100, 18}},
          {.offset = 4,   .width = 32, .kind = Text,  .box = "Edit2", .caption = "名称",     .label = "Label2", .boxRect = {248, 36, 180, 18}},
          {.offset = 36,  .width = 64, .kind = Text,  .box = "Edit3", .caption = "套装5",    .label = "Label3", .boxRect = {248, 59, 180, 18}},
          {.offset = 100, .width = 32, .kind = Text,  .box = "Edit4", .caption = "套装4",    .label = "Label4", .boxRect = {248, 83, 180, 18}},
          {.offset = 132, .width = 32, .kind = Text,  .box = "Edit5", .caption = "套装3",    .label = "Label5", .boxRect = {248, 107, 180, 18}},
          {.offset = 164, .width = 32, .kind = Text,  .box = "Edit6", .caption = "套装2",    .label = "Label6", .boxRect = {248, 131, 180, 18}},
          {.offset = 196, .width = 32, .kind = Text,  .box = "Edit7", .caption = "套装1",    .label = "Label7", .boxRect = {248, 154, 180, 18}},
          {.offset = 228, .width = 4,  .kind = Int32, .box = "Edit8", .caption = "属性标识", .label = "Label8", .boxRect = {248, 178, 100, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 611, .clientHeight = 317, .listHeight = 289,
                 .helpMemo = "Memo1", .helpMemoRect = {435, 12, 169, 293},
                 .panelRect = {234, 208, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
