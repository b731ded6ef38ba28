// HonorBase.tbl: the experience each honour level requires.
#include "table_layouts.h"

namespace tbl {

// Describes an 8-byte record of two 32-bit integers, a level and its experience, with the second
// one, at offset 4, shown in the list. Unlike the 64-bit experience in ExperienceBase.tbl, this
// value can't exceed 2,147,483,647. The window sizes are given here in full instead of coming from
// kSmallWindow.
TableLayout honorBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "HonorBase.tbl",
      .unit = "UnitHonor",
      .recordSize = 8,
      .editBoxes = 2,
      .rows = {
          {.offset = 0, .width = 4, .kind = Int32, .box = "Edit1", .caption = "等级",     .label = "Label1", .boxRect = {248, 12, 129, 18}},
          {.offset = 4, .width = 4, .kind = Int32, .box = "Edit2", .caption = "所需经验", .label = "Label2", .boxRect = {248, 43, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "等级",
      .listColumn = "所需经验",
      .window = {.clientWidth = 561, .clientHeight = 237, .listHeight = 201,
                 .helpMemo = "Memo2", .helpMemoRect = {385, 8, 169, 217},
                 .panelRect = {194, 128, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
