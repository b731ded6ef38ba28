// Table files on POSIX systems: pread/pwrite/ftruncate on a descriptor, no
// memory mapping (a file shrunk by another program while mapped would kill
// the process with SIGBUS). Other writers are kept out with an exclusive
// flock held for as long as the file is open; readers take no lock.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix_io.h"
#include "table_file.h"
#include "table_format.h"

namespace tbl {
namespace {

class PosixTableFile final : public TableFile {
 public:
  explicit PosixTableFile(int fd) : fd_(fd) {}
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
    while (::ftruncate(fd_, length) != 0) {
      if (errno != EINTR) return {errno};
    }
    return {};
  }

  IoStatus sync() override { return posix::sync(fd_); }

 private:
  int fd_;
};

class PosixJournalPlace final : public JournalPlace {
 public:
  PosixJournalPlace(std::string path, std::string folder)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    found = false;
    int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? IoStatus{} : IoStatus{errno};
    found = true;
    out = std::make_unique<PosixTableFile>(fd);
    return {};
  }

  IoStatus create(std::unique_ptr<TableFile>& out) override {
    int fd =
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd < 0) return {errno};
    out = std::make_unique<PosixTableFile>(fd);
    return {};
  }

  IoStatus remove() override {
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return {errno};
    return {};
  }

  IoStatus syncFolder() override {
    int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno};
    const IoStatus status = posix::sync(fd);
    ::close(fd);
    return status;
  }

 private:
  std::string path_;
  std::string folder_;
};

}  // namespace

std::string journalPath(const std::string& tablePath) {
  return tablePath + "-journal";
}

std::unique_ptr<JournalPlace> journalPlaceFor(const std::string& tablePath) {
  const auto slash = tablePath.rfind('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : tablePath.substr(0, slash);
  return std::make_unique<PosixJournalPlace>(journalPath(tablePath), std::move(folder));
}

std::string errorText(int error) {
  return std::strerror(error);
}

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

OpenResult openTableFile(const std::string& path, OpenMode mode) {
  OpenResult result;
  int flags = (mode == OpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  // O_NONBLOCK so that opening a FIFO does not wait for a writer; it is
  // refused below as not a regular file.
  int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    result.error = path + ": " + errorText(e);
    result.systemError = e;
    result.problem = openProblemOf(e);
    return result;
  }
  auto fail = [&](std::string why, OpenProblem problem, int error = 0) {
    ::close(fd);
    result.error = path + ": " + std::move(why);
    result.problem = problem;
    result.systemError = error;
    return std::move(result);
  };
  auto failed = [&](int e) { return fail(errorText(e), openProblemOf(e), e); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed(errno);
  if (!S_ISREG(st.st_mode)) return fail("not a regular file", OpenProblem::NotRegular);
  if (st.st_size >= format::kMaxFileSize)
    return fail("file of 2 GiB or more", OpenProblem::TooLarge);
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) return failed(errno);
  if (mode == OpenMode::ReadWrite && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    result.heldByWriter = e == EWOULDBLOCK;
    if (e == EWOULDBLOCK) return fail("held by another writer", OpenProblem::HeldByWriter);
    return failed(e);
  }
  result.file = std::make_unique<PosixTableFile>(fd);
  return result;
}

}  // namespace tbl

#endif  // !_WIN32
