// A rollback journal for changes made in place to a table file.
//
// Before the table changes, the bytes the change will overwrite or cut, and
// the table's length, are written to a journal beside it and made durable
// (the journal, then its folder). The table is then changed in place and
// synced. Removing the journal commits the change. Whoever next opens the
// table and finds a complete journal puts those bytes back first; a journal
// that is not complete (its checksums do not match) was never followed by a
// change of the table, and is removed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "file_step.h"
#include "table_file.h"

namespace tbl {

// One change of a table under a journal: keep() what will change, begin(),
// change the table, then commit() or rollback().
class JournaledChange {
 public:
  JournaledChange(TableFile& table, JournalPlace& place);
  ~JournaledChange();
  JournaledChange(const JournaledChange&) = delete;
  JournaledChange& operator=(const JournaledChange&) = delete;

  // The table's bytes in [offset, offset + size) will be overwritten or cut;
  // the part that lies inside the table now is saved.
  void keep(std::int64_t offset, std::int64_t size);

  // Writes the journal and makes it durable. On failure the table is
  // untouched and the journal is gone or incomplete.
  std::optional<FileFailure> begin();

  // Syncs the table and removes the journal. On failure the journal is still
  // there and rollback() puts the table back.
  std::optional<FileFailure> commit();

  // Puts the table back as it was before begin(), syncs it and removes the
  // journal. Fails only when the table could not be put back; the journal is
  // then left for the next open.
  std::optional<FileFailure> rollback();

 private:
  struct Range {
    std::int64_t offset;
    std::int64_t size;
  };

  TableFile& table_;
  JournalPlace& place_;
  std::unique_ptr<TableFile> journal_;
  std::int64_t originalLength_ = -1;
  std::vector<Range> ranges_;
};

// What opening a table found beside it.
enum class Recovered {
  Nothing,     // no journal
  RolledBack,  // an interrupted change was undone
  Discarded,   // an incomplete journal was removed; the table was never changed
};

// Puts the table back from a journal left by an interrupted change, or
// removes an incomplete one. The table must be open for writing and held
// against other writers. On failure (an I/O error, not a bad journal) the
// journal is left as it was.
std::optional<FileFailure> recoverTable(TableFile& table, JournalPlace& place,
                                        Recovered* what = nullptr);

}  // namespace tbl
