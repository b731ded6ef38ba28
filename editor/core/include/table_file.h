// The file operations a table session needs, behind one small interface so
// that each platform (and a test's failing file) can provide them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tbl {

// Result of one file call: 0 on success, else the system's error code
// (errno on POSIX, GetLastError() on Windows).
struct IoStatus {
  int error = 0;
  explicit operator bool() const { return error == 0; }
};

std::string errorText(int error);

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
};

// The journal's place beside its table: the few folder operations a write
// journal needs. The journal itself is opened as a plain TableFile (no lock:
// the table's lock covers it).
class JournalPlace {
 public:
  virtual ~JournalPlace() = default;
  // Opens the journal for reading and writing; found is false (and the
  // status good) when there is none.
  virtual IoStatus open(std::unique_ptr<TableFile>& out, bool& found) = 0;
  // Creates the journal empty, replacing a stale one, for reading and writing.
  virtual IoStatus create(std::unique_ptr<TableFile>& out) = 0;
  // Removes the journal; none there is no error.
  virtual IoStatus remove() = 0;
  // Makes the creation or removal of the journal durable (fsync of the
  // folder where the system needs it).
  virtual IoStatus syncFolder() = 0;
};

// The journal of the table at tablePath: tablePath + "-journal", a name no
// reader of tables takes for a table.
std::string journalPath(const std::string& tablePath);
std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath);

enum class OpenMode {
  ReadWrite,  // other writers kept out for as long as the file is open
  ReadOnly,   // takes no lock
};

// Why a table file could not be opened, for a user who must act on it.
enum class OpenProblem {
  None,
  Missing,       // no such file or folder
  NotPermitted,  // read-only, or not ours to read or write
  NotRegular,    // a folder, device or pipe
  TooLarge,      // 2 GiB or more
  HeldByWriter,  // another writer holds it
  Other,         // see systemError
};

struct OpenResult {
  std::unique_ptr<TableFile> file;  // null when the open failed
  std::string error;                // why, when it failed
  bool heldByWriter = false;        // it failed because another writer holds the file
  OpenProblem problem = OpenProblem::None;
  int systemError = 0;  // the system's error code, when a call failed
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
OpenResult openTableFile(const std::string& path, OpenMode mode);

}  // namespace tbl
