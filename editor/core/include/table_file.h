// The file operations a table session needs, behind one small interface so
// that each platform (and a test's failing file) can provide them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "file_step.h"

namespace tbl {

// Result of one file call: 0 on success, else the system's error code
// (errno on POSIX, GetLastError() on Windows).
struct IoStatus {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

std::string errorText(int error);

// The system errors a user meets most, for a front that words them itself;
// Other for the rest, which errorText() words.
enum class ErrorKind {
  Other,
  NoSpace,       // the disk is full
  NotPermitted,  // no permission
  ReadOnlyDisk,  // a read-only file system or write-protected disk
  DeviceError,   // an input/output error of the disk
  QuotaExceeded,
  FileTooLarge,  // larger than the file system or a limit allows
};
ErrorKind errorKind(int error);

// The two byte ranges of a table file's locks, after SQLite's: readers
// share Readers while they read; a change holds both exclusively, and a
// writer waiting for Readers holds Pending so that no new reader starts
// meanwhile. See table_lock.h.
enum class LockSlot { Pending, Readers };

class TableFile {
 public:
  virtual ~TableFile() = default;
  virtual IoStatus length(std::int64_t& out) = 0;
  // Reads or writes exactly size bytes at offset; a short transfer is an error.
  virtual IoStatus readAt(std::int64_t offset, void* data, std::size_t size) = 0;
  virtual IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) = 0;
  // Makes the file end at length, cutting it or extending it with zeros.
  virtual IoStatus setEnd(std::int64_t length) = 0;
  // Makes everything written so far durable (fsync).
  virtual IoStatus sync() = 0;
  // Takes a slot's lock at once or fails (no waiting); a file no other
  // program can see (memory, a test's) needs none.
  virtual IoStatus tryLock(LockSlot /*slot*/, bool /*exclusive*/) { return {}; }
  virtual void unlock(LockSlot /*slot*/) {}
  // Whether the path the file was opened by still leads to this file:
  // another program may have renamed a file over it, moved or removed it
  // (device and inode, or the volume and file ID on Windows, differ). A
  // file opened without a path (a journal, a test's) stays where it is.
  virtual IoStatus stillAtPath(bool& same) {
    same = true;
    return {};
  }
  // When the file's bytes were last written, as the system keeps it (in
  // its own units; 0 for a file that keeps none). A program that writes
  // over the file in place (cp, an editor saving in place) keeps its
  // identity but moves this on.
  virtual IoStatus lastWritten(std::int64_t& stamp) {
    stamp = 0;
    return {};
  }
};

// Fails with FileReplaced when the path no longer leads to file: what a
// writer makes sure of before every change, so that nothing it reports as
// written lies in a file no path names.
std::optional<FileFailure> checkStillAtPath(TableFile& file);

// The journal's place beside its table: the few folder operations a write
// journal needs. The journal itself is opened as a plain TableFile (no lock:
// the table's lock covers it).
class JournalPlace {
 public:
  virtual ~JournalPlace() = default;
  // Opens the journal for reading and writing; found is false (and the
  // status good) when there is none.
  virtual IoStatus open(std::unique_ptr<TableFile>& out, bool& found) = 0;
  // The same for reading only, as a reader judges it without changing it.
  virtual IoStatus openToRead(std::unique_ptr<TableFile>& out, bool& found) {
    return open(out, found);
  }
  // Creates the journal empty, replacing a stale one, for reading and writing.
  virtual IoStatus create(std::unique_ptr<TableFile>& out) = 0;
  // Removes the journal; none there is no error.
  virtual IoStatus remove() = 0;
  // Makes the creation or removal of the journal durable (fsync of the
  // folder where the system needs it).
  virtual IoStatus syncFolder() = 0;
  // The place of another file in the journal's folder (a super-journal, or
  // another table's journal); null where there is no folder.
  virtual std::unique_ptr<JournalPlace> sibling(const std::string& /*name*/) { return nullptr; }
};

// The journal of the table at tablePath: beside the file itself (a symbolic
// link is followed to it), named as the file + "-journal", a name no reader
// of tables takes for a table. Every path to one file finds one journal.
std::string journalPath(const std::string& tablePath);
std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath);

// The name of the file itself that path reaches: symbolic links followed,
// on POSIX systems; path itself when it reaches nothing.
std::string realFilePath(const std::string& path);

enum class OpenMode {
  ReadWrite,  // other writers kept out for as long as the file is open
  ReadOnly,   // shares the readers' lock for as long as the file is open
};

// What opening a table found beside it.
enum class Recovered {
  Nothing,     // no journal
  RolledBack,  // an interrupted change was undone
  Discarded,   // an incomplete journal was removed; the table was never changed
  Committed,   // a journal of a change of several tables, committed, was removed
};

// How long a reader waits for a change in progress, and a change for the
// readers reading, before giving up.
inline constexpr std::chrono::milliseconds kLockWait{5000};

struct OpenResult {
  std::unique_ptr<TableFile> file;           // null when the open failed
  OpenFailure failure;                       // why, when it failed
  Recovered recovered = Recovered::Nothing;  // what was found beside the file
};

// The size of a regular file; nullopt when there is none at path or it
// cannot be queried.
std::optional<std::int64_t> regularFileSize(const std::string& path);

// The last part of path, the file's own name: after the last '/' (or '\\'
// on Windows, or a drive's ':').
std::string fileNameOf(const std::string& path);

// path (UTF-8 on Windows) as the standard library's files take it, for
// files that are not tables (import's source, export's output).
std::filesystem::path nativePath(const std::string& path);

// Opens an existing regular file of less than 2 GiB; never creates one.
// Every reader and writer of a table opens it here, and nothing reads a
// change half done:
// - ReadOnly waits (up to wait) for a change in progress, then holds the
//   readers' lock until the file is closed. A complete journal left by a
//   writer that is gone is rolled back first (which needs the file for
//   writing); an empty or incomplete one is left for the next writer.
// - ReadWrite keeps other writers out until the file is closed, rolls back
//   a journal left by a writer that is gone and removes the temporary
//   files of whole-file writes whose writer is gone.
OpenResult openTableFile(const std::string& path, OpenMode mode,
                         std::chrono::milliseconds wait = kLockWait);

}  // namespace tbl
