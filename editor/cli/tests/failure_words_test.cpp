// tblcli's words for every way an open can fail, as the core reports it.
#include "failure_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "table_file.h"

namespace tbl::cli {
namespace {

// EIO's words as the system gives them.
std::string io() {
  return errorText(EIO);
}

OpenFailure at(OpenStep step, int error = 0) {
  return openFailed(OpenProblem::Other, step, "t.tbl", error);
}

OpenFailure withCause(OpenFailure f, FileFailure cause) {
  f.cause = cause;
  return f;
}

OpenFailure withOther(OpenFailure f, std::string other) {
  f.otherPath = std::move(other);
  return f;
}

OpenFailure waited(std::chrono::milliseconds wait) {
  OpenFailure f = at(OpenStep::WaitForWriter);
  f.waited = wait;
  return f;
}

TEST(FailureWords, EveryOpenStepIsWordedAfterTheFileItConcerns) {
  OpenFailure nested = at(OpenStep::RollBackToRead);
  nested.inner = std::make_shared<const OpenFailure>(
      withCause(at(OpenStep::RollBack), {FileStep::PutBack, EIO}));
  OpenFailure handedOver = withCause(at(OpenStep::RollBack), {FileStep::PutBack, EIO, true});
  handedOver.path.clear();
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

}  // namespace
}  // namespace tbl::cli
