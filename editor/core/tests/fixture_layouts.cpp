/*
 * Builds the two fixed table layouts that tests share. Each is a function-local static, made on
 * the first call and returned by const reference, so a test that wants a variant copies it and
 * changes the copy. Rows run in offset order without gaps, and their widths add up to recordSize.
 */
#include "fixture_layouts.h"

namespace tbl::test {

const TableLayout& pairLayout() {
  using enum FieldKind;
  static const TableLayout layout{
      .fileName = "Pair.tbl",
      .recordSize = 8,
      .editBoxes = 2,
      .rows =
          {
              {.offset = 0, .width = 4, .kind = Int32, .box = "Edit1", .caption = "编号"},
              {.offset = 4, .width = 4, .kind = Int32, .box = "Edit2", .caption = "数值"},
          },
      .listFieldOffset = 4,
  };
  return layout;
}

// Each row has either a box or a fixed value, and editBoxes counts the rows with a box, 7 of 9.
// The last row ends the record: 5208 + 4 = 5212.
const TableLayout& wideLayout() {
  using enum FieldKind;
  // clang-format off
  static const TableLayout layout{
      .fileName = "Wide.tbl",
      .recordSize = 5212,
      .editBoxes = 7,
      .rows = {
          {.offset = 0,    .width = 4,    .kind = Int32, .box = "Edit1", .caption = "编号"},
          {.offset = 4,    .width = 64,   .kind = Text,  .box = "Edit2", .caption = "名称"},
          {.offset = 68,   .width = 4,    .kind = Int32, .box = "Edit3", .caption = "下限", .parseDefault = -1},
          {.offset = 72,   .width = 4,    .kind = Int32, .fixed = "-1"},
          {.offset = 76,   .width = 8,    .kind = Int64, .box = "Edit4", .caption = "经验"},
          {.offset = 84,   .width = 4096, .kind = Text,  .box = "Edit5", .caption = "说明"},
          {.offset = 4180, .width = 4,    .kind = Int32, .box = "Edit6", .caption = "价格"},
          {.offset = 4184, .width = 1024, .kind = Text,  .fixed = "0"},
          {.offset = 5208, .width = 4,    .kind = Int32, .box = "Edit7", .caption = "数量"},
      },
      .listFieldOffset = 4,
  };
  // clang-format on
  return layout;
}

}  // namespace tbl::test
