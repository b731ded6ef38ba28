/*
 * Builds the three packed field rows of a 40-byte title record, taking only the box rectangles
 * from the caller.
 */
#include "title_rows.h"

namespace tbl {

// Rectangles go to Edit1, Edit2 and Edit3 in that order.
std::vector<FieldRow> titleRows(const std::array<Rect, 3>& boxes) {
  using enum FieldKind;
  // clang-format off
  return {
      {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号",     .label = "Label1", .boxRect = boxes[0]},
      {.offset = 4,  .width = 32, .kind = Text,  .box = "Edit2", .caption = "名称",     .label = "Label2", .boxRect = boxes[1]},
      {.offset = 36, .width = 4,  .kind = Int32, .box = "Edit3", .caption = "所需荣誉", .label = "Label3", .boxRect = boxes[2]},
  };
  // clang-format on
}

}  // namespace tbl
