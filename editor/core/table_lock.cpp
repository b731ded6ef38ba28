#include "table_lock.h"

#include <algorithm>
#include <thread>

namespace tbl {
namespace {

using Clock = std::chrono::steady_clock;

// Polls the slot until it is taken or the time is up: neither platform
// waits for a byte-range lock with a bound.
LockWait take(TableFile& file, LockSlot slot, bool exclusive, Clock::time_point deadline) {
  std::chrono::microseconds pause{200};
  for (;;) {
    const IoStatus s = file.tryLock(slot, exclusive);
    if (s) return {};
    if (s.error != kLockedElsewhere) return {s};
    if (Clock::now() >= deadline) return {{}, true};
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

}  // namespace

LockWait holdForReading(TableFile& file, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  // Pending first: a writer waiting for the readers keeps new ones out.
  if (LockWait w = take(file, LockSlot::Pending, false, deadline); !w) return w;
  LockWait w = take(file, LockSlot::Readers, false, deadline);
  file.unlock(LockSlot::Pending);
  return w;
}

LockWait holdForChange(TableFile& file, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  if (LockWait w = take(file, LockSlot::Pending, true, deadline); !w) return w;
  LockWait w = take(file, LockSlot::Readers, true, deadline);
  if (!w) file.unlock(LockSlot::Pending);
  return w;
}

void releaseHold(TableFile& file) {
  file.unlock(LockSlot::Readers);
  file.unlock(LockSlot::Pending);
}

}  // namespace tbl
