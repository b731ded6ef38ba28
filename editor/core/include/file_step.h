// Which file step an operation or the journal stopped at, and why.
#pragma once

#include <string>
#include <string_view>

#include "table_file.h"

namespace tbl {

// The file step an operation stopped at: one vocabulary for every change
// of a table file, in place or by a whole new file.
enum class FileStep {
  Length,
  ReadRecords,
  SetEnd,
  WriteRecord,
  WriteCount,
  MoveRecords,
  SizeLimit,  // the file would reach 2 GiB; no system call failed
  // The journal that makes a change all or nothing.
  CreateJournal,
  WriteJournal,
  SyncJournal,
  SyncFolder,
  SyncTable,
  RemoveJournal,
  ReadJournal,
  JournalDamaged,  // it does not read back as written; no system call failed
  PutBack,         // writing the saved bytes back into the table
  // The readers' lock (table_lock.h).
  WaitForReaders,  // they did not let go in time; no system call failed
  LockFile,
  // Whole-file replacement's last steps.
  SyncNewFile,
  PlaceNewFile,  // the new file takes the target's name
  SyncNewFolder,
};

// Names the step in a few English words ("write the record").
std::string_view stepName(FileStep step);

struct FileFailure {
  FileStep step = FileStep::WriteRecord;
  int error = 0;  // the system's error code; 0 when none
  // What was half done could not be undone: the journal left beside the
  // file puts it back when the file is next opened.
  bool restoreFailed = false;

  std::string describe() const;  // "write the record: Input/output error"
};

// The failure of a file call made for step.
FileFailure stepFailed(FileStep step, IoStatus status);

}  // namespace tbl
