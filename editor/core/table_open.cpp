// The one way into a table file, for readers and writers alike: the
// platform's open, then the locks and the journal (table_lock.h, journal.h).
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "journal.h"
#include "super_journal.h"
#include "table_file.h"
#include "table_file_platform.h"
#include "table_lock.h"

namespace tbl {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds left(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// A failure after the platform's open.
OpenResult failed(const std::string& path, OpenStep step, OpenProblem problem) {
  OpenResult r;
  r.failure = openFailed(problem, step, path);
  return r;
}

OpenResult openForWriting(const std::string& path, std::chrono::milliseconds wait) {
  OpenResult opened = openPlatformFile(path, OpenMode::ReadWrite);
  if (!opened.file) return opened;
  const auto place = journalPlaceFor(path);
  if (auto e = recoverTable(*opened.file, *place, &opened.recovered, wait)) {
    OpenResult r =
        failed(path, OpenStep::RollBack,
               e->step == FileStep::WaitForReaders ? OpenProblem::Busy : OpenProblem::Other);
    r.failure.cause = e;
    return r;
  }
  // What killed writers left beside it goes too: temporary files, and
  // super-journals no journal needs.
  removeLeftoverSuperJournals(*place, removeLeftoverTemporaries(realFilePath(path)));
  return opened;
}

OpenResult heldForReading(const std::string& path, Clock::time_point deadline,
                          std::chrono::milliseconds wait) {
  OpenResult opened = openPlatformFile(path, OpenMode::ReadOnly);
  if (!opened.file) return opened;
  const LockWait held = holdForReading(*opened.file, left(deadline));
  if (held.timedOut) {
    OpenResult r = failed(path, OpenStep::WaitForWriter, OpenProblem::Busy);
    r.failure.waited = wait;
    return r;
  }
  if (!held) {
    OpenResult r = failed(path, OpenStep::LockForReading, OpenProblem::Other);
    r.failure.error = held.status.error;
    return r;
  }
  return opened;
}

// A reader holds the readers' lock, so no change is in progress. A complete
// journal beside the file then means one of two things: a live writer could
// not remove it after putting the table back (the table is whole), or a
// writer died in a change (the table may be half changed, and is rolled
// back before it is read).
OpenResult openForReading(const std::string& path, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  Recovered recovered = Recovered::Nothing;
  constexpr int kRounds = 8;
  for (int rounds = 0;;) {
    OpenResult opened = heldForReading(path, deadline, wait);
    if (!opened.file) return opened;
    JournalState state = JournalState::None;
    if (auto e = judgeJournal(*opened.file, *journalPlaceFor(path), state)) {
      OpenResult r = failed(path, OpenStep::ReadJournal, OpenProblem::Other);
      r.failure.otherPath = journalPath(path);
      r.failure.cause = e;
      return r;
    }
    // An empty or incomplete journal: the table was never touched after it.
    if (state != JournalState::Complete) {
      opened.recovered = recovered;
      return opened;
    }
    opened.file.reset();  // lets go of the readers' lock, which the rollback needs
    OpenResult writer = openForWriting(path, left(deadline));
    if (!writer.file) {
      if (writer.failure.problem == OpenProblem::HeldByWriter) {
        // A live writer, and no change in progress while we read.
        OpenResult again = heldForReading(path, deadline, wait);
        if (again.file) again.recovered = recovered;
        return again;
      }
      if (writer.failure.problem == OpenProblem::Busy) return writer;
      OpenResult r = failed(path, OpenStep::RollBackToRead, OpenProblem::Other);
      r.failure.inner = std::make_shared<const OpenFailure>(std::move(writer.failure));
      return r;
    }
    recovered = writer.recovered;
    if (++rounds == kRounds) {
      return failed(path, OpenStep::WritersKeepFailing, OpenProblem::Busy);
    }
  }
}

}  // namespace

OpenResult openTableFile(const std::string& path, OpenMode mode, std::chrono::milliseconds wait) {
  return mode == OpenMode::ReadWrite ? openForWriting(path, wait) : openForReading(path, wait);
}

}  // namespace tbl
