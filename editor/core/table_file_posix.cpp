// Table files on POSIX systems: pread/pwrite/ftruncate on a descriptor, no
// memory mapping (a file shrunk by another program while mapped would kill
// the process with SIGBUS). Other writers are kept out with an exclusive
// flock held for as long as the file is open; readers and changes meet at
// open-file-description byte-range locks (see table_lock.h).
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "posix_io.h"
#include "table_file.h"
#include "table_file_platform.h"
#include "table_format.h"
#include "table_lock.h"

namespace tbl {
namespace {

// Owns the descriptor: closing it in the destructor also ends the flock and byte-range locks taken
// through it. Copying is deleted because two owners would close the same number twice.
class PosixTableFile final : public TableFile {
 public:
  // path, when given, is the one the file was opened by.
  explicit PosixTableFile(int fd, std::string path = {}) : fd_(fd), path_(std::move(path)) {}
  ~PosixTableFile() override { ::close(fd_); }
  PosixTableFile(const PosixTableFile&) = delete;
  PosixTableFile& operator=(const PosixTableFile&) = delete;

  IoStatus length(std::int64_t& out) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {errno};
    out = st.st_size;
    return {};
  }

  IoStatus readAt(std::int64_t offset, void* data, std::size_t size) override {
    return posix::readFullyAt(fd_, data, size, offset);
  }

  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    return posix::writeFullyAt(fd_, data, size, offset);
  }

  IoStatus setEnd(std::int64_t length) override {
    // A signal can interrupt the call before it takes effect, so EINTR means trying again.
    while (::ftruncate(fd_, length) != 0) {
      if (errno != EINTR) return {errno};
    }
    return {};
  }

  IoStatus sync() override { return posix::sync(fd_); }

  IoStatus tryLock(LockSlot slot, bool exclusive) override {
    return setLock(slot, exclusive ? F_WRLCK : F_RDLCK);
  }
  // The status is dropped: releasing a slot that is not held is no error, so releaseHold may let
  // go of Pending even though holdForReading already has.
  void unlock(LockSlot slot) override { setLock(slot, F_UNLCK); }

  IoStatus lastWritten(std::int64_t& stamp) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return {errno};
    // Nanoseconds since the epoch: 1 s and 500'000'000 ns give 1'500'000'000. The cast comes first
    // so that the product is computed in 64 bits.
    stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return {};
  }

  // Compares device and inode of the open file with what the path reaches now. Journals are opened
  // here without a path, so for them the answer stays true. stat follows links as the open did, so
  // a table reached through a link still matches.
  IoStatus stillAtPath(bool& same) override {
    same = true;
    if (path_.empty()) return {};
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) != 0) return {errno};
    if (::stat(path_.c_str(), &named) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return {errno};
      same = false;  // removed, or moved away
      return {};
    }
    same = named.st_dev == held.st_dev && named.st_ino == held.st_ino;
    return {};
  }

 private:
  // Locks or unlocks one byte without waiting: Pending is byte 4294967296, Readers the one after.
  // The range may lie past the end of the file. A shared lock needs a descriptor open for reading,
  // an exclusive one a descriptor open for writing, so holdForChange needs a ReadWrite file.
  IoStatus setLock(LockSlot slot, short type) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = lockOffset(slot);
    range.l_len = 1;
    while (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
      // A conflict gets its own status because take() polls again only on that one; other errors
      // end its wait.
      if (errno == EAGAIN || errno == EACCES) return {kLockedElsewhere};
      if (errno != EINTR) return {errno};
    }
    return {};
  }

  int fd_;
  std::string path_;
};

class PosixJournalPlace final : public JournalPlace {
 public:
  PosixJournalPlace(std::string path, std::string folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    found = false;
    return openAs(O_RDWR, out, found);
  }

  IoStatus openToRead(std::unique_ptr<TableFile>& out, bool& found) override {
    return openAs(O_RDONLY, out, found);
  }

  IoStatus create(std::unique_ptr<TableFile>& out) override {
    // O_TRUNC empties a journal already there. O_NOFOLLOW makes a symbolic link at this name fail
    // the call instead of emptying the link's target.
    int fd =
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd < 0) return {errno};
    out = std::make_unique<PosixTableFile>(fd);
    return {};
  }

  IoStatus remove() override {
    // A journal already gone counts as removed, so the call can be repeated.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return {errno};
    return {};
  }

  // A name created or removed is a change to the folder, which syncing the file itself need not
  // make durable.
  IoStatus syncFolder() override {
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno};
    const IoStatus status = posix::sync(fd);
    ::close(fd);
    return status;
  }

  std::unique_ptr<JournalPlace> sibling(const std::string& name) override {
    return std::make_unique<PosixJournalPlace>(folder_ + "/" + name, folder_);
  }

 private:
  IoStatus openAs(int access, std::unique_ptr<TableFile>& out, bool& found) {
    found = false;
    int fd = ::open(path_.c_str(), access | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    // A missing journal is a success with found false and out untouched, so callers must look at
    // found before using out.
    if (fd < 0) return errno == ENOENT ? IoStatus{} : IoStatus{errno};
    found = true;
    out = std::make_unique<PosixTableFile>(fd);
    return {};
  }

  std::string path_;
  std::string folder_;
};

}  // namespace

// Resolves links, so a table opened by its own name or through a link gets the same journal. When
// realpath fails, as for a missing file, the path is used as given. realpath allocates with
// malloc, hence free as the deleter.
std::string realFilePath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : path;
}

// "a/t" gives "a", "/t" gives "/", and "t" gives ".", so the result can be opened as a folder in
// each case.
std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string journalPath(const std::string& tablePath) {
  return realFilePath(tablePath) + "-journal";
}

std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath) {
  // Resolved once, so that the journal's name and the folder to sync come from the same path.
  const std::string real = realFilePath(tablePath);
  return std::make_unique<PosixJournalPlace>(real + "-journal", folderOf(real));
}

std::string errorText(int error) {
  return std::strerror(error);
}

ErrorKind errorKind(int error) {
  switch (error) {
    case ENOSPC:
      return ErrorKind::NoSpace;
    case EACCES:
    case EPERM:
      return ErrorKind::NotPermitted;
    case EROFS:
      return ErrorKind::ReadOnlyDisk;
    case EIO:
      return ErrorKind::DeviceError;
    case EDQUOT:
      return ErrorKind::QuotaExceeded;
    case EFBIG:
      return ErrorKind::FileTooLarge;
    default:
      return ErrorKind::Other;
  }
}

// Links are followed; a failed stat and a path that is not a regular file both give nullopt.
std::optional<std::int64_t> regularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size;
}

std::filesystem::path nativePath(const std::string& path) {
  return std::filesystem::path(path);  // bytes as given
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

OpenProblem openProblemOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return OpenProblem::Missing;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return OpenProblem::NotPermitted;
    case EISDIR:
    case ENXIO:
      return OpenProblem::NotRegular;
    case EFBIG:
    case EOVERFLOW:
      return OpenProblem::TooLarge;
    default:
      return OpenProblem::Other;
  }
}

}  // namespace

namespace {

// One attempt at opening, checking and, for a writer, locking. The failure carries the path from
// the start and is cleared on success.
OpenResult openOnce(const std::string& path, OpenMode mode) {
  OpenResult result;
  result.failure.path = path;
  int flags = (mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is
  // refused below as not a regular file.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  // Closes the descriptor on each failing way out, since no PosixTableFile owns it yet. The error
  // arrives by value, so close cannot overwrite it. result is moved from, so callers return at
  // once.
  auto fail = [&](OpenStep step, OpenProblem problem, int error) {
    if (fd >= 0) ::close(fd);
    result.failure.step = step;
    result.failure.problem = problem;
    result.failure.error = error;
    return std::move(result);
  };
  auto failed = [&](int e) { return fail(OpenStep::OpenFile, openProblemOf(e), e); };
  if (fd < 0) return failed(errno);
  struct stat st {};
  // Asks the descriptor, not the path, so the checks hold for the very file that was opened.
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return fail(OpenStep::NotRegular, OpenProblem::NotRegular, 0);
  if (st.st_size >= format::kMaxFileSize) return fail(OpenStep::TooLarge, OpenProblem::TooLarge, 0);
  // Clears only O_NONBLOCK and keeps the other status flags.
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return failed(errno);
  // Readers skip this lock and can open beside a writer. A second writer fails at once, and
  // openForReading relies on that HeldByWriter answer to tell a live writer from a dead one.
  if (mode == OpenMode::ReadWrite && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    if (e == EWOULDBLOCK) return fail(OpenStep::HeldByWriter, OpenProblem::HeldByWriter, 0);
    return failed(e);
  }
  result.failure = {};
  result.file = std::make_unique<PosixTableFile>(fd, path);
  return result;
}

}  // namespace

OpenResult openPlatformFile(const std::string& path, OpenMode mode) {
  // Another program may rename a file over the path (an import, git)
  // between the open and the lock: the file then held is one no path
  // names, and a writer opens the path again.
  constexpr int kTries = 8;
  // A file that lost its path is closed at the end of the round, which frees its flock before the
  // next open. If the path is now empty, that open reports Missing.
  for (int tries = 1;; ++tries) {
    OpenResult opened = openOnce(path, mode);
    if (!opened.file || mode != OpenMode::ReadWrite) return opened;
    bool same = false;
    if (IoStatus s = opened.file->stillAtPath(same); !s) {
      OpenResult r;
      r.failure = openFailed(openProblemOf(s.error), OpenStep::OpenFile, path, s.error);
      return r;
    }
    if (same) return opened;
    if (tries == kTries) {
      OpenResult r;
      r.failure = openFailed(OpenProblem::Replaced, OpenStep::KeptReplaced, path);
      return r;
    }
  }
}

// Returns the names, without folder, of the journals it passes, which openForWriting hands on to
// removeLeftoverSuperJournals. A folder error ends the walk with what was found so far.
std::vector<std::string> removeLeftoverTemporaries(const std::string& realPath) {
  const std::string table = fileNameOf(realPath);
  std::vector<std::string> journals;
  std::error_code error;
  std::filesystem::directory_iterator it(folderOf(realPath), error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (isJournalName(name)) journals.push_back(name);
    if (!isTemporaryOf(name, table)) continue;
    const std::string path = it->path().string();
    // A file its writer still holds is in use; one nobody holds is left over.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // The order matters: the name is compared only once the lock is held, so a different file put
    // there since the open is not deleted. lstat looks at the name itself, not at a link's target.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  return journals;
}

}  // namespace tbl

#endif  // !_WIN32
