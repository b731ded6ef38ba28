/*
 * Checks the search of a record list by the text it shows, and how a file's length is split into
 * records and stray bytes. The search tests append records built in memory, so an expected result
 * is a position in append order, counted from 0. The shape test needs no file, only a length, a
 * header count and a record size.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cp936.h"
#include "field_codec.h"
#include "fixture_layouts.h"
#include "record_list.h"
#include "table_shape.h"

namespace tbl {
namespace {

// A list of Wide.tbl records (name at 4, 64 bytes) from raw name bytes.
RecordList namesList(const std::vector<std::string>& names) {
  const TableLayout& layout = test::wideLayout();
  RecordList list(layout);
  std::int32_t key = 1;
  for (const std::string& name : names) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(layout.recordSize), 0);
    storeInt32(record.data(), key++);
    // The name must fit the field's 64 bytes. The record starts zeroed, so the bytes after a
    // shorter name end it.
    std::copy(name.begin(), name.end(), record.begin() + 4);
    list.append(record);
  }
  return list;
}

std::string gbk(std::string_view utf8) {
  return cp936::encode(utf8).bytes;
}

TEST(RecordListFind, MatchesWhatTheListShows) {
  // 啊 is B0 A1 and 阿 B0 A2: their middle bytes A1 B0 are a character of
  // their own, which the list does not show in 啊阿.
  const std::string across = cp936::decode("\xA1\xB0");
  // Two names are raw bytes: index 3 is the character A1 B0 itself, and index 5 ends in a lead
  // byte with nothing after it. Index 2 holds B0 A1 B0 A2, where a plain byte search would find A1
  // B0 at its second byte; the search must pass over it and reach 3.
  const RecordList list =
      namesList({gbk("青铜剑"), gbk("铁剑"), gbk("啊阿"), "\xA1\xB0", gbk("青铜甲"), "x\x81"});
  const struct {
    const char* name;
    std::string needle;
    std::size_t from;
    std::optional<std::size_t> found;
  } cases[] = {
      {"first from the start", "青铜", 0, 0},
      {"the start itself counts", "青铜", 4, 4},
      {"goes round past the end", "青铜", 5, 0},
      {"a from beyond the end starts over", "剑", 99, 0},
      {"a single character", "剑", 1, 1},
      {"bytes across two characters are no match", across, 2, 3},
      {"a lone lead byte shows as its stand-in", cp936::decode("\x81"), 0, 5},
      {"nothing matches", "金", 0, std::nullopt},
      {"no code page 936 form", "😀", 0, std::nullopt},
      {"empty needle finds nothing", "", 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(list.find(c.needle, c.from), c.found) << c.name;
}

// A needle may match inside the number: "12" is found in -120 and, from index 2, in 7123. "-1"
// from 2 goes round the end back to index 1.
TEST(RecordListFind, NumbersAreMatchedAsTheirDecimalText) {
  const TableLayout& layout = test::pairLayout();
  RecordList list(layout);
  for (std::int32_t value : {5, -120, 7123, 0}) {
    std::uint8_t record[8];
    storeInt32(record, 1);
    storeInt32(record + 4, value);
    list.append(record);
  }
  EXPECT_EQ(list.find("12", 0), 1u);
  EXPECT_EQ(list.find("12", 2), 2u);
  EXPECT_EQ(list.find("-1", 2), 1u);
  EXPECT_EQ(list.find("0", 2), 3u);
  EXPECT_EQ(list.find("x", 0), std::nullopt);
}

// A 4-byte header comes before the records, so 33 bytes leave 29, which is 3 records of 8 and 5
// stray bytes. A file shorter than the header is all stray, and without a header count there is
// nothing to disagree with.
TEST(TableShape, TellsWhatDoesNotFit) {
  const struct {
    const char* name;
    std::int64_t length;
    std::optional<std::int32_t> header;
    std::int64_t records, stray;
    bool disagrees;
  } cases[] = {
      {"empty", 0, std::nullopt, 0, 0, false},
      {"header only", 4, 0, 0, 0, false},
      {"whole records", 4 + 3 * 8, 3, 3, 0, false},
      {"stray bytes", 4 + 3 * 8 + 5, 3, 3, 5, false},
      {"header disagrees", 4 + 3 * 8, 7, 3, 0, true},
      {"shorter than a header", 3, std::nullopt, 0, 3, false},
  };
  for (const auto& c : cases) {
    const TableShape shape = shapeOf(c.length, c.header, 8);
    EXPECT_EQ(shape.records, c.records) << c.name;
    EXPECT_EQ(shape.strayBytes, c.stray) << c.name;
    EXPECT_EQ(shape.headerDisagrees(), c.disagrees) << c.name;
    // A table fits only when both faults are absent, so either one alone must make this false.
    EXPECT_EQ(shape.fits(), c.stray == 0 && !c.disagrees) << c.name;
  }
}

}  // namespace
}  // namespace tbl
