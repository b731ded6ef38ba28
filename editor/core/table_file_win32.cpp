// Table files on Windows: the file is opened for reading and writing with
// read-only sharing, so no other program can write it while it is open;
// readers share both ways and keep nobody out, and meet the changes at
// LockFileEx byte ranges past the data (see table_lock.h). Paths arrive as
// UTF-8 and go to the wide-character calls, so a name outside the ANSI code
// page opens.
#ifdef _WIN32

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "table_file.h"
#include "table_file_platform.h"
#include "table_format.h"
#include "table_lock.h"
#include "win32_io.h"
#include "win32_text.h"

namespace tbl {
namespace {

using win32::at;
using win32::lastError;

// The volume's serial number and the file's index on it: what names one
// file, whatever path reaches it.
bool fileIdOf(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(file, &info) != 0;
}

class Win32TableFile final : public TableFile {
 public:
  // path, when given, is the one the file was opened by.
  explicit Win32TableFile(HANDLE file, std::wstring path = {})
      : file_(file), path_(std::move(path)) {}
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
    return win32::readFullyAt(file_, data, size, offset);
  }

  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    return win32::writeFullyAt(file_, data, size, offset);
  }

  IoStatus setEnd(std::int64_t length) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = length;
    if (!::SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end))
      return lastError();
    return {};
  }

  IoStatus sync() override {
    if (!::FlushFileBuffers(file_)) return lastError();
    return {};
  }

  IoStatus tryLock(LockSlot slot, bool exclusive) override {
    OVERLAPPED o = at(lockOffset(slot));
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(file_, flags, 0, 1, 0, &o)) return {};
    const DWORD e = ::GetLastError();
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return {kLockedElsewhere};
    return {static_cast<int>(e)};
  }

  void unlock(LockSlot slot) override {
    OVERLAPPED o = at(lockOffset(slot));
    ::UnlockFileEx(file_, 0, 1, 0, &o);
  }

  IoStatus lastWritten(std::int64_t& stamp) override {
    FILETIME written{};
    if (!::GetFileTime(file_, nullptr, nullptr, &written)) return lastError();
    stamp = static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) |
                                      written.dwLowDateTime);
    return {};
  }

  // The table is open without delete sharing, so nothing can rename over
  // it or remove it meanwhile; the check still holds a writer to the file
  // its path names.
  IoStatus stillAtPath(bool& same) override {
    same = true;
    if (path_.empty()) return {};
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    if (!fileIdOf(file_, held)) return lastError();
    // No access asked: only the file's identity is read, which no sharing
    // mode keeps out.
    HANDLE other =
        ::CreateFileW(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return {static_cast<int>(e)};
      same = false;
      return {};
    }
    const bool read = fileIdOf(other, named);
    const DWORD e = ::GetLastError();
    ::CloseHandle(other);
    if (!read) return {static_cast<int>(e)};
    same = held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow;
    return {};
  }

 private:
  HANDLE file_;
  std::wstring path_;
};

// The journal beside a table. It is opened with the table's sharing (other
// programs may read it, none may write it) and closed before it is removed:
// Windows removes no file that is open without delete sharing.
class Win32JournalPlace final : public JournalPlace {
 public:
  explicit Win32JournalPlace(std::wstring path) : path_(std::move(path)) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    return openAs(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, out, found);
  }

  // A reader shares everything, so that the writer may still write and
  // remove the journal while it looks.
  IoStatus openToRead(std::unique_ptr<TableFile>& out, bool& found) override {
    return openAs(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, out, found);
  }

  IoStatus create(std::unique_ptr<TableFile>& out) override {
    HANDLE file = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastError();
    out = std::make_unique<Win32TableFile>(file);
    return {};
  }

  IoStatus remove() override {
    if (!::DeleteFileW(path_.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
      return lastError();
    return {};
  }

  // NTFS journals its own metadata: a folder cannot be flushed, nor needs to be.
  IoStatus syncFolder() override { return {}; }

  std::unique_ptr<JournalPlace> sibling(const std::string& name) override {
    std::wstring wide;
    if (!win32::fromUtf8(name, wide)) return nullptr;
    const auto slash = path_.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : path_.substr(0, slash + 1);
    return std::make_unique<Win32JournalPlace>(folder + wide);
  }

 private:
  IoStatus openAs(DWORD access, DWORD share, std::unique_ptr<TableFile>& out, bool& found) {
    found = false;
    HANDLE file = ::CreateFileW(path_.c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      return e == ERROR_FILE_NOT_FOUND ? IoStatus{} : IoStatus{static_cast<int>(e)};
    }
    found = true;
    out = std::make_unique<Win32TableFile>(file);
    return {};
  }

  std::wstring path_;
};

// A journal whose table path is not UTF-8: every step fails, as the table's
// own open does.
class UnnamedJournalPlace final : public JournalPlace {
 public:
  IoStatus open(std::unique_ptr<TableFile>&, bool& found) override {
    found = false;
    return {ERROR_INVALID_NAME};
  }
  IoStatus create(std::unique_ptr<TableFile>&) override { return {ERROR_INVALID_NAME}; }
  IoStatus remove() override { return {ERROR_INVALID_NAME}; }
  IoStatus syncFolder() override { return {ERROR_INVALID_NAME}; }
};

}  // namespace

// Symbolic links on Windows need rights few users have; a path is taken as
// the file's own.
std::string realFilePath(const std::string& path) {
  return path;
}

std::string folderOf(const std::string& path) {
  const auto separator = path.find_last_of("/\\");
  if (separator == std::string::npos) return ".";
  return path.substr(0, separator + 1);
}

std::string journalPath(const std::string& tablePath) {
  return tablePath + "-journal";
}

std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath) {
  std::wstring wide;
  if (!win32::fromUtf8(journalPath(tablePath), wide))
    return std::make_unique<UnnamedJournalPlace>();
  return std::make_unique<Win32JournalPlace>(std::move(wide));
}

std::string errorText(int error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text ? text : L"", n);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : win32::toUtf8(message);
}

ErrorKind errorKind(int error) {
  // ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
  constexpr DWORD kDiskQuotaExceeded = 1295;
  switch (static_cast<DWORD>(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::NoSpace;
    case ERROR_ACCESS_DENIED:
      return ErrorKind::NotPermitted;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::ReadOnlyDisk;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_GEN_FAILURE:
      return ErrorKind::DeviceError;
    case kDiskQuotaExceeded:
    case ERROR_NOT_ENOUGH_QUOTA:
      return ErrorKind::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE:
      return ErrorKind::FileTooLarge;
    default:
      return ErrorKind::Other;
  }
}

std::optional<std::int64_t> regularFileSize(const std::string& path) {
  std::wstring wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!win32::fromUtf8(path, wide) ||
      !::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow);
}

std::filesystem::path nativePath(const std::string& path) {
  std::wstring wide;
  // A name that is not UTF-8 becomes no name: its open fails.
  return win32::fromUtf8(path, wide) ? std::filesystem::path(wide) : std::filesystem::path();
}

std::string fileNameOf(const std::string& path) {
  const auto separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

OpenResult openPlatformFile(const std::string& path, OpenMode mode) {
  OpenResult result;
  OpenFailure& failure = result.failure;
  failure.path = path;
  std::wstring wide;
  if (!win32::fromUtf8(path, wide)) {
    failure.step = OpenStep::PathNotUtf8;
    failure.problem = OpenProblem::Other;
    return result;
  }
  const DWORD access = mode == OpenMode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share =
      mode == OpenMode::ReadWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = ::CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    // A folder cannot be opened as a file at all; say what it is rather
    // than "access denied".
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    switch (e) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        failure.problem = OpenProblem::Missing;
        break;
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        failure.problem = folder ? OpenProblem::NotRegular : OpenProblem::NotPermitted;
        break;
      case ERROR_SHARING_VIOLATION:
        failure.problem = OpenProblem::HeldByWriter;
        break;
      default:
        failure.problem = OpenProblem::Other;
        break;
    }
    if (e == ERROR_SHARING_VIOLATION) {
      failure.step = OpenStep::HeldByWriter;
    } else if (folder) {
      failure.step = OpenStep::NotRegular;
    } else {
      failure.step = OpenStep::OpenFile;
      failure.error = static_cast<int>(e);
    }
    return result;
  }
  LARGE_INTEGER size;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    failure.step = OpenStep::NotRegular;
    failure.problem = OpenProblem::NotRegular;
  } else if (!::GetFileSizeEx(file, &size)) {
    failure.step = OpenStep::OpenFile;
    failure.error = static_cast<int>(::GetLastError());
    failure.problem = OpenProblem::Other;
  } else if (size.QuadPart >= format::kMaxFileSize) {
    failure.step = OpenStep::TooLarge;
    failure.problem = OpenProblem::TooLarge;
  }
  if (failure.problem != OpenProblem::None) {
    ::CloseHandle(file);
    return result;
  }
  result.file = std::make_unique<Win32TableFile>(file, wide);
  // A writer holds the file its path names: the open shares no deletion,
  // so nothing can take the path from it after this.
  bool same = true;
  if (mode == OpenMode::ReadWrite) {
    if (IoStatus s = result.file->stillAtPath(same); !s) {
      result.file.reset();
      failure.step = OpenStep::OpenFile;
      failure.problem = OpenProblem::Other;
      failure.error = s.error;
      return result;
    }
  }
  if (!same) {
    result.file.reset();
    failure.step = OpenStep::KeptReplaced;
    failure.problem = OpenProblem::Replaced;
    return result;
  }
  failure = {};
  return result;
}

// A writer opens its temporary file sharing nothing, so it cannot be
// removed while the writer lives; one that can be removed is left over.
std::vector<std::string> removeLeftoverTemporaries(const std::string& realPath) {
  const std::string table = fileNameOf(realPath);
  std::vector<std::string> journals;
  std::error_code error;
  std::filesystem::directory_iterator it(nativePath(folderOf(realPath)), error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = win32::toUtf8(it->path().filename().wstring());
    if (isJournalName(name)) journals.push_back(name);
    if (isTemporaryOf(name, table)) ::DeleteFileW(it->path().c_str());
  }
  return journals;
}

}  // namespace tbl

#endif  // _WIN32
