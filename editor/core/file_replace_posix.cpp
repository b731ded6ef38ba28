// Whole-file replacement on POSIX systems: a temporary file beside the
// target, fsync, rename over the target, fsync of the folder. The new file
// is locked before it takes the target's name, so no writer slips in
// between the rename and the end of the replacement.
#ifndef _WIN32

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "file_replace_platform.h"
#include "posix_io.h"
#include "table_file_platform.h"

namespace tbl {
namespace {

// Renames from to to unless to exists. Where the file system cannot rename
// that way, a hard link does the same.
int renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

class PosixReplacement final : public FileReplacement {
 public:
  PosixReplacement(std::string path, std::string temp, int fd, std::unique_ptr<TableFile> current)
      : path_(std::move(path)), temp_(std::move(temp)), fd_(fd), current_(std::move(current)) {}
  ~PosixReplacement() override {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
  }
  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;

  TableFile* current() override { return current_.get(); }
  bool committed() const override { return committed_; }

  IoStatus write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd_, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return {errno};
      }
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return {};
  }

  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    return posix::writeFullyAt(fd_, data, size, offset);
  }

  std::optional<FileFailure> commit() override {
    if (IoStatus s = posix::sync(fd_); !s) return stepFailed(FileStep::SyncNewFile, s);
    // Another program's file at the path is not ours to replace.
    if (current_) {
      if (auto e = checkStillAtPath(*current_)) return e;
    }
    if (current_) {
      if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        return FileFailure{FileStep::PlaceNewFile, errno};
      }
    } else if (int e = renameNoReplace(temp_, path_)) {
      return FileFailure{FileStep::PlaceNewFile, e};
    }
    committed_ = true;
    // The new name is durable only once the folder is.
    int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return FileFailure{FileStep::SyncNewFolder, errno};
    IoStatus s = posix::sync(folder);
    ::close(folder);
    if (!s) return stepFailed(FileStep::SyncNewFolder, s);
    return std::nullopt;
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_;
  std::unique_ptr<TableFile> current_;
  bool committed_ = false;
};

}  // namespace

ReplacementStart startReplacement(const std::string& path, bool create) {
  ReplacementStart start;
  std::unique_ptr<TableFile> current;
  struct stat st {};
  const int missing = ::stat(path.c_str(), &st) != 0 && errno == ENOENT ? ENOENT : 0;
  if (!openTarget(path, missing, create, start, current)) return start;
  const mode_t mode = current ? st.st_mode & 07777 : 0666;
  // The new file goes beside the file itself and takes its name: a symbolic
  // link to the table stays a link.
  const std::string real = realFilePath(path);

  // A fresh name beside the target, created here and nowhere else.
  std::random_device seed;
  std::mt19937 rng(seed());
  int fd = -1;
  std::string temp;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = real + kTemporaryMark + std::to_string(rng() % 1000000000u);
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  auto failed = [&](int error) {
    start.failure = openFailed(OpenProblem::Other, OpenStep::CreateTemporary, path, error);
    start.failure.otherPath = temp;
    return std::move(start);
  };
  if (fd < 0) return failed(errno);
  // The creation mode went through the umask; a replaced file keeps its own.
  if ((current && ::fchmod(fd, mode) != 0) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return failed(e);
  }
  start.replacement =
      std::make_unique<PosixReplacement>(real, std::move(temp), fd, std::move(current));
  return start;
}

}  // namespace tbl

#endif  // !_WIN32
