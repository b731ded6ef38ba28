// ObjectUp.tbl: pairs of two integers.
#include "table_layouts.h"

namespace tbl {

// Describes an 8-byte record of two 32-bit integers. The second field is captioned as a name but
// is stored as Int32, so the list, which takes its value from offset 4, shows a number. The window
// measurements equal those of the HonorBase.tbl layout.
TableLayout objectUpLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "ObjectUp.tbl",
      .unit = "UnitObjectUp",
      .recordSize = 8,
      .editBoxes = 2,
      .rows = {
          {.offset = 0, .width = 4, .kind = Int32, .box = "Edit1", .caption = "编号", .label = "Label1", .boxRect = {240, 12, 129, 18}},
          {.offset = 4, .width = 4, .kind = Int32, .box = "Edit2", .caption = "名称", .label = "Label2", .boxRect = {240, 43, 129, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 561, .clientHeight = 237, .listHeight = 201,
                 .helpMemo = "Memo2", .helpMemoRect = {385, 8, 169, 217},
                 .panelRect = {194, 128, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
