// Waiting for the locks of a table file, after SQLite's file locks: a
// session's writer holds the file from open to close (one writer at a
// time); each change of the file also holds, for its duration only, a lock
// that readers share. A reader waits for a change in progress, reads, and
// lets go; a change waits for the readers reading. A writer waiting for
// readers holds the Pending slot, so no new reader starts and readers in a
// loop cannot keep a change out for good.
//
// The slots are byte ranges far past any table's data (tables stay below
// 2 GiB): open-file-description locks (F_OFD_SETLK) on POSIX, which are
// apart from the writer's flock and go away with the file or the process;
// LockFileEx ranges on Windows, which no read or write of the data meets.
#pragma once

#include <chrono>
#include <cstdint>

#include "table_file.h"

namespace tbl {

// tryLock's status when another file holds a conflicting lock.
inline constexpr int kLockedElsewhere = -1;

// Each slot is one byte, 4 GiB on.
constexpr std::int64_t lockOffset(LockSlot slot) {
  return (std::int64_t{1} << 32) + (slot == LockSlot::Pending ? 0 : 1);
}

struct LockWait {
  IoStatus status;        // the system's error when a call failed
  bool timedOut = false;  // the other side did not let go in time
  explicit operator bool() const { return status && !timedOut; }
};

// Shares the readers' slot, waiting up to wait for a change in progress.
LockWait holdForReading(TableFile& file, std::chrono::milliseconds wait);
// Holds both slots, waiting up to wait for the readers reading.
LockWait holdForChange(TableFile& file, std::chrono::milliseconds wait);
// Lets go of both slots.
void releaseHold(TableFile& file);

}  // namespace tbl
