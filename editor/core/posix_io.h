// Whole transfers and syncs on a POSIX descriptor: a short transfer is
// carried on, an interrupted call is repeated. Used by the POSIX file layer.
#pragma once
#ifndef _WIN32

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "table_file.h"

namespace tbl::posix {

inline IoStatus readFullyAt(int fd, void* data, std::size_t size, std::int64_t offset) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno};
    }
    if (n == 0) return {EIO};  // the file ended early
    p += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

inline IoStatus writeFullyAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {errno};
    }
    p += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

inline IoStatus sync(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return {errno};
  }
  return {};
}

}  // namespace tbl::posix

#endif
