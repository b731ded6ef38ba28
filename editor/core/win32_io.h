// Whole transfers on a Windows file handle (a short transfer is carried on,
// each call names its offset) and the thread's last error as a status.
// Used by the Windows file layer, as posix_io.h is by the POSIX one.
#pragma once
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "table_file.h"

namespace tbl::win32 {

// ReadFile and WriteFile take a DWORD count.
inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

inline IoStatus lastError() {
  return {static_cast<int>(::GetLastError())};
}

inline OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

// The handle is synchronous, so each call completes before it returns; the
// offset it names leaves no shared file position behind.
inline IoStatus readFullyAt(HANDLE file, void* data, std::size_t size, std::int64_t offset) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const auto chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD done = 0;
    OVERLAPPED o = at(offset);
    if (!::ReadFile(file, p, chunk, &done, &o)) return lastError();
    if (done == 0) return {ERROR_HANDLE_EOF};  // the file ended early
    p += done;
    offset += done;
    size -= done;
  }
  return {};
}

inline IoStatus writeFullyAt(HANDLE file, const void* data, std::size_t size, std::int64_t offset) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const auto chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
    DWORD done = 0;
    OVERLAPPED o = at(offset);
    if (!::WriteFile(file, p, chunk, &done, &o)) return lastError();
    if (done == 0) return {ERROR_WRITE_FAULT};
    p += done;
    offset += done;
    size -= done;
  }
  return {};
}

}  // namespace tbl::win32

#endif  // _WIN32
