// The file operations a table session needs, behind one small interface so
// that each platform (and a test's failing file) can provide them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
};

enum class OpenMode {
  ReadWrite,  // other writers kept out for as long as the file is open
  ReadOnly,   // takes no lock
};

struct OpenResult {
  std::unique_ptr<TableFile> file;  // null when the open failed
  std::string error;                // why, when it failed
};

// Opens an existing regular file of less than 2 GiB; never creates one.
OpenResult openTableFile(const std::string& path, OpenMode mode);

}  // namespace tbl
