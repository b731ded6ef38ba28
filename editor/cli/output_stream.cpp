/*
 * Sends stream output to a file descriptor and remembers the first error. Characters gather in
 * buffer_ until it is full, a larger piece arrives or a sync is asked for; each of these goes
 * through flushBuffer, which keeps the bytes in order. Once error_ is set, nothing more is
 * written. finishOutput settles the exit status at the end.
 */
#include "output_stream.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tbl::cli {
namespace {

long writeSome(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
  // _write returns an int, so a count is capped at 1 GiB; the loop in writeAll sends the rest.
  const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
  return ::_write(fd, data, chunk);
#else
  return static_cast<long>(::write(fd, data, size));
#endif
}

}  // namespace

bool FdOutput::writeAll(const char* data, std::size_t size) {
  while (size > 0) {
    const long n = writeSome(fd_, data, size);
    if (n < 0) {
      // A signal cut in before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (n == 0) {  // no progress and no reason: do not spin
      error_ = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FdOutput::flushBuffer() {
  // Must be measured before setp, which moves pptr back to the start.
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (error_ != 0) return false;  // everything after a failed write is dropped
  return writeAll(buffer_.data(), pending);
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!flushBuffer()) return traits_type::eof();
  // An eof argument asks only for a flush; not_eof gives a value that doesn't read as failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize FdOutput::xsputn(const char* data, std::streamsize size) {
  if (error_ != 0) return 0;
  const auto n = static_cast<std::size_t>(size);
  if (n <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), data, n);
    // The cast to int holds, as n is at most the buffer's 65536 bytes.
    pbump(static_cast<int>(n));
    return size;
  }
  // Too big for what is left: send the buffer, then this piece directly.
  if (!flushBuffer() || !writeAll(data, n)) return 0;
  return size;
}

int FdOutput::sync() {
  return flushBuffer() ? 0 : -1;
}

int finishOutput(int code, FdOutput& out, FdOutput& err) {
  // Flushed before error() is read, so a failure on the last buffered bytes is seen.
  out.pubsync();
  if (out.error() != 0) {
    std::string message = "tblcli: cannot write standard output: ";
    message += std::strerror(out.error());
    if (code == 0) message += " (the command itself succeeded)";
    message += '\n';
    err.sputn(message.data(), static_cast<std::streamsize>(message.size()));
  }
  err.pubsync();
  // Lost error text also turns success into 1.
  if (code == 0 && (out.error() != 0 || err.error() != 0)) return 1;
  return code;
}

}  // namespace tbl::cli
