// The record of a merge's conflicts and the choices that resolve them, in
// memory: three HairColour files merged, then each choice applied to the
// merged file's bytes.
#include "conflict_record.h"

#include <gtest/gtest.h>

#include "catalogue.h"
#include "table_bytes.h"

namespace tbl::team {
namespace {

using test::Record;
using test::tableFile;

// HairColour.tbl: Edit1 key at 0, Edit2 name (32 bytes) at 4, Edit3 at 36,
// Edit4 at 40; 44 bytes.
Record hair(std::int32_t key, const std::string& name, std::int32_t colour = 0) {
  return Record(44).i32(0, key).raw(4, name).i32(36, colour);
}

const TableLayout& layout() {
  return *findTable("HairColour.tbl");
}

struct Merged {
  Bytes file;
  ConflictRecord record;
};

class BytesOut : public MergeOutput {
 public:
  explicit BytesOut(Bytes& b) : b_(b) {}
  std::uint8_t* next() override {
    b_.resize(b_.size() + 44);
    return b_.data() + b_.size() - 44;
  }

 private:
  Bytes& b_;
};

Merged merge(const Bytes& base, const Bytes& ours, const Bytes& theirs) {
  MergeInputs in;
  in.recordSize = 44;
  in.files = {imageOf(base, layout()), imageOf(ours, layout()), imageOf(theirs, layout())};
  Merged m;
  m.file.resize(4);
  BytesOut out(m.file);
  const auto parts = recordParts(layout());
  const MergeTally tally = writeMerged(in, planMerge(in), parts, out);
  m.file[0] = static_cast<std::uint8_t>(tally.records);
  m.record = recordOf("data/HairColour.tbl", layout(), in, tally.conflicts);
  return m;
}

std::vector<std::size_t> all(const ConflictRecord& r) {
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < r.conflicts.size(); ++i) chosen.push_back(i);
  return chosen;
}

TEST(ConflictRecord, TravelsAsTextAndBackWhole) {
  Merged m =
      merge(tableFile({hair(1, "a", 1), hair(2, "b")}), tableFile({hair(1, "x", 2), hair(3, "c")}),
            tableFile({hair(1, "y", 3), hair(3, "d")}));
  m.record.head = "0123abcd";
  m.record.sides = {"rebase", "upstream main (0123abc)", "your commit 4567def \"Raise\""};
  ASSERT_EQ(m.record.conflicts.size(), 3u);  // key 1 Edit2 and Edit3; key 3 Edit2
  std::string error;
  const auto back = decodeRecord(encodeRecord(m.record), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(encodeRecord(*back), encodeRecord(m.record));
  EXPECT_EQ(back->sides.ours, "upstream main (0123abc)");
  EXPECT_FALSE(back->conflicts[2].part[kBase]);  // key 3: both added it
  EXPECT_FALSE(decodeRecord("{\"version\": 1}", error));
  EXPECT_FALSE(decodeRecord("not json", error));
}

// Each choice on the whole of one merge, and the file it leaves.
TEST(ConflictRecord, EachChoiceLeavesTheFileItNames) {
  const Bytes base = tableFile({hair(1, "a", 1), hair(2, "b", 5), hair(4, "d")});
  // ours: key 1 Edit2 and Edit3 changed, key 2 changed, adds 3
  const Bytes ours = tableFile({hair(1, "x", 2), hair(2, "B", 5), hair(3, "c"), hair(4, "d")});
  // theirs: key 1 both changed, key 2 deleted, adds 3 otherwise, key 4 kept
  const Bytes theirs = tableFile({hair(1, "y", 3), hair(3, "e", 7), hair(4, "d")});
  struct Case {
    const char* name;
    Resolution how;
    std::optional<Bytes> file;  // nullopt: refused, nothing changed
  };
  const Case cases[] = {
      {"ours",
       {Choice::Ours, {}, 0},
       tableFile({hair(1, "x", 2), hair(2, "B", 5), hair(3, "c"), hair(4, "d")})},
      {"theirs",
       {Choice::Theirs, {}, 0},
       tableFile({hair(1, "y", 3), hair(3, "e", 7), hair(4, "d")})},
      {"base: none for the key both added", {Choice::Base, {}, 0}, std::nullopt},
      {"keep",
       {Choice::Keep, {}, 0},
       tableFile({hair(1, "x", 2), hair(2, "B", 5), hair(3, "c"), hair(4, "d")})},
      {"both: only for one key both added", {Choice::Both, {}, 9}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Merged m = merge(base, ours, theirs);
    const Bytes before = m.file;
    ConflictRecord record = m.record;
    std::string error;
    const bool done = applyResolution(layout(), m.file, record, all(record), c.how, error);
    EXPECT_EQ(done, c.file.has_value()) << error;
    if (c.file) {
      EXPECT_EQ(m.file, *c.file);
      EXPECT_TRUE(record.conflicts.empty());
    } else {
      EXPECT_EQ(m.file, before);
      EXPECT_EQ(record.conflicts.size(), m.record.conflicts.size());
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(ConflictRecord, OneBoxAValueAndBothRecordsOfAKey) {
  const Bytes base = tableFile({hair(1, "a", 1)});
  const Bytes ours = tableFile({hair(1, "x", 2), hair(3, "c", 1)});
  const Bytes theirs = tableFile({hair(1, "y", 3), hair(3, "e", 1)});
  Merged m = merge(base, ours, theirs);
  ASSERT_EQ(m.record.conflicts.size(), 3u);
  std::string error;
  // Theirs for key 1's Edit2 only: its Edit3 stays a conflict.
  ASSERT_TRUE(applyResolution(layout(), m.file, m.record, {0}, {Choice::Theirs, {}, 0}, error))
      << error;
  EXPECT_EQ(m.file, tableFile({hair(1, "y", 2), hair(3, "c", 1)}));
  ASSERT_EQ(m.record.conflicts.size(), 2u);
  EXPECT_EQ(m.record.conflicts[0].box, "Edit3");
  // A typed value for that Edit3.
  Bytes value;
  ASSERT_FALSE(boxValue(layout(), std::span(m.file).subspan(4, 44), "Edit3", "42", value));
  ASSERT_TRUE(applyResolution(layout(), m.file, m.record, {0}, {Choice::Value, value, 0}, error));
  EXPECT_EQ(m.file, tableFile({hair(1, "y", 42), hair(3, "c", 1)}));
  // Key 3, added by both: a key already held is refused; a new one keeps both.
  EXPECT_FALSE(applyResolution(layout(), m.file, m.record, {0}, {Choice::Both, {}, 1}, error));
  ASSERT_TRUE(applyResolution(layout(), m.file, m.record, {0}, {Choice::Both, {}, 4}, error))
      << error;
  EXPECT_EQ(m.file, tableFile({hair(1, "y", 42), hair(3, "c", 1), hair(4, "e", 1)}));
  EXPECT_TRUE(m.record.conflicts.empty());
}

// A record deleted by a choice moves the later records of its key down.
TEST(ConflictRecord, AChoiceThatDeletesARecordRenumbersTheKeysOthers) {
  const Bytes base = tableFile({hair(5, "a"), hair(5, "b")});
  const Bytes ours = tableFile({hair(5, "A"), hair(5, "B")});
  const Bytes theirs = tableFile({});  // both deleted: two conflicts of key 5
  Merged m = merge(base, ours, theirs);
  ASSERT_EQ(m.record.conflicts.size(), 2u);
  EXPECT_EQ(m.record.conflicts[1].occurrence, 1u);
  std::string error;
  // The first record goes, as theirs has it: the second is then the key's first.
  ASSERT_TRUE(applyResolution(layout(), m.file, m.record, {0}, {Choice::Theirs, {}, 0}, error))
      << error;
  EXPECT_EQ(m.file, tableFile({hair(5, "B")}));
  ASSERT_EQ(m.record.conflicts.size(), 1u);
  EXPECT_EQ(m.record.conflicts[0].occurrence, 0u);
}

}  // namespace
}  // namespace tbl::team
