#include "record_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fixture_layouts.h"
#include "record_list.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

// Builds a record from box texts given by box name; other boxes empty.
Bytes build(const TableLayout& layout,
            const std::vector<std::pair<std::string, std::string>>& boxes) {
  auto rows = layout.editedRows();
  std::vector<std::string> texts(rows.size());
  for (const auto& box : boxes) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const FieldRow* r) { return r->box == box.first; });
    if (it == rows.end()) throw std::runtime_error("no box " + box.first);
    texts[static_cast<std::size_t>(it - rows.begin())] = box.second;
  }
  Bytes record(static_cast<std::size_t>(layout.recordSize), 0);
  if (auto r = textsToRecord(layout, texts, record)) throw std::runtime_error("refused: " + r->box);
  return record;
}

std::string textOf(const TableLayout& layout, const Bytes& record, std::string_view box) {
  auto rows = layout.editedRows();
  auto texts = recordToTexts(layout, record);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->box == box) return texts[i];
  }
  throw std::runtime_error("no box");
}

// What the list's second column shows for a record.
std::string listText(const TableLayout& layout, const Bytes& record) {
  RecordList list(layout);
  list.append(record);
  return list.text(0);
}

// What a Wide.tbl record holds when every box is empty: -1 from Edit3's
// empty box and from the fixed field at 72, the fixed text "0" at 4184.
test::Record blankWide() {
  return test::Record(5212).i32(68, -1).i32(72, -1).raw(4184, "0");
}

TEST(RecordCodec, FixedValuesAndEmptyBoxesAreStored) {
  const TableLayout& wide = test::wideLayout();
  EXPECT_EQ(build(wide, {}), blankWide().bytes);
  const Bytes record = build(wide, {{"Edit1", "1"}, {"Edit7", "5"}});
  EXPECT_EQ(record, blankWide().i32(0, 1).i32(5208, 5).bytes);
  EXPECT_EQ(recordToTexts(wide, record),
            (std::vector<std::string>{"1", "", "-1", "0", "", "0", "5"}));
}

TEST(RecordCodec, SixtyFourBitIntegers) {
  const TableLayout& wide = test::wideLayout();
  Bytes record = build(wide, {{"Edit4", "3000000000"}});
  EXPECT_EQ(record, blankWide().raw(76, std::string_view("\x00\x5E\xD0\xB2\0\0\0\0", 8)).bytes);
  EXPECT_EQ(textOf(wide, record, "Edit4"), "3000000000");
  TableLayout listed = wide;  // the same records, the list showing the 64-bit field
  listed.listFieldOffset = 76;
  EXPECT_EQ(listText(listed, record), "3000000000");

  record = build(wide, {{"Edit4", "-1"}});
  EXPECT_EQ(record, blankWide().raw(76, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF").bytes);
  EXPECT_EQ(textOf(wide, record, "Edit4"), "-1");
  EXPECT_EQ(listText(listed, record), "-1");
}

TEST(RecordCodec, TextsFillTheirWidthMinusOne) {
  const TableLayout& wide = test::wideLayout();
  Bytes record = build(wide, {{"Edit5", std::string(4095, 'm')}, {"Edit6", "5"}});
  EXPECT_EQ(record, blankWide().raw(84, std::string(4095, 'm')).i32(4180, 5).bytes);
  EXPECT_EQ(textOf(wide, record, "Edit5"), std::string(4095, 'm'));

  // A field whose bytes are all non-zero reads as all of them, and cannot go back as it is.
  Bytes full(static_cast<std::size_t>(wide.recordSize), 0);
  std::memset(full.data() + 4, 'a', 64);
  std::string name = textOf(wide, full, "Edit2");
  EXPECT_EQ(name, std::string(64, 'a'));
  auto refused = checkText(*wide.rowAt(4), name);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->why, TextRefusal::Why::TooLong);
  EXPECT_EQ(refused->bytes, 64u);
  EXPECT_EQ(refused->limit, 63u);
}

TEST(RecordCodec, UntouchedTextsKeepTheirBytesAndZeroWhatFollowed) {
  const TableLayout& wide = test::wideLayout();
  // A name with bytes that are not valid code page 936, then garbage after
  // its zero; the fixed fields hold nothing yet.
  const char name[] = "\xD6\xD0\x81\x20\xFF\x80\xAA\xA1\x00\x77\x77";
  const Bytes record = test::Record(5212)
                           .i32(0, 42)
                           .raw(4, std::string_view(name, 11))
                           .i32(68, 9)
                           .raw(84, "\xC4\xFA\xBA\xC3")  // 您好
                           .i32(4180, -1)
                           .bytes;

  auto texts = recordToTexts(wide, record);
  Bytes rebuilt(record.size(), 0);
  ASSERT_FALSE(textsToRecord(wide, texts, rebuilt));
  // The name's bytes up to its zero, the other boxes' values, the fixed
  // values written as Add writes them.
  const Bytes expected = test::Record(5212)
                             .i32(0, 42)
                             .raw(4, std::string_view(name, 8))
                             .i32(68, 9)
                             .i32(72, -1)
                             .raw(84, "\xC4\xFA\xBA\xC3")
                             .i32(4180, -1)
                             .raw(4184, "0")
                             .bytes;
  EXPECT_EQ(rebuilt, expected);
  EXPECT_EQ(texts[4], "您好");
  EXPECT_EQ(textOf(wide, rebuilt, "Edit6"), "-1");
  EXPECT_EQ(listText(wide, rebuilt), texts[1]);
}

// A name filling all 64 bytes with no zero (written by another tool) goes
// back as its 64 bytes while its box is unchanged; a typed text must leave
// room for the zero.
TEST(RecordCodec, AnUntouchedTextThatFillsItsFieldIsWrittenBackWhole) {
  const TableLayout& wide = test::wideLayout();
  Bytes shown(static_cast<std::size_t>(wide.recordSize), 0);
  std::fill(shown.begin() + 4, shown.begin() + 4 + 64, 'n');
  shown[0] = 7;
  auto texts = recordToTexts(wide, shown);
  ASSERT_EQ(texts[1], std::string(64, 'n'));

  struct Case {
    const char* name;
    std::string box1;  // the key box
    std::string box2;  // the name box
    bool withShown;
    bool refused;
  };
  const Case cases[] = {
      {"untouched", "7", texts[1], true, false},
      {"another box changed", "8", texts[1], true, false},
      {"the name typed at full width", "7", std::string(64, 'm'), true, true},
      {"nothing shown", "7", texts[1], false, true},
      {"a shorter name typed", "7", std::string(63, 'n'), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto typed = texts;
    typed[0] = c.box1;
    typed[1] = c.box2;
    Bytes rebuilt(shown.size(), 0);
    auto refusal = textsToRecord(
        wide, typed, rebuilt,
        c.withShown ? std::span<const std::uint8_t>(shown) : std::span<const std::uint8_t>());
    ASSERT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      EXPECT_EQ(refusal->box, "Edit2");
      continue;
    }
    EXPECT_EQ(recordToTexts(wide, rebuilt)[1], c.box2);
    EXPECT_EQ(recordToTexts(wide, rebuilt)[0], c.box1);
  }
}

}  // namespace
}  // namespace tbl
