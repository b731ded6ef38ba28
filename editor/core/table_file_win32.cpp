// Table files on Windows: the file is opened for reading and writing with
// read-only sharing, so no other program can write it while it is open.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "table_file.h"
#include "table_format.h"

namespace tbl {
namespace {

IoStatus lastError() {
  return {static_cast<int>(::GetLastError())};
}

class Win32TableFile final : public TableFile {
 public:
  explicit Win32TableFile(HANDLE file) : file_(file) {}
  ~Win32TableFile() override { ::CloseHandle(file_); }
  Win32TableFile(const Win32TableFile&) = delete;
  Win32TableFile& operator=(const Win32TableFile&) = delete;

  IoStatus length(std::int64_t& out) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(file_, &size)) return lastError();
    out = size.QuadPart;
    return {};
  }

  IoStatus readAt(std::int64_t offset, void* data, std::size_t size) override {
    if (IoStatus s = seek(offset); !s) return s;
    auto* p = static_cast<char*>(data);
    while (size > 0) {
      DWORD done = 0;
      if (!::ReadFile(file_, p, static_cast<DWORD>(size), &done, nullptr)) return lastError();
      if (done == 0) return {ERROR_HANDLE_EOF};
      p += done;
      size -= done;
    }
    return {};
  }

  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    if (IoStatus s = seek(offset); !s) return s;
    auto* p = static_cast<const char*>(data);
    while (size > 0) {
      DWORD done = 0;
      if (!::WriteFile(file_, p, static_cast<DWORD>(size), &done, nullptr)) return lastError();
      p += done;
      size -= done;
    }
    return {};
  }

  IoStatus setEnd(std::int64_t length) override {
    if (IoStatus s = seek(length); !s) return s;
    if (!::SetEndOfFile(file_)) return lastError();
    return {};
  }

  IoStatus sync() override {
    if (!::FlushFileBuffers(file_)) return lastError();
    return {};
  }

 private:
  IoStatus seek(std::int64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!::SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return lastError();
    return {};
  }

  HANDLE file_;
};

class Win32JournalPlace final : public JournalPlace {
 public:
  explicit Win32JournalPlace(std::string path) : path_(std::move(path)) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    found = false;
    HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      return e == ERROR_FILE_NOT_FOUND ? IoStatus{} : IoStatus{static_cast<int>(e)};
    }
    found = true;
    out = std::make_unique<Win32TableFile>(file);
    return {};
  }

  IoStatus create(std::unique_ptr<TableFile>& out) override {
    HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    out = std::make_unique<Win32TableFile>(file);
    return {};
  }

  IoStatus remove() override {
    if (!::DeleteFileA(path_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return lastError();
    }
    return {};
  }

  // NTFS journals its own metadata: the folder needs no flush of its own.
  IoStatus syncFolder() override { return {}; }

 private:
  std::string path_;
};

}  // namespace

std::string journalPath(const std::string& tablePath) {
  return tablePath + "-journal";
}

std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath) {
  return std::make_unique<Win32JournalPlace>(journalPath(tablePath));
}

std::string errorText(int error) {
  char buffer[512] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n')) --n;
  return n > 0 ? std::string(buffer, n) : "error " + std::to_string(error);
}

std::optional<std::int64_t> regularFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
}

OpenResult openTableFile(const std::string& path, OpenMode mode) {
  OpenResult result;
  const DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share =
      mode == OpenMode::ReadWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    result.heldByWriter = e == ERROR_SHARING_VIOLATION;
    result.systemError = static_cast<int>(e);
    switch (e) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        result.problem = OpenProblem::Missing;
        break;
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        result.problem = OpenProblem::NotPermitted;
        break;
      case ERROR_SHARING_VIOLATION:
        result.problem = OpenProblem::HeldByWriter;
        break;
      default:
        result.problem = OpenProblem::Other;
        break;
    }
    result.error =
        path + ": " +
        (e == ERROR_SHARING_VIOLATION ? "held by another writer" : errorText(static_cast<int>(e)));
    return result;
  }
  LARGE_INTEGER size;
  std::string why;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    why = "not a regular file";
    result.problem = OpenProblem::NotRegular;
  } else if (!::GetFileSizeEx(file, &size)) {
    result.systemError = static_cast<int>(::GetLastError());
    why = errorText(result.systemError);
    result.problem = OpenProblem::Other;
  } else if (size.QuadPart >= format::kMaxFileSize) {
    why = "file of 2 GiB or more";
    result.problem = OpenProblem::TooLarge;
  }
  if (!why.empty()) {
    ::CloseHandle(file);
    result.error = path + ": " + why;
    return result;
  }
  result.file = std::make_unique<Win32TableFile>(file);
  return result;
}

}  // namespace tbl

#endif  // _WIN32
