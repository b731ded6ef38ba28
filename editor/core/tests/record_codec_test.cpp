#include "record_codec.h"

#include <gtest/gtest.h>

#include <cstring>

#include "catalogue.h"
#include "record_list.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

const TableLayout& table(const char* name) {
  const TableLayout* layout = findTable(name);
  if (!layout) throw std::runtime_error(name);
  return *layout;
}

// Builds a record from box texts given by box name; other boxes empty.
Bytes build(const TableLayout& layout,
            const std::vector<std::pair<std::string, std::string>>& boxes) {
  auto rows = layout.editedRows();
  std::vector<std::string> texts(rows.size());
  for (const auto& [box, text] : boxes) {
    auto it =
        std::find_if(rows.begin(), rows.end(), [&](const FieldRow* r) { return r->box == box; });
    if (it == rows.end()) throw std::runtime_error("no box " + box);
    texts[static_cast<std::size_t>(it - rows.begin())] = text;
  }
  Bytes record(static_cast<std::size_t>(layout.recordSize), 0);
  if (auto r = textsToRecord(layout, texts, record)) throw std::runtime_error(r->describe());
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

Bytes slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(RecordCodec, FixedValuesAreStoredInRowOrder) {
  const TableLayout& npc = table("NpcBase.tbl");
  Bytes record = build(npc, {{"Edit1", "1"}});
  for (std::size_t at : {5260u, 6284u}) {
    EXPECT_EQ(record[at], '0');
    EXPECT_EQ(record[at + 1], 0);
  }
  EXPECT_EQ(std::count(record.begin() + 5261, record.begin() + 7296, 0), 2035 - 1);

  const TableLayout& state = table("CharacterStateBase.tbl");
  record = build(state, {});
  EXPECT_EQ(slice(record, 36, 16), Bytes(16, 0xFF));  // Edit3, Edit4 default -1; 44, 48 fixed -1
  EXPECT_EQ(slice(record, 52, 4), Bytes(4, 0));       // Edit5 defaults to 0
  EXPECT_EQ(recordToTexts(state, record).size(), 7u);
}

TEST(RecordCodec, SixtyFourBitExperience) {
  const TableLayout& exp = table("ExperienceBase.tbl");
  Bytes record = build(exp, {{"Edit1", "1"}, {"Edit2", "3000000000"}, {"Edit3", "7"}});
  EXPECT_EQ(record, (Bytes{1, 0, 0, 0, 0x00, 0x5E, 0xD0, 0xB2, 0, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(textOf(exp, record, "Edit2"), "3000000000");
  EXPECT_EQ(listText(exp, record), "3000000000");

  const TableLayout& zhuan = table("ZhuanExperienceBase.tbl");
  record = build(zhuan, {{"Edit2", "-1"}});
  EXPECT_EQ(slice(record, 4, 8), Bytes(8, 0xFF));
  EXPECT_EQ(textOf(zhuan, record, "Edit2"), "-1");
}

TEST(RecordCodec, TextsFillTheirWidthMinusOne) {
  const TableLayout& object = table("ObjectBase.tbl");
  Bytes record = build(object, {{"Edit31", std::string(1023, 'm')}, {"Edit32", "5"}});
  EXPECT_EQ(record[2047], 0);
  EXPECT_EQ(test::int32At(record, 2048), 5);
  EXPECT_EQ(textOf(object, record, "Edit31"), std::string(1023, 'm'));

  // A field whose bytes are all non-zero reads as all of them, and cannot go back as it is.
  Bytes full(static_cast<std::size_t>(object.recordSize), 0);
  std::memset(full.data() + 4, 'a', 64);
  std::string name = textOf(object, full, "Edit2");
  EXPECT_EQ(name, std::string(64, 'a'));
  auto refused = checkText(*object.rowAt(4), name);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->why, TextRefusal::Why::TooLong);
  EXPECT_EQ(refused->bytes, 64u);
  EXPECT_EQ(refused->limit, 63u);
}

TEST(RecordCodec, RefusalsSayWhichBoxAndWhy) {
  const TableLayout& object = table("ObjectBase.tbl");
  const FieldRow& name = *object.rowAt(4);
  struct Case {
    std::string text;
    TextRefusal::Why why;
    std::string says;
  };
  const Case cases[] = {
      {std::string(32, 'x') + "中文中文中文中文中文中文中文中文", TextRefusal::Why::TooLong,
       "64 bytes"},  // 32 + 32 bytes
      {"emoji \xF0\x9F\x98\x80", TextRefusal::Why::Unencodable, "U+1F600"},
      // The raw byte D6 before D0 would read back as 中: named as the byte,
      // never as the private character that stands for it.
      {"\uF7D6\uF7D0", TextRefusal::Why::Unencodable, "byte \\xD6"},
      {std::string("a\0b", 3), TextRefusal::Why::ZeroByte, "zero byte"},
  };
  for (const auto& c : cases) {
    auto r = checkText(name, c.text);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->why, c.why);
    EXPECT_EQ(r->box, "Edit2");
    EXPECT_EQ(r->describe(), "Edit2 (名称): " + r->reason());
    EXPECT_NE(r->reason().find(c.says), std::string::npos) << r->reason();
    EXPECT_EQ(r->reason().find("\uF7D6"), std::string::npos);
  }
  EXPECT_FALSE(checkText(name, std::string(63, 'x')));
  EXPECT_FALSE(checkText(*object.rowAt(0), "anything"));  // integers never refuse
}

TEST(RecordCodec, UntouchedTextsKeepTheirBytesAndZeroWhatFollowed) {
  const TableLayout& object = table("ObjectBase.tbl");
  Bytes record(static_cast<std::size_t>(object.recordSize), 0);
  // A name with bytes that are not valid code page 936, then garbage after its zero.
  const Bytes name = {0xD6, 0xD0, 0x81, 0x20, 0xFF, 0x80, 0xAA, 0xA1, 0x00, 0x77, 0x77};
  std::copy(name.begin(), name.end(), record.begin() + 4);
  test::putInt32(record, 0);  // grow; then overwrite the id in place
  record.resize(static_cast<std::size_t>(object.recordSize));
  record[0] = 0x2A;
  std::memset(record.data() + 2060, 0xFF, 4);

  auto texts = recordToTexts(object, record);
  Bytes rebuilt(record.size(), 0);
  ASSERT_FALSE(textsToRecord(object, texts, rebuilt));
  Bytes expected = record;
  expected[4 + 9] = 0;
  expected[4 + 10] = 0;
  EXPECT_EQ(rebuilt, expected);
  EXPECT_EQ(textOf(object, rebuilt, "Edit35"), "-1");
  EXPECT_EQ(listText(object, rebuilt), texts[1]);
}

// A name filling all 64 bytes with no zero (written by another tool) goes
// back as its 64 bytes while its box is unchanged; a typed text must leave
// room for the zero.
TEST(RecordCodec, AnUntouchedTextThatFillsItsFieldIsWrittenBackWhole) {
  const TableLayout& object = table("ObjectBase.tbl");
  Bytes shown(static_cast<std::size_t>(object.recordSize), 0);
  std::fill(shown.begin() + 4, shown.begin() + 4 + 64, 'n');
  shown[0] = 7;
  auto texts = recordToTexts(object, shown);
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
        object, typed, rebuilt,
        c.withShown ? std::span<const std::uint8_t>(shown) : std::span<const std::uint8_t>());
    ASSERT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      EXPECT_EQ(refusal->box, "Edit2");
      continue;
    }
    EXPECT_EQ(recordToTexts(object, rebuilt)[1], c.box2);
    EXPECT_EQ(recordToTexts(object, rebuilt)[0], c.box1);
  }
}

}  // namespace
}  // namespace tbl
