// Whole-file replacement on Windows: a temporary file beside the target,
// FlushFileBuffers, then MoveFileEx with write-through over the target.
// The target's own handle denies deletion to everyone, this program too, so
// it is closed just before the move.
#ifdef _WIN32

#include <random>

#include "file_replace_platform.h"
#include "table_file_platform.h"
#include "win32_io.h"
#include "win32_text.h"

namespace tbl {
namespace {

// Owns the temporary file's handle and, until commit, the open target.
class Win32Replacement final : public FileReplacement {
 public:
  Win32Replacement(std::wstring path, std::wstring temp, HANDLE file,
                   std::unique_ptr<TableFile> current)
      : path_(std::move(path)), temp_(std::move(temp)), file_(file), current_(std::move(current)) {}
  // The handle is closed first because it shares no access, which would make the deletion fail.
  // This also removes the temporary file after a failed commit.
  ~Win32Replacement() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    if (!committed_) ::DeleteFileW(temp_.c_str());
  }
  Win32Replacement(const Win32Replacement&) = delete;
  Win32Replacement& operator=(const Win32Replacement&) = delete;

  TableFile* current() override { return current_.get(); }
  bool committed() const override { return committed_; }

  IoStatus write(const void* data, std::size_t size) override {
    // end_ moves on only after success, and writeAt leaves it alone, so a write after an overwrite
    // still continues at the end of the appended data.
    IoStatus s = writeAt(end_, data, size);
    if (s) end_ += static_cast<std::int64_t>(size);
    return s;
  }

  // Every write names its offset, so appends and overwrites mix freely.
  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    return win32::writeFullyAt(file_, data, size, offset);
  }

  std::optional<FileFailure> commit() override {
    // Flushed before the move, so the target's name is not given to contents still waiting in the
    // cache.
    if (!::FlushFileBuffers(file_)) return stepFailed(FileStep::SyncNewFile, win32::lastError());
    ::CloseHandle(file_);
    // Keeps the destructor from closing the handle a second time.
    file_ = INVALID_HANDLE_VALUE;
    // Read before the reset, which makes current_ null. From then on current() returns null, even
    // if the move fails.
    const bool replace = current_ != nullptr;
    current_.reset();
    // Without the replace flag the move fails if a file has appeared at the path since the start,
    // so a newly created table does not overwrite it.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!::MoveFileExW(temp_.c_str(), path_.c_str(), flags)) {
      return stepFailed(FileStep::PlaceNewFile, win32::lastError());
    }
    committed_ = true;
    return std::nullopt;
  }

 private:
  std::wstring path_;
  std::wstring temp_;
  HANDLE file_;
  std::int64_t end_ = 0;
  std::unique_ptr<TableFile> current_;
  bool committed_ = false;
};

}  // namespace

ReplacementStart startReplacement(const std::string& path, bool create) {
  ReplacementStart start;
  std::wstring wide;
  if (!win32::fromUtf8(path, wide)) {
    start.failure = openFailed(OpenProblem::Other, OpenStep::PathNotUtf8, path);
    return start;
  }
  std::unique_ptr<TableFile> current;
  int missing = 0;
  // Other errors leave missing at 0, so openTarget goes on to open the file and reports what that
  // attempt meets.
  if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES &&
      (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND)) {
    missing = win32::lastError().error;
  }
  // A missing folder is not created.
  if (!openTarget(path, missing, create && missing != ERROR_PATH_NOT_FOUND, start, current)) {
    return start;
  }

  std::random_device seed;
  std::mt19937 rng(seed());
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string suffix;
  std::wstring temp;
  // Only a name already in use is worth another try; a different error ends the loop at once.
  for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
    suffix = kTemporaryMark + std::to_string(rng() % 1000000000u);
    // Widened one char at a time, which is right only while the suffix is plain ASCII.
    temp = wide + std::wstring(suffix.begin(), suffix.end());
    // CREATE_NEW refuses an existing file, and share mode 0 keeps others from opening this one
    // while it is being written.
    file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    start.failure =
        openFailed(OpenProblem::Other, OpenStep::CreateTemporary, path, win32::lastError().error);
    // Built from the UTF-8 path and the last suffix tried, since temp holds the wide form.
    start.failure.otherPath = path + suffix;
    return start;
  }
  start.replacement = std::make_unique<Win32Replacement>(std::move(wide), std::move(temp), file,
                                                         std::move(current));
  return start;
}

}  // namespace tbl

#endif  // _WIN32
