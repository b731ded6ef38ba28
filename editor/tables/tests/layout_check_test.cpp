// checkLayout on a small sound layout and on broken copies of it.
#include "layout_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace tbl {
namespace {

using enum FieldKind;

// 40 bytes: key, name, an unshown integer, a 64-bit value, a memo text.
TableLayout soundLayout() {
  // clang-format off
  return TableLayout{
      .fileName = "Sample.tbl",
      .windowClass = "TSample",
      .unit = "UnitSample",
      .recordSize = 40,
      .editBoxes = 4,
      .rows = {
          {.offset = 0,  .width = 4,  .kind = Int32, .box = "Edit1", .caption = "编号", .label = "Label1", .boxRect = {200, 12, 100, 18}},
          {.offset = 4,  .width = 8,  .kind = Text,  .box = "Edit2", .caption = "名称", .label = "Label2", .boxRect = {200, 36, 100, 18}},
          {.offset = 12, .width = 4,  .kind = Int32, .fixed = "-1"},
          {.offset = 16, .width = 8,  .kind = Int64, .box = "Edit3", .caption = "经验", .label = "Label3", .parseDefault = -1, .boxRect = {200, 60, 100, 18}},
          {.offset = 24, .width = 16, .kind = Text,  .box = "Memo1", .caption = "说明", .label = "Label4", .multiLine = true, .boxRect = {200, 84, 100, 65}},
      },
      .listFieldOffset = 4,
      .keyColumn = "编号",
      .listColumn = "名称",
      .window = {.clientWidth = 500, .clientHeight = 300, .listHeight = 250,
                 .helpMemo = "Memo2", .helpMemoRect = {310, 8, 169, 200},
                 .panelRect = {200, 200, 185, 97}},
  };
  // clang-format on
}

// The baseline for the broken cases below: they start from this same layout, so a fault reported
// here would also turn up among theirs and could hide which change caused it.
TEST(CheckLayout, FindsNoFaultInASoundLayout) {
  // Comparing with an empty list, not just testing for emptiness, makes a failure print the faults
  // found.
  EXPECT_EQ(checkLayout(soundLayout()), std::vector<std::string>{});
}

// One deliberate change to the sound layout and the text it must bring out. A change may cause
// further faults as well; the test only asks that the expected one is among them.
struct BrokenCase {
  const char* name;
  // Edits in place the copy it is handed, which belongs to that case alone, so it need not undo
  // anything.
  std::function<void(TableLayout&)> breakIt;
  const char* fault;  // part of the line expected
};

// The numbers in the expected texts follow from soundLayout. The name row starts at 4, so width 6
// ends it at 10 and leaves 2 bytes before the row at 12, while width 10 ends it at 14 and overlaps
// that row. In the window, a panel at y 210 and 97 high ends at 307, past the client height of
// 300; Memo1 at y 84 and 120 high ends at 204, past the panel's top at 200. Changing a number in
// soundLayout means working these out again.
const BrokenCase kBroken[] = {
    {"gap", [](TableLayout& l) { l.rows[1].width = 6; }, "gap of 2 bytes before the row at 12"},
    {"overlap", [](TableLayout& l) { l.rows[1].width = 10; },
     "row at 12 overlaps the previous row, which ends at 14"},
    {"short cover", [](TableLayout& l) { l.recordSize = 48; },
     "rows end at 40 but the record is 48 bytes"},
    {"long cover", [](TableLayout& l) { l.recordSize = 36; }, "rows end at 40"},
    {"rows out of order", [](TableLayout& l) { std::swap(l.rows[3], l.rows[4]); },
     "overlaps the previous row"},
    {"no rows", [](TableLayout& l) { l.rows.clear(); }, "no rows"},
    {"duplicate box name", [](TableLayout& l) { l.rows[3].box = "Edit1"; },
     "box name Edit1 used twice"},
    {"wrong box count", [](TableLayout& l) { l.editBoxes = 5; },
     "4 rows with a box, 5 edit boxes expected"},
    {"edits out of order", [](TableLayout& l) { std::swap(l.rows[1].box, l.rows[3].box); },
     "Edit3 where Edit2 comes next"},
    {"box name form", [](TableLayout& l) { l.rows[1].box = "Box2"; },
     "box name \"Box2\" is neither EditN nor MemoN"},
    {"box number zero-padded", [](TableLayout& l) { l.rows[1].box = "Edit02"; },
     "is neither EditN nor MemoN"},
    {"duplicate label", [](TableLayout& l) { l.rows[3].label = "Label1"; },
     "label name Label1 used twice"},
    {"missing label", [](TableLayout& l) { l.rows[3].label = ""; }, "is not LabelN"},
    {"missing caption", [](TableLayout& l) { l.rows[1].caption = ""; }, "Edit2: no caption"},
    {"int32 width", [](TableLayout& l) { l.rows[3].kind = Int32; }, "width 8 for a 4-byte integer"},
    {"int64 width", [](TableLayout& l) { l.rows[0].kind = Int64; }, "width 4 for a 8-byte integer"},
    {"text too narrow",
     [](TableLayout& l) {
       // Width 1 alone would also leave a gap. The hidden filler row takes bytes 5 to 11, so the
       // rows still meet at 12, and it goes in at index 2 because rows must stand in offset order.
       l.rows[1].width = 1;
       l.rows.insert(l.rows.begin() + 2, FieldRow{.offset = 5, .width = 7, .kind = Text});
     },
     "text of width 1 holds nothing"},
    {"key not an int32", [](TableLayout& l) { l.rows[0].kind = Text; }, "the key at offset 0"},
    // An integer is not enough: keys are 32 bits wherever they are read.
    {"key an int64",
     [](TableLayout& l) {
       // The key grows to bytes 0 to 7 and the name shrinks to bytes 8 to 11, so the rows still
       // cover the record without gap or overlap and the integer's width suits its kind. The list
       // field offset stays at 4, where no row starts now, so the key's fault need not be the only
       // one.
       l.rows[0].kind = Int64;
       l.rows[0].width = 8;
       l.rows[1].offset = 8;
       l.rows[1].width = 4;
     },
     "the key at offset 0 must be an int32 with a box"},
    {"key not shown", [](TableLayout& l) { l.rows[0].box = ""; }, "the key at offset 0"},
    {"list field missing", [](TableLayout& l) { l.listFieldOffset = 6; },
     "no row starts at the list field offset 6"},
    {"list field not shown", [](TableLayout& l) { l.listFieldOffset = 12; },
     "the list field at 12 must be a shown row"},
    {"list field is the key", [](TableLayout& l) { l.listFieldOffset = 0; },
     "the list field at 0 must be a shown row other than the key"},
    {"list caption missing", [](TableLayout& l) { l.listColumn = ""; }, "list column captions"},
    {"fixed value on a shown row", [](TableLayout& l) { l.rows[1].fixed = "x"; },
     "Edit2: a shown row cannot carry a fixed value"},
    {"fixed text too long",
     [](TableLayout& l) { l.rows[2] = {.offset = 12, .width = 4, .kind = Text, .fixed = "abcd"}; },
     "fixed text of 4 bytes does not fit 4 bytes"},
    // Fixed values are stored as a box's text: one the field would take
    // for its default, or a text with no code page 936 form, would have
    // been stored as something else (or refused at every Add).
    {"fixed integer not a number", [](TableLayout& l) { l.rows[2].fixed = "abc"; },
     "row at 12: fixed value \"abc\" is not an int32"},
    {"fixed integer out of range", [](TableLayout& l) { l.rows[2].fixed = "4294967296"; },
     "fixed value \"4294967296\" is not an int32"},
    {"fixed text not code page 936",
     [](TableLayout& l) {
       // The character takes 4 bytes in UTF-8, but the fault expected is about the character
       // itself, not about its length.
       l.rows[2] = {.offset = 12, .width = 4, .kind = Text, .fixed = "\U0001F600"};
     },
     "row at 12: fixed text has a character code page 936 cannot hold"},
    // 中文 is 6 bytes of UTF-8 but 4 of code page 936, which the field stores.
    {"fixed text measured in code page 936",
     [](TableLayout& l) { l.rows[2] = {.offset = 12, .width = 4, .kind = Text, .fixed = "中文"}; },
     "fixed text of 4 bytes does not fit 4 bytes"},
    {"int32 default out of range", [](TableLayout& l) { l.rows[0].parseDefault = 99999999999; },
     "row at 0: default 99999999999 does not fit an int32"},
    {"hidden row with a label", [](TableLayout& l) { l.rows[2].label = "Label9"; },
     "row at 12 has no box but a label"},
    {"multi-line integer", [](TableLayout& l) { l.rows[0].multiLine = true; },
     "only a text can be multi-line"},
    {"memo not multi-line", [](TableLayout& l) { l.rows[4].multiLine = false; },
     "Memo1: a memo edits a multi-line text"},
    {"multi-line edit", [](TableLayout& l) { l.rows[1].multiLine = true; },
     "Edit2: a multi-line field needs a memo"},
    {"default on a text", [](TableLayout& l) { l.rows[1].parseDefault = 5; },
     "a text has no parse default"},
    {"no client size", [](TableLayout& l) { l.window.clientWidth = 0; }, "client size 0x300"},
    {"list too tall", [](TableLayout& l) { l.window.listHeight = 290; }, "list height 290"},
    {"help memo name", [](TableLayout& l) { l.window.helpMemo = "Memo3"; },
     "help memo name \"Memo3\" is neither Memo1 nor Memo2"},
    {"help memo clashes with a box", [](TableLayout& l) { l.window.helpMemo = "Memo1"; },
     "help memo name Memo1 is also a box"},
    {"help memo width", [](TableLayout& l) { l.window.helpMemoRect.width = 170; },
     "help memo 170x200 at (310, 8) must be 169 wide"},
    {"help memo outside", [](TableLayout& l) { l.window.helpMemoRect.height = 300; },
     "help memo 169x300"},
    {"panel width", [](TableLayout& l) { l.window.panelRect.width = 170; }, "button panel"},
    {"panel height", [](TableLayout& l) { l.window.panelRect.height = 96; }, "button panel"},
    {"panel outside", [](TableLayout& l) { l.window.panelRect.y = 210; }, "button panel"},
    {"box outside the client area", [](TableLayout& l) { l.rows[1].boxRect.y = 290; },
     "Edit2: box 100x18 at (200, 290) is not inside the 500x300 client area"},
    {"box without size", [](TableLayout& l) { l.rows[1].boxRect.width = 0; }, "is not inside"},
    {"single-line box height", [](TableLayout& l) { l.rows[1].boxRect.height = 20; },
     "Edit2: a single-line box is 20 high, not 18"},
    {"boxes overlap", [](TableLayout& l) { l.rows[3].boxRect.y = 40; }, "Edit2 overlaps Edit3"},
    {"box over the list", [](TableLayout& l) { l.rows[1].boxRect.x = 100; },
     "Edit2: box 100x18 at (100, 36) overlaps the list"},
    {"box over the help memo", [](TableLayout& l) { l.rows[1].boxRect.x = 300; },
     "overlaps the help memo"},
    {"box over the panel", [](TableLayout& l) { l.rows[4].boxRect.height = 120; },
     "Memo1: box 100x120 at (200, 84) overlaps the panel"},
    {"negative label gap", [](TableLayout& l) { l.rows[1].labelGap = -1; }, "negative label gap"},
};

// Runs the whole table of cases. Besides looking for the expected fault, it holds all reported
// lines to one form: the table's file name first, and no line break inside.
TEST(CheckLayout, ReportsEachFaultOnALineOfItsOwn) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that one case's change cannot leak into the next.
    TableLayout layout = soundLayout();
    c.breakIt(layout);
    const std::vector<std::string> faults = checkLayout(layout);
    bool found = false;
    // The loop does not stop at the first match, because the form of the remaining lines is
    // checked too.
    for (const std::string& line : faults) {
      EXPECT_TRUE(line.starts_with("Sample.tbl: ")) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      found = found || line.find(c.fault) != std::string::npos;
    }
    // Prints the whole list on failure, since a reworded fault and a missing one look the same
    // from the flag alone.
    EXPECT_TRUE(found) << "expected \"" << c.fault << "\" among:\n"
                       << testing::PrintToString(faults);
  }
}

// Values at the edge of what a field takes are sound.
TEST(CheckLayout, TakesFixedValuesAndDefaultsTheFieldHolds) {
  TableLayout layout = soundLayout();
  // The lowest int32, two hexadecimal spellings and a leading blank. $FFFFFFFF is taken although,
  // read as an unsigned number, it lies above 2147483647; the broken case 4294967296 is one more
  // than that and needs a 33rd bit.
  for (const char* fixed : {"-2147483648", "$FFFFFFFF", " 12", "0x7fffffff"}) {
    layout.rows[2].fixed = fixed;
    EXPECT_EQ(checkLayout(layout), std::vector<std::string>{}) << fixed;
  }
  // Row 0 is an int32 and row 3 an int64, so each gets the lowest value of its own width, and the
  // single check after them covers both.
  layout.rows[0].parseDefault = -2147483648LL;
  layout.rows[3].parseDefault = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(checkLayout(layout), std::vector<std::string>{});
  // 中 is 2 bytes in code page 936 and fits the 4-byte field, whereas 中文 fills all 4 and is refused
  // above: a fixed text must be shorter than its field. The assignment replaces the whole row, so
  // its integer kind goes too.
  layout.rows[2] = {.offset = 12, .width = 4, .kind = Text, .fixed = "中"};
  EXPECT_EQ(checkLayout(layout), std::vector<std::string>{});
}

// Boxes piled on each other give one line per pair; a few are enough.
TEST(CheckLayout, NamesAtMostAHundredFaults) {
  // The 500 added boxes share one rectangle, which makes 500 * 499 / 2 = 124750 overlapping pairs,
  // far more than the hundred lines allowed.
  TableLayout layout = soundLayout();
  // Record size and box count grow with the added rows, to 2040 bytes and 504 boxes; otherwise the
  // cover and count faults would mix with the overlaps.
  layout.recordSize = 40 + 4 * 500;
  layout.editBoxes = 4 + 500;
  // Owns the names and must outlive the check. Adding at the end of a deque leaves the strings
  // already there in place, so a row that merely refers to its name stays valid; a growing vector
  // would move them.
  std::deque<std::string> names;
  for (int i = 0; i < 500; ++i) {
    // Numbering goes on where soundLayout stops, at Edit4 and Label5, since box and label names
    // must be unique and edits must come in order.
    const std::string& box = names.emplace_back("Edit" + std::to_string(i + 4));
    const std::string& label = names.emplace_back("Label" + std::to_string(i + 5));
    // Offsets run from 40 to 2036 without a gap, the last row ending at 2040. The shared rectangle
    // covers y 160 to 178, between Memo1's end at 149 and the panel at 200, so the added boxes
    // collide only with one another.
    layout.rows.push_back({.offset = 40 + 4 * i,
                           .width = 4,
                           .kind = Int32,
                           .box = box,
                           .caption = "x",
                           .label = label,
                           .boxRect = {200, 160, 50, 18}});
  }
  const std::vector<std::string> faults = checkLayout(layout);
  EXPECT_EQ(faults.size(), 100u);
  // An overlap in first place shows that the added rows brought no earlier fault of another sort.
  EXPECT_NE(faults.front().find("overlaps"), std::string::npos) << faults.front();
}

// The hidden row at offset 12 is left out and the others keep their record order.
TEST(TableLayout, EditedRowsSkipRowsWithoutABox) {
  const TableLayout layout = soundLayout();
  std::vector<std::string_view> boxes;
  for (const FieldRow* row : layout.editedRows()) boxes.push_back(row->box);
  EXPECT_EQ(boxes, (std::vector<std::string_view>{"Edit1", "Edit2", "Edit3", "Memo1"}));
}

// An offset inside a row does not count as a match, and an offset outside the record gives null
// instead of failing.
TEST(TableLayout, RowAtFindsOnlyARowThatStartsThere) {
  const TableLayout layout = soundLayout();
  // Stops the test here on null, because the next line dereferences the result.
  ASSERT_NE(layout.rowAt(12), nullptr);
  EXPECT_EQ(layout.rowAt(12)->fixed, "-1");
  // 13 lies inside the row at 12, 40 is the first byte past the record, and -4 lies before it.
  EXPECT_EQ(layout.rowAt(13), nullptr);
  EXPECT_EQ(layout.rowAt(40), nullptr);
  EXPECT_EQ(layout.rowAt(-4), nullptr);
}

// Unlike rowAt, listField has no null result: it throws std::logic_error when no row starts at the
// list offset.
TEST(TableLayout, ListFieldIsTheRowAtTheListOffset) {
  TableLayout layout = soundLayout();
  EXPECT_EQ(layout.listField().box, "Edit2");
  // 6 falls inside the name row, which covers bytes 4 to 11, so no row starts there.
  layout.listFieldOffset = 6;
  EXPECT_THROW(layout.listField(), std::logic_error);
}

}  // namespace
}  // namespace tbl
