// tblcli's words for every way an open can fail and every refused text,
// as the core reports them.
#include "failure_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "catalogue.h"
#include "record_codec.h"
#include "table_file.h"

namespace tbl::cli {
namespace {

// EIO's words as the system gives them.
std::string io() {
  // The wording differs between systems, so the expected texts are built from this call and not
  // spelled out.
  return errorText(EIO);
}

OpenFailure at(OpenStep step, int error = 0) {
  return openFailed(OpenProblem::Other, step, "t.tbl", error);
}

// Changes its own copy and returns it, so calls nest inside one table entry:
// withOther(withCause(at(...), ...), ...) sets both the cause and the other path.
OpenFailure withCause(OpenFailure f, FileFailure cause) {
  f.cause = cause;
  return f;
}

// otherPath is named inside the sentence for ReadJournal and MissingFolder, but takes t.tbl's
// place in front for StrayJournal, OpenJournal and CreateTemporary.
OpenFailure withOther(OpenFailure f, std::string other) {
  f.otherPath = std::move(other);
  return f;
}

// The words give the wait in seconds: 5000 ms reads as 5 s and 50 ms as 0.1 s, so a short wait
// does not read as none.
OpenFailure waited(std::chrono::milliseconds wait) {
  OpenFailure f = at(OpenStep::WaitForWriter);
  f.waited = wait;
  return f;
}

TEST(FailureWords, EveryOpenStepIsWordedAfterTheFileItConcerns) {
  // Reading needed a roll back, and the roll back failed in turn. Both failures carry the path
  // t.tbl, yet the words name it once, before the outer sentence.
  OpenFailure nested = at(OpenStep::RollBackToRead);
  nested.inner = std::make_shared<const OpenFailure>(
      withCause(at(OpenStep::RollBack), {FileStep::PutBack, EIO}));
  // The true in the cause brings the closing clause about the next open. With the path cleared
  // below, the words start at the sentence itself, with no colon in front.
  OpenFailure handedOver = withCause(at(OpenStep::RollBack), {FileStep::PutBack, EIO, true});
  handedOver.path.clear();
  // Whole messages are compared, so the order of the parts counts too. LoadRecords has no sentence
  // of its own: the cause's words follow the path directly. A cause with error 0, as in the
  // WaitForReaders entry, ends without a system message.
  const struct {
    OpenFailure failure;
    std::string says;
  } cases[] = {
      {at(OpenStep::OpenFile, EIO), "t.tbl: " + io()},
      {at(OpenStep::PathNotUtf8), "t.tbl: the path is not valid UTF-8"},
      {at(OpenStep::NotRegular), "t.tbl: not a regular file"},
      {at(OpenStep::TooLarge), "t.tbl: file of 2 GiB or more"},
      {at(OpenStep::HeldByWriter), "t.tbl: held by another writer"},
      {waited(std::chrono::milliseconds(5000)),
       "t.tbl: a change in progress did not end within 5 s"},
      {waited(std::chrono::milliseconds(50)),
       "t.tbl: a change in progress did not end within 0.1 s"},
      {at(OpenStep::LockForReading, EIO), "t.tbl: the readers' lock could not be taken: " + io()},
      {withOther(withCause(at(OpenStep::ReadJournal), {FileStep::ReadJournal, EIO}), "/d/j"),
       "t.tbl: its journal /d/j could not be read: read the journal: " + io()},
      {withCause(at(OpenStep::RollBack), {FileStep::WaitForReaders, 0}),
       "t.tbl: an interrupted change could not be rolled back: wait for the file's readers: they "
       "did not let go of it in time"},
      {handedOver,
       "an interrupted change could not be rolled back: put the file back: " + io() +
           "; the file could not be put back at once: it is rolled back when it is next opened"},
      {nested,
       "t.tbl: an interrupted change must be rolled back before it is read, which needs the file "
       "for writing: an interrupted change could not be rolled back: put the file back: " +
           io()},
      {at(OpenStep::WritersKeepFailing), "t.tbl: writers keep leaving changes unfinished"},
      {at(OpenStep::KeptReplaced),
       "t.tbl: another program kept putting another file in its place while it was opened"},
      {withCause(at(OpenStep::LoadRecords), {FileStep::ReadRecords, EIO}),
       "t.tbl: read the records: " + io()},
      {at(OpenStep::ReadWhole, EIO), "t.tbl: " + io()},
      {withOther(at(OpenStep::MissingFolder), "new"), "t.tbl: the folder new does not exist"},
      {withOther(at(OpenStep::StrayJournal), "t.tbl-journal"),
       "t.tbl-journal: the journal of a table that is no longer there; remove it first"},
      {withOther(at(OpenStep::OpenJournal, EIO), "t.tbl-journal"), "t.tbl-journal: " + io()},
      {withOther(at(OpenStep::CreateTemporary, EIO), "t.tbl.new-7"), "t.tbl.new-7: " + io()},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(c.failure), c.says);
}

// The words of every file step, as tblcli has always printed them after
// "tblcli: " and in its open failures.
TEST(FailureWords, EveryFileStepKeepsItsWords) {
  // Holds the bare words; the loop adds the error to them. Nothing here walks the enumeration, so
  // a new FileStep is tested only once it has an entry.
  const struct {
    FileStep step;
    std::string_view says;
  } cases[] = {
      {FileStep::Length, "find the file's length"},
      {FileStep::ReadRecords, "read the records"},
      {FileStep::SetEnd, "set the file's end"},
      {FileStep::WriteRecord, "write the record"},
      {FileStep::WriteCount, "write the count"},
      {FileStep::MoveRecords, "move the following records"},
      {FileStep::SizeLimit, "the file would reach 2 GiB"},
      {FileStep::CreateJournal, "create the journal"},
      {FileStep::WriteJournal, "write the journal"},
      {FileStep::SyncJournal, "sync the journal"},
      {FileStep::SyncFolder, "sync the journal's folder"},
      {FileStep::SyncTable, "sync the file"},
      {FileStep::RemoveJournal, "remove the journal"},
      {FileStep::ReadJournal, "read the journal"},
      {FileStep::JournalDamaged, "the journal does not read back as written"},
      {FileStep::PutBack, "put the file back"},
      {FileStep::WaitForReaders, "wait for the file's readers: they did not let go of it in time"},
      {FileStep::LockFile, "lock the file against readers"},
      {FileStep::SyncNewFile, "sync the new file"},
      {FileStep::PlaceNewFile, "put the new file in place"},
      {FileStep::SyncNewFolder, "sync the folder"},
      {FileStep::FileReplaced,
       "the path no longer leads to the file opened: another file was put in its place, or it was "
       "moved or removed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stepName(c.step), c.says);
    // Error 0 means there is no system error to tell, so the step's name stands alone, without a
    // trailing colon.
    EXPECT_EQ(describe(FileFailure{c.step, 0}), c.says);
    // A string_view does not join to a literal with +, hence the std::string. SyncTable gives
    // "sync the file: " and then the system's words.
    EXPECT_EQ(describe(FileFailure{c.step, EIO}), std::string(c.says) + ": " + io());
  }
}

TEST(FailureWords, RefusalsSayWhichBoxAndWhy) {
  // rowAt takes a byte offset in the record, not a row number: the name starts at 4, the integer
  // key at 0.
  const FieldRow& name = *findTable("HairColour.tbl")->rowAt(4);  // Edit2, 31 bytes at most
  struct Case {
    std::string text;
    TextRefusal::Why why;
    std::string says;
  };
  // Lengths count in code page 936: the first text is 40 bytes of UTF-8 but is refused as 32.
  // U+F780 to U+F7FF stand for the raw bytes 80 to FF, so U+F7D6 U+F7D0 would be stored as D6 D0,
  // the two bytes of 中.
  const Case cases[] = {
      {std::string(16, 'x') + "中文中文中文中文", TextRefusal::Why::TooLong,
       "text is 32 bytes in code page 936, the field holds at most 31"},  // 16 + 16 bytes
      {"emoji \xF0\x9F\x98\x80", TextRefusal::Why::Unencodable,
       "character U+1F600 has no code page 936 form"},
      // The raw byte D6 before D0 would read back as 中: named as the byte,
      // never as the private character that stands for it.
      {"\uF7D6\uF7D0", TextRefusal::Why::Unencodable,
       "byte \\xD6 would read back joined with the byte after it as another character"},
      // Private characters just outside the raw bytes' range are named as such.
      {"\uF77F", TextRefusal::Why::Unencodable, "character U+F77F has no code page 936 form"},
      {"\uF800", TextRefusal::Why::Unencodable, "character U+F800 has no code page 936 form"},
      {std::string("a\0b", 3), TextRefusal::Why::ZeroByte, "a text cannot hold a zero byte"},
  };
  for (const auto& c : cases) {
    auto r = checkText(name, c.text);
    // The lines below dereference r, so a text wrongly accepted must end the test here.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->why, c.why);
    // refusalReason gives the reason alone; describe puts the box and its caption before the same
    // words.
    EXPECT_EQ(refusalReason(*r), c.says);
    EXPECT_EQ(describe(*r), "Edit2 (名称): " + c.says);
  }
  // The longest text that fits: 31 bytes pass where the first case's 32 are refused.
  EXPECT_FALSE(checkText(name, std::string(31, 'x')));
  EXPECT_FALSE(
      checkText(*findTable("HairColour.tbl")->rowAt(0), "anything"));  // integers never refuse
}

}  // namespace
}  // namespace tbl::cli
