// CharacterStateBase.tbl: character states with a multi-line description.
#include "table_layouts.h"

namespace tbl {

TableLayout characterStateBaseLayout() {
  using enum FieldKind;
  // clang-format off
  return TableLayout{
      .fileName = "CharacterStateBase.tbl",
      .unit = "UnitCharacter",
      .recordSize = 572,
      .editBoxes = 7,
      // Labels 5 and 6 swap places: Label6 stands by Edit5, Label5 by the memo.
      // The two integers not shown are stored as -1 by Add and Save.
      .rows = {
          {.offset = 0,   .width = 4,   .kind = Int32, .box = "Edit1", .caption = "编号",  .label = "Label1", .boxRect = {234, 12, 100, 18}},
          {.offset = 4,   .width = 32,  .kind = Text,  .box = "Edit2", .caption = "名称",  .label = "Label2", .boxRect = {234, 35, 185, 18}},
          {.offset = 36,  .width = 4,   .kind = Int32, .box = "Edit3", .caption = "未知1", .label = "Label3", .parseDefault = -1, .boxRect = {234, 59, 97, 18}},
          {.offset = 40,  .width = 4,   .kind = Int32, .box = "Edit4", .caption = "未知2", .label = "Label4", .parseDefault = -1, .boxRect = {234, 83, 97, 18}},
          {.offset = 44,  .width = 4,   .kind = Int32, .fixed = "-1"},
          {.offset = 48,  .width = 4,   .kind = Int32, .fixed = "-1"},
          {.offset = 52,  .width = 4,   .kind = Int32, .box = "Edit5", .caption = "未知3", .label = "Label6", .boxRect = {234, 106, 100, 18}},
          {.offset = 56,  .width = 512, .kind = Text,  .box = "Memo1", .caption = "说明",  .label = "Label5", .multiLine = true, .boxRect = {234, 132, 185, 129}},
          {.offset = 568, .width = 4,   .kind = Int32, .box = "Edit6", .caption = "未知4", .label = "Label7", .boxRect = {234, 268, 97, 18}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 606, .clientHeight = 406, .listHeight = 369,
                 .helpMemo = "Memo2", .helpMemoRect = {428, 8, 169, 385},
                 .panelRect = {234, 296, 185, 97}},
  };
  // clang-format on
}

}  // namespace tbl
