// ZhuanExperienceBase.tbl: experience needed per level, a 64-bit value.
#include "table_layouts.h"

namespace tbl {

// The 64-bit value starts at offset 4, directly behind the level, so the record is 4 + 8 = 12
// bytes with no alignment padding; a plain struct that aligns 64-bit integers to 8 bytes would
// take 16 and not match. There is no name field, so the list uses the experience at offset 4, and
// the level is the key. The help memo is Memo2 in this window.
TableLayout zhuanExperienceBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "ZhuanExperienceBase.tbl",
      .unit = "UnitZhuanExper",
      .recordSize = 12,
      .editBoxes = 2,
      .rows = {
          {.offset = 0, .width = 4, .kind = Int32, .box = "Edit1", .caption = "等级",     .label = "Label1", .boxRect = {248, 28, 129, 18}},
          {.offset = 4, .width = 8, .kind = Int64, .box = "Edit2", .caption = "所需经验", .label = "Label2", .boxRect = {248, 67, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "等级",
      .listColumn = "所需经验",
      .window = {.clientWidth = 561, .clientHeight = 292, .listHeight = 257,
                 .helpMemo = "Memo2", .helpMemoRect = {385, 8, 169, 273},
                 .panelRect = {194, 184, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
