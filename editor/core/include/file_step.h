// Which file step an operation, the journal or the open of a table file
// stopped at, and why: failures as data, which each front words itself.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tbl {

struct IoStatus;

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
  // The path leads to another file now, or to none: the file was replaced,
  // moved or removed since it was opened. error is set only when the path
  // could not be looked at.
  FileReplaced,
};

struct FileFailure {
  FileStep step = FileStep::WriteRecord;
  int error = 0;  // the system's error code; 0 when none
  // What was half done could not be undone: the journal left beside the
  // file puts it back when the file is next opened.
  bool restoreFailed = false;

  bool operator==(const FileFailure&) const = default;
};

// The failure of a file call made for step.
FileFailure stepFailed(FileStep step, IoStatus status);

// Why a table file could not be opened, for a user who must act on it.
enum class OpenProblem {
  None,
  Missing,       // no such file or folder
  NotPermitted,  // read-only, or not ours to read or write
  NotRegular,    // a folder, device or pipe
  TooLarge,      // 2 GiB or more
  HeldByWriter,  // another writer holds it
  Busy,          // a change in progress, or the readers, did not finish in time
  Unreadable,    // opened, but its records could not be read
  Replaced,      // another file was put at its path, again and again, as it was opened
  Other,         // any other failure; the step says which
};

// The step at which a table file could not be opened, read whole, or its
// replacement by a whole new file could not start. The step concerns the
// table itself unless its comment names another file (otherPath).
enum class OpenStep {
  OpenFile,        // the system's open of the table or a query of it; error says why
  PathNotUtf8,     // the path has no wide-character form (Windows)
  NotRegular,      // a folder, device or pipe
  TooLarge,        // 2 GiB or more
  HeldByWriter,    // another writer holds it
  WaitForWriter,   // a change in progress did not end within waited
  LockForReading,  // the readers' lock could not be taken; error says why
  ReadJournal,     // its journal (otherPath) could not be judged; cause says how
  RollBack,        // an interrupted change could not be rolled back; cause says how
  // A reader found an interrupted change, whose roll back needs the file
  // for writing; inner says why that open failed.
  RollBackToRead,
  WritersKeepFailing,  // writers kept leaving changes unfinished
  KeptReplaced,        // each time it was locked, another file had taken its path
  LoadRecords,         // opened, but its records could not be read; cause says how
  ReadWhole,           // opened, but reading it whole failed; error says why
  // The start of a replacement.
  MissingFolder,    // the folder (otherPath) the file would be made in does not exist
  StrayJournal,     // a journal (otherPath) lies beside a table that is gone
  OpenJournal,      // that journal (otherPath) could not be looked at; error says why
  CreateTemporary,  // the temporary file (otherPath) could not be made; error says why
};

struct OpenFailure {
  OpenProblem problem = OpenProblem::None;  // None when nothing failed
  OpenStep step = OpenStep::OpenFile;
  std::string path;                  // the table as it was named; empty for a file handed over open
  std::string otherPath;             // the journal, folder or temporary file the step concerns
  int error = 0;                     // the system's error code; 0 when none
  std::optional<FileFailure> cause;  // the file step that failed within
  std::shared_ptr<const OpenFailure> inner;  // the open that failed within
  std::chrono::milliseconds waited{0};       // the wait that ran out
};

// The failure of step on the table at path, with error; the fields only
// some steps have are set after.
OpenFailure openFailed(OpenProblem problem, OpenStep step, const std::string& path, int error = 0);

}  // namespace tbl
