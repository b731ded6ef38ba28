// A rollback journal for changes made in place to a table file.
//
// Before the table changes, the bytes the change will overwrite or cut, and
// the table's length, are written to a journal beside it and made durable
// (the journal, then its folder). The change then waits for the readers to
// let go and holds them off (table_lock.h) while the table is changed in
// place and synced; removing the journal commits the change, and only then
// may readers read again. Whoever next opens the table and finds a
// complete journal puts those bytes back first; a journal that is not
// complete (its checksums do not match, or it could not have come from this
// table) was never followed by a change of the table, and is removed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_step.h"
#include "table_file.h"

namespace tbl {

// One change of a table under a journal: keep() what will change, begin(),
// change the table, then commit() or rollback().
class JournaledChange {
 public:
  // wait bounds how long begin() waits for the readers reading.
  JournaledChange(TableFile& table, JournalPlace& place,
                  std::chrono::milliseconds wait = kLockWait);
  ~JournaledChange();
  JournaledChange(const JournaledChange&) = delete;
  JournaledChange& operator=(const JournaledChange&) = delete;

  // The change is one of several tables' that stand or fall together: the
  // journal names their super-journal (a file beside it), and the next open
  // rolls back only while that super-journal is there and whole.
  void nameSuperJournal(std::string name);

  // The table's bytes in [offset, offset + size) will be overwritten or cut;
  // the part that lies inside the table now is saved.
  void keep(std::int64_t offset, std::int64_t size);

  // Makes sure the table's path still leads to it (FileReplaced if not),
  // writes the journal, makes it durable and waits for the readers. On
  // failure the table is untouched and the journal is gone or incomplete.
  std::optional<FileFailure> begin();

  // Syncs the table and removes the journal. On failure the journal is still
  // there and rollback() puts the table back.
  std::optional<FileFailure> commit();

  // Puts the table back as it was before begin(), syncs it and removes the
  // journal. Fails only when the table could not be put back; the journal is
  // then left for the next open.
  std::optional<FileFailure> rollback();

  // The table is about to be closed, which lets go of its locks: until then
  // the readers stay held off (a failed rollback leaves the table half
  // changed), and afterwards the change touches the table no more.
  void forgetTable() { holding_ = false; }

 private:
  struct Range {
    std::int64_t offset;
    std::int64_t size;
  };

  void release();

  TableFile& table_;
  JournalPlace& place_;
  std::chrono::milliseconds wait_;
  bool holding_ = false;  // the readers are held off
  std::unique_ptr<TableFile> journal_;
  std::int64_t originalLength_ = -1;
  std::vector<Range> ranges_;
  std::string super_;
};

// What lies at a journal's place, judged against its table.
enum class JournalState {
  None,
  Incomplete,  // empty, torn, not from this table, or of a committed change of
               // several tables (its super-journal gone): the table stands
  Complete,    // puts the table back
};

// Judges the journal without changing anything, as a reader does.
std::optional<FileFailure> judgeJournal(TableFile& table, JournalPlace& place, JournalState& state);

// Puts the table back from a journal left by an interrupted change, holding
// the readers off meanwhile (waiting up to wait for them), or removes an
// incomplete one where it can. The table must be open for writing and held
// against other writers. On failure (an I/O error, not a bad journal) the
// journal is left as it was.
std::optional<FileFailure> recoverTable(TableFile& table, JournalPlace& place,
                                        Recovered* what = nullptr,
                                        std::chrono::milliseconds wait = kLockWait);

}  // namespace tbl
