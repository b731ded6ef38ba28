// The journal on real files: a change interrupted after the table changed is
// rolled back by the next open, reader or writer; a reader waits for a
// change in progress and a change for the readers; a journal that is not
// complete, or could not have come from the table, is removed and the table
// kept.
#include "journal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "failure_print.h"
#include "fixture_layouts.h"
#include "journal_format.h"
#include "table_format.h"
#include "table_session.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

const Bytes kOld = {2, 0, 0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0};
const Bytes kTorn = {1, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 2, 0};

class Interrupted : public ::testing::Test {
 protected:
  // Leaves the table as a Delete of record 0 half way does: the journal
  // written, the table changed, no commit; the writer still holds the file
  // and its change holds the readers off until writerDies().
  void SetUp() override {
    test::writeFile(table_, kOld);
    writer_ = openTableFile(table_, OpenMode::ReadWrite);
    ASSERT_TRUE(writer_.file);
    place_ = journalPlaceFor(table_);
    change_ = std::make_unique<JournaledChange>(*writer_.file, *place_);
    change_->keep(0, 4);
    change_->keep(4, 1 << 30);
    ASSERT_FALSE(change_->begin());
    ASSERT_TRUE(writer_.file->writeAt(0, kTorn.data(), kTorn.size()));
    ASSERT_TRUE(writer_.file->setEnd(static_cast<std::int64_t>(kTorn.size())));
  }

  // The writer is killed: its file, and the locks with it, go.
  void writerDies() {
    if (change_) change_->forgetTable();
    change_.reset();
    writer_.file.reset();
  }

  void TearDown() override { writerDies(); }

  bool journalThere() const { return ::access(journalPath(table_).c_str(), F_OK) == 0; }

  test::TempDir dir_;
  std::string table_ = dir_.file("Pair.tbl");
  TableSession session_{test::pairLayout()};
  OpenResult writer_;
  std::unique_ptr<JournalPlace> place_;
  std::unique_ptr<JournaledChange> change_;
};

TEST_F(Interrupted, TheNextOpenRollsBackReaderOrWriter) {
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    writerDies();
    SetUp();
    writerDies();
    SCOPED_TRACE(mode == OpenMode::ReadOnly ? "reader" : "writer");
    ASSERT_TRUE(session_.open(table_, mode));
    EXPECT_EQ(session_.recovered(), Recovered::RolledBack);
    EXPECT_EQ(test::readFile(table_), kOld);
    EXPECT_FALSE(journalThere());
    EXPECT_EQ(session_.count(), 2u);
    session_.close();
  }
}

// A reader waits for a change in progress, with a bound; once the writer is
// gone it rolls the change back and reads the old table.
TEST_F(Interrupted, AReaderWaitsForAChangeInProgress) {
  OpenResult busy = openTableFile(table_, OpenMode::ReadOnly, std::chrono::milliseconds(50));
  EXPECT_FALSE(busy.file);
  EXPECT_EQ(busy.failure.problem, OpenProblem::Busy);
  EXPECT_EQ(busy.failure.step, OpenStep::WaitForWriter) << busy.failure;
  EXPECT_EQ(busy.failure.path, table_);
  EXPECT_EQ(busy.failure.waited, std::chrono::milliseconds(50));
  EXPECT_TRUE(journalThere());
  EXPECT_EQ(test::readFile(table_), kTorn);

  bool opened = false;
  std::thread reader([&] { opened = session_.open(table_, OpenMode::ReadOnly); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  writerDies();
  reader.join();
  ASSERT_TRUE(opened);
  EXPECT_EQ(session_.recovered(), Recovered::RolledBack);
  EXPECT_EQ(session_.count(), 2u);
  EXPECT_EQ(test::readFile(table_), kOld);
}

// A change waits for the readers reading, with a bound; a writer waiting
// keeps new readers out.
TEST_F(Interrupted, AChangeWaitsForTheReaders) {
  writerDies();
  OpenResult reader = openTableFile(table_, OpenMode::ReadOnly);
  ASSERT_TRUE(reader.file);
  OpenResult writer = openTableFile(table_, OpenMode::ReadWrite);
  ASSERT_TRUE(writer.file);
  {
    JournaledChange change(*writer.file, *place_, std::chrono::milliseconds(50));
    change.keep(0, 4);
    const auto failure = change.begin();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, FileStep::WaitForReaders);
    EXPECT_FALSE(journalThere());
  }
  std::optional<FileFailure> failure;
  std::thread changer([&] {
    JournaledChange change(*writer.file, *place_);
    change.keep(0, 4);
    failure = change.begin();
    if (!failure) failure = change.commit();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The waiting change holds new readers off.
  EXPECT_EQ(
      openTableFile(table_, OpenMode::ReadOnly, std::chrono::milliseconds(20)).failure.problem,
      OpenProblem::Busy);
  reader.file.reset();
  changer.join();
  EXPECT_FALSE(failure) << *failure;
  EXPECT_TRUE(openTableFile(table_, OpenMode::ReadOnly).file);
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
    writerDies();
    test::writeFile(table_, kTorn);
    test::writeFile(journalPath(table_), damaged);
    ASSERT_TRUE(session_.open(table_, OpenMode::ReadWrite));
    EXPECT_EQ(session_.recovered(), Recovered::Discarded);
    EXPECT_EQ(test::readFile(table_), kTorn);
    EXPECT_FALSE(journalThere());
    session_.close();
  }
}

// A journal with good checksums whose old length the table could not have
// had (nothing saved for the bytes past its end now) would make up 2 GiB of
// zeros: it is not applied.
TEST(JournalCheck, AJournalThatCouldNotHaveComeFromTheTableIsNotApplied) {
  test::TempDir dir;
  const std::string table = dir.file("Pair.tbl");
  const std::int64_t absurd = format::kMaxFileSize - 1;
  test::writeFile(table, kOld);
  {
    OpenResult opened = openTableFile(table, OpenMode::ReadWrite);
    ASSERT_TRUE(opened.file);
    ASSERT_TRUE(opened.file->setEnd(absurd));  // sparse: no disk used
    auto place = journalPlaceFor(table);
    JournaledChange change(*opened.file, *place);
    change.keep(4, 8);
    ASSERT_FALSE(change.begin());
    ASSERT_TRUE(opened.file->setEnd(static_cast<std::int64_t>(kOld.size())));
    change.forgetTable();  // killed here
  }
  ASSERT_EQ(::access(journalPath(table).c_str(), F_OK), 0);
  for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
    OpenResult opened = openTableFile(table, mode);
    ASSERT_TRUE(opened.file) << opened.failure;
    EXPECT_NE(opened.recovered, Recovered::RolledBack);
    EXPECT_EQ(test::readFile(table), kOld);
  }
  EXPECT_NE(::access(journalPath(table).c_str(), F_OK), 0);  // the writer removed it
}

// A journal whose sums agree but whose entry does not fit (its bytes run
// past the payload, or past the table's old length) was not written by a
// change of this table: it is discarded, and no byte of it reaches the
// table.
TEST(JournalCheck, AnEntryThatDoesNotFitIsNotApplied) {
  struct Case {
    const char* name;
    std::int64_t offset, size;  // what the entry's head says
    std::size_t held;           // the entry's bytes inside the payload
  };
  const auto oldLength = static_cast<std::int64_t>(kOld.size());
  const Case cases[] = {
      {"bytes run past the payload", 4, 16, 8},
      {"bytes run past the old length", 4, 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string table = dir.file("Pair.tbl");
    test::writeFile(table, kOld);
    // The sums cover what a walk that believed the head would read.
    const journal_format::EntryHead::Bytes head =
        journal_format::EntryHead{c.offset, c.size}.encode();
    Bytes payload(head.begin(), head.end());
    payload.resize(payload.size() + static_cast<std::size_t>(c.size), 0x77);
    journal_format::JournalHeader header;
    header.originalLength = oldLength;
    header.entries = 1;
    header.payload = static_cast<std::int64_t>(head.size() + c.held);
    header.payloadSum = journal_format::sumOf(payload.data(), payload.size());
    const journal_format::JournalHeader::Bytes headerBytes = header.encode();
    Bytes journal(headerBytes.size() + payload.size());
    std::copy(headerBytes.begin(), headerBytes.end(), journal.begin());
    std::copy(payload.begin(), payload.end(),
              journal.begin() + static_cast<std::ptrdiff_t>(headerBytes.size()));
    test::writeFile(journalPath(table), journal);

    OpenResult opened = openTableFile(table, OpenMode::ReadWrite);
    ASSERT_TRUE(opened.file) << opened.failure;
    EXPECT_EQ(opened.recovered, Recovered::Discarded);
    EXPECT_EQ(test::readFile(table), kOld);
  }
}

#ifndef _WIN32
// A table reached through a symbolic link has its journal beside the file
// itself, so every path to it finds the one journal.
TEST(JournalPlaceOf, ATableThroughALinkHasItsJournalBesideTheFile) {
  test::TempDir dir;
  const std::string real = dir.file("real/Pair.tbl");
  const std::string link = dir.file("link/Pair.tbl");
  std::filesystem::create_directories(dir.file("real"));
  std::filesystem::create_directories(dir.file("link"));
  test::writeFile(real, kOld);
  ASSERT_EQ(::symlink("../real/Pair.tbl", link.c_str()), 0);
  EXPECT_EQ(journalPath(link), journalPath(real));
  EXPECT_EQ(journalPath(real), realFilePath(real) + "-journal");
}
#endif

}  // namespace
}  // namespace tbl
