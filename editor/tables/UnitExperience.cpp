// ExperienceBase.tbl: experience needed per level, a 64-bit value, plus one more number.
#include "small_window.h"
#include "table_layouts.h"

namespace tbl {

TableLayout experienceBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "ExperienceBase.tbl",
      .unit = "UnitExperience",
      .recordSize = 16,
      .editBoxes = 3,
      .rows = {
          {.offset = 0,  .width = 4, .kind = Int32, .box = "Edit1", .caption = "等级",     .label = "Label1", .boxRect = {248, 12, 129, 18}},
          {.offset = 4,  .width = 8, .kind = Int64, .box = "Edit2", .caption = "所需经验", .label = "Label2", .boxRect = {248, 43, 129, 18}},
          {.offset = 12, .width = 4, .kind = Int32, .box = "Edit3", .caption = "未知",     .label = "Label3", .boxRect = {248, 75, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "等级",
      .listColumn = "所需经验",
      .window = kSmallWindow,
  };
  // clang-format on
}

}  // namespace tbl
