// The journal on real files: a change interrupted after the table changed is
// rolled back by the next open, reader or writer, unless a live writer holds
// the table; a journal that is not complete is removed and the table kept.
#include "journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture_layouts.h"
#include "table_session.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

const Bytes kOld = {2, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0};
const Bytes kTorn = {1, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 2, 0};

class Interrupted : public ::testing::Test {
 protected:
  // Leaves the table as a Delete of record 0 killed half way would: the
  // journal written, the table changed, no commit.
  void SetUp() override {
    test::writeFile(table_, kOld);
    OpenResult opened = openTableFile(table_, OpenMode::ReadWrite);
    ASSERT_TRUE(opened.file);
    auto place = journalPlaceFor(table_);
    JournaledChange change(*opened.file, *place);
    change.keep(0, 4);
    change.keep(4, 1 << 30);
    ASSERT_FALSE(change.begin());
    ASSERT_TRUE(opened.file->writeAt(0, kTorn.data(), kTorn.size()));
    ASSERT_TRUE(opened.file->setEnd(static_cast<std::int64_t>(kTorn.size())));
  }

  bool journalThere() const { return ::access(journalPath(table_).c_str(), F_OK) == 0; }

  test::TempDir dir_;
  std::string table_ = dir_.file("Pair.tbl");
  TableSession session_{test::pairLayout()};
};

TEST_F(Interrupted, TheNextOpenRollsBackReaderOrWriter) {
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    SetUp();
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "reader" : "writer");
    ASSERT_TRUE(session_.open(table_, mode));
    EXPECT_EQ(session_.recovered(), Recovered::RolledBack);
    EXPECT_EQ(test::readFile(table_), kOld);
    EXPECT_FALSE(journalThere());
    EXPECT_EQ(session_.count(), 2u);
    session_.close();
  }
}

TEST_F(Interrupted, AReaderLeavesALiveWritersChangeAlone) {
  OpenResult writer = openTableFile(table_, OpenMode::ReadWrite);
  ASSERT_TRUE(writer.file);
  ASSERT_TRUE(session_.open(table_, OpenMode::ReadOnly));
  EXPECT_EQ(session_.recovered(), Recovered::Nothing);
  EXPECT_TRUE(journalThere());
  EXPECT_EQ(test::readFile(table_), kTorn);
  session_.close();

  OpenResult second = openTableFile(table_, OpenMode::ReadWrite);
  EXPECT_TRUE(second.heldByWriter);
  writer.file.reset();
  ASSERT_TRUE(session_.open(table_, OpenMode::ReadOnly));
  EXPECT_EQ(test::readFile(table_), kOld);
}

// A journal cut short or damaged anywhere was never complete, so the table
// was never changed after it: the journal goes, the table stays.
TEST_F(Interrupted, AnIncompleteJournalIsRemovedAndTheTableKept) {
  const Bytes journal = test::readFile(journalPath(table_));
  ASSERT_GT(journal.size(), 64u);
  struct Case {
    const char* name;
    std::size_t keep;     // bytes of the journal left
    std::size_t flipped;  // a byte changed, or none
  };
  const std::size_t none = journal.size();
  const Case cases[] = {
      {"empty", 0, none},
      {"header cut", 40, none},
      {"no entries", 64, none},
      {"last byte missing", journal.size() - 1, none},
      {"original length changed", journal.size(), 8},
      {"saved byte changed", journal.size(), journal.size() - 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes damaged(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.flipped < damaged.size()) damaged[c.flipped] ^= 0x40;
    test::writeFile(table_, kTorn);
    test::writeFile(journalPath(table_), damaged);
    ASSERT_TRUE(session_.open(table_, OpenMode::ReadWrite));
    EXPECT_EQ(session_.recovered(), Recovered::Discarded);
    EXPECT_EQ(test::readFile(table_), kTorn);
    EXPECT_FALSE(journalThere());
    session_.close();
  }
}

}  // namespace
}  // namespace tbl
