#include "journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "table_format.h"
#include "table_lock.h"

namespace tbl {
namespace {

// Journal file layout (little-endian):
//   0  8  magic
//   8  8  the table's length before the change
//  16  8  number of entries
//  24  8  payload bytes, after the header
//  32  8  checksum of the payload
//  40  8  checksum of bytes 0-39
//  48 16  zero
// Payload: per entry its offset (8), its size (8) and the table's bytes.
constexpr std::array<std::uint8_t, 8> kMagic = {'t', 'b', 'l', 'j', 'r', 'n', 'l', '1'};
constexpr std::int64_t kJournalHeaderSize = 64;
constexpr std::int64_t kEntryHeadSize = 16;
constexpr std::size_t kChunkSize = std::size_t{4} << 20;

void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A Fletcher-style sum over 64-bit words in four independent lanes: it runs
// at memory speed, and a torn write (a block of zeros or of older bytes)
// changes it.
class Checksum {
 public:
  void update(const std::uint8_t* p, std::size_t n) {
    if (pending_ > 0) {
      const std::size_t take = std::min(n, kBlock - pending_);
      std::memcpy(block_.data() + pending_, p, take);
      pending_ += take;
      p += take;
      n -= take;
      if (pending_ < kBlock) return;
      add(block_.data());
      pending_ = 0;
    }
    if (n >= kBlock) {
      const std::size_t blocks = n / kBlock;
      addBlocks(p, blocks);
      p += blocks * kBlock;
      n -= blocks * kBlock;
    }
    std::memcpy(block_.data(), p, n);
    pending_ = n;
  }

  std::uint64_t finish() {
    length_ += pending_;
    if (pending_ > 0) {
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(pending_), block_.end(), 0);
      add(block_.data());
    }
    std::uint64_t h = length_;
    for (int i = 0; i < 4; ++i) {
      h = (h ^ a_[i]) * 0x100000001B3ULL;
      h = (h ^ b_[i]) * 0x100000001B3ULL;
      h ^= h >> 29;
    }
    return h;
  }

 private:
  static constexpr std::size_t kBlock = 32;

  static std::uint64_t word(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::big) return get64(p);
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }

  void add(const std::uint8_t* p) { addBlocks(p, 1); }

  void addBlocks(const std::uint8_t* p, std::size_t blocks) {
    std::uint64_t a0 = a_[0], a1 = a_[1], a2 = a_[2], a3 = a_[3];
    std::uint64_t b0 = b_[0], b1 = b_[1], b2 = b_[2], b3 = b_[3];
    for (std::size_t k = 0; k < blocks; ++k, p += kBlock) {
      a0 += word(p);
      a1 += word(p + 8);
      a2 += word(p + 16);
      a3 += word(p + 24);
      b0 += a0;
      b1 += a1;
      b2 += a2;
      b3 += a3;
    }
    a_ = {a0, a1, a2, a3};
    b_ = {b0, b1, b2, b3};
    length_ += blocks * kBlock;
  }

  std::array<std::uint64_t, 4> a_{};
  std::array<std::uint64_t, 4> b_{};
  std::array<std::uint8_t, kBlock> block_{};
  std::size_t pending_ = 0;
  std::uint64_t length_ = 0;
};

std::uint64_t headerSum(const std::uint8_t* header) {
  Checksum sum;
  sum.update(header, 40);
  return sum.finish();
}

FileFailure stepFailed(FileStep step, IoStatus status) {
  return {step, status.error};
}

struct JournalInfo {
  std::int64_t originalLength = 0;
  std::uint64_t entries = 0;
  std::int64_t payload = 0;
};

enum class Check { Valid, Invalid, Failed };

// Reads the whole journal once: header, entry bounds and checksums. A
// journal is taken only if it could have come from this table: its old
// length is one the tool writes, and every byte it would put back past the
// table's end now is in it (a change that cuts the table saves what it
// cuts), so a rollback never makes up bytes.
Check checkJournal(TableFile& journal, std::int64_t tableLength, JournalInfo& info,
                   FileFailure& error) {
  std::int64_t length = 0;
  if (IoStatus s = journal.length(length); !s) {
    error = stepFailed(FileStep::ReadJournal, s);
    return Check::Failed;
  }
  if (length < kJournalHeaderSize) return Check::Invalid;
  std::array<std::uint8_t, kJournalHeaderSize> header{};
  if (IoStatus s = journal.readAt(0, header.data(), header.size()); !s) {
    error = stepFailed(FileStep::ReadJournal, s);
    return Check::Failed;
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), header.begin())) return Check::Invalid;
  if (get64(header.data() + 40) != headerSum(header.data())) return Check::Invalid;
  info.originalLength = static_cast<std::int64_t>(get64(header.data() + 8));
  info.entries = get64(header.data() + 16);
  info.payload = static_cast<std::int64_t>(get64(header.data() + 24));
  if (info.originalLength < 0 || info.originalLength >= format::kMaxFileSize || info.payload < 0 ||
      info.payload > length - kJournalHeaderSize) {
    return Check::Invalid;
  }

  Checksum sum;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(info.payload, kChunkSize)) + 1);
  std::int64_t pos = kJournalHeaderSize;
  const std::int64_t end = kJournalHeaderSize + info.payload;
  std::uint64_t entries = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> saved;  // [from, to) past the table's end
  while (pos < end) {
    std::uint8_t head[kEntryHeadSize];
    if (end - pos < kEntryHeadSize) return Check::Invalid;
    if (IoStatus s = journal.readAt(pos, head, sizeof head); !s) {
      error = stepFailed(FileStep::ReadJournal, s);
      return Check::Failed;
    }
    sum.update(head, sizeof head);
    pos += kEntryHeadSize;
    const auto offset = static_cast<std::int64_t>(get64(head));
    const auto size = static_cast<std::int64_t>(get64(head + 8));
    if (offset < 0 || size < 0 || offset > info.originalLength ||
        size > info.originalLength - offset || size > end - pos) {
      return Check::Invalid;
    }
    if (offset + size > tableLength)
      saved.emplace_back(std::max(offset, tableLength), offset + size);
    for (std::int64_t done = 0; done < size;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kChunkSize));
      if (IoStatus s = journal.readAt(pos, buffer.data(), n); !s) {
        error = stepFailed(FileStep::ReadJournal, s);
        return Check::Failed;
      }
      sum.update(buffer.data(), n);
      pos += static_cast<std::int64_t>(n);
      done += static_cast<std::int64_t>(n);
    }
    ++entries;
  }
  if (entries != info.entries || sum.finish() != get64(header.data() + 32)) return Check::Invalid;
  std::sort(saved.begin(), saved.end());
  std::int64_t covered = tableLength;
  for (const auto& [from, to] : saved) {
    if (from > covered) break;
    covered = std::max(covered, to);
  }
  if (covered < info.originalLength) return Check::Invalid;
  return Check::Valid;
}

// Opens the journal at place (to read only, or also to write) and checks
// it against the table.
std::optional<FileFailure> openJournal(JournalPlace& place, TableFile& table, bool writable,
                                       std::unique_ptr<TableFile>& journal, JournalInfo& info,
                                       JournalState& state) {
  state = JournalState::None;
  bool exists = false;
  if (IoStatus s = writable ? place.open(journal, exists) : place.openToRead(journal, exists); !s) {
    return stepFailed(FileStep::ReadJournal, s);
  }
  if (!exists) return std::nullopt;
  std::int64_t tableLength = 0;
  if (IoStatus s = table.length(tableLength); !s) return stepFailed(FileStep::Length, s);
  FileFailure error;
  switch (checkJournal(*journal, tableLength, info, error)) {
    case Check::Failed:
      return error;
    case Check::Invalid:
      state = JournalState::Incomplete;
      break;
    case Check::Valid:
      state = JournalState::Complete;
      break;
  }
  return std::nullopt;
}

// Writes the journal's saved bytes back into the table and gives it its old
// length. Safe to repeat: it only ever writes the old image.
std::optional<FileFailure> applyJournal(TableFile& journal, const JournalInfo& info,
                                        TableFile& table) {
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(info.payload, kChunkSize)) + 1);
  std::int64_t pos = kJournalHeaderSize;
  const std::int64_t end = kJournalHeaderSize + info.payload;
  while (pos < end) {
    std::uint8_t head[kEntryHeadSize];
    if (IoStatus s = journal.readAt(pos, head, sizeof head); !s) {
      return stepFailed(FileStep::ReadJournal, s);
    }
    pos += kEntryHeadSize;
    const auto offset = static_cast<std::int64_t>(get64(head));
    const auto size = static_cast<std::int64_t>(get64(head + 8));
    for (std::int64_t done = 0; done < size;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kChunkSize));
      if (IoStatus s = journal.readAt(pos, buffer.data(), n); !s) {
        return stepFailed(FileStep::ReadJournal, s);
      }
      if (IoStatus s = table.writeAt(offset + done, buffer.data(), n); !s) {
        return stepFailed(FileStep::PutBack, s);
      }
      pos += static_cast<std::int64_t>(n);
      done += static_cast<std::int64_t>(n);
    }
  }
  if (IoStatus s = table.setEnd(info.originalLength); !s) {
    return stepFailed(FileStep::PutBack, s);
  }
  if (IoStatus s = table.sync(); !s) return stepFailed(FileStep::SyncTable, s);
  return std::nullopt;
}

// Opens the journal at place and, when it is complete, writes the table's
// old bytes back from it (state Complete on return means applied). The
// journal is closed again on return; an incomplete one is left where it is,
// for the caller to judge.
std::optional<FileFailure> putBackFromJournal(JournalPlace& place, TableFile& table,
                                              JournalState& state) {
  std::unique_ptr<TableFile> journal;
  JournalInfo info;
  if (auto e = openJournal(place, table, true, journal, info, state)) return e;
  if (state != JournalState::Complete) return std::nullopt;
  return applyJournal(*journal, info, table);
}

// Makes a journal that could not be removed harmless: an empty journal is
// incomplete, so the next open leaves the table as it is.
IoStatus removeOrEmpty(JournalPlace& place) {
  const IoStatus removed = place.remove();
  if (removed) {
    place.syncFolder();  // the removal is the commit; a failed sync only delays it
    return {};
  }
  std::unique_ptr<TableFile> journal;
  bool found = false;
  if (!place.open(journal, found)) return removed;
  if (found && !(journal->setEnd(0) && journal->sync())) return removed;
  return {};
}

}  // namespace

JournaledChange::JournaledChange(TableFile& table, JournalPlace& place,
                                 std::chrono::milliseconds wait)
    : table_(table), place_(place), wait_(wait) {}

JournaledChange::~JournaledChange() {
  if (holding_) releaseHold(table_);
}

void JournaledChange::keep(std::int64_t offset, std::int64_t size) {
  ranges_.push_back({offset, size});
}

std::optional<FileFailure> JournaledChange::begin() {
  if (IoStatus s = table_.length(originalLength_); !s) return stepFailed(FileStep::Length, s);
  std::vector<Range> kept;
  std::int64_t largest = 0;
  for (const Range& r : ranges_) {
    const std::int64_t from = std::max<std::int64_t>(r.offset, 0);
    const std::int64_t to = std::min(r.offset + r.size, originalLength_);
    if (to > from) {
      kept.push_back({from, to - from});
      largest = std::max(largest, to - from);
    }
  }

  if (IoStatus s = place_.create(journal_); !s) return stepFailed(FileStep::CreateJournal, s);
  auto failed = [&](FileStep step, IoStatus s) {
    journal_.reset();
    place_.remove();  // what is left is incomplete, or describes the untouched table
    return stepFailed(step, s);
  };

  Checksum sum;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(largest, kChunkSize)) + 1);
  std::int64_t pos = kJournalHeaderSize;
  for (const Range& r : kept) {
    std::uint8_t head[kEntryHeadSize];
    put64(head, static_cast<std::uint64_t>(r.offset));
    put64(head + 8, static_cast<std::uint64_t>(r.size));
    if (IoStatus s = journal_->writeAt(pos, head, sizeof head); !s) {
      return failed(FileStep::WriteJournal, s);
    }
    sum.update(head, sizeof head);
    pos += kEntryHeadSize;
    for (std::int64_t done = 0; done < r.size;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(r.size - done, kChunkSize));
      if (IoStatus s = table_.readAt(r.offset + done, buffer.data(), n); !s) {
        return failed(FileStep::ReadRecords, s);
      }
      if (IoStatus s = journal_->writeAt(pos, buffer.data(), n); !s) {
        return failed(FileStep::WriteJournal, s);
      }
      sum.update(buffer.data(), n);
      pos += static_cast<std::int64_t>(n);
      done += static_cast<std::int64_t>(n);
    }
  }

  std::array<std::uint8_t, kJournalHeaderSize> header{};
  std::copy(kMagic.begin(), kMagic.end(), header.begin());
  put64(header.data() + 8, static_cast<std::uint64_t>(originalLength_));
  put64(header.data() + 16, kept.size());
  put64(header.data() + 24, static_cast<std::uint64_t>(pos - kJournalHeaderSize));
  put64(header.data() + 32, sum.finish());
  put64(header.data() + 40, headerSum(header.data()));
  if (IoStatus s = journal_->writeAt(0, header.data(), header.size()); !s) {
    return failed(FileStep::WriteJournal, s);
  }
  if (IoStatus s = journal_->sync(); !s) return failed(FileStep::SyncJournal, s);
  if (IoStatus s = place_.syncFolder(); !s) return failed(FileStep::SyncFolder, s);
  // Readers go on reading while the journal is written; the table changes
  // only once they have let go, and none starts until the change ends.
  const LockWait held = holdForChange(table_, wait_);
  if (!held)
    return failed(held.timedOut ? FileStep::WaitForReaders : FileStep::LockFile, held.status);
  holding_ = true;
  return std::nullopt;
}

void JournaledChange::release() {
  if (holding_) releaseHold(table_);
  holding_ = false;
}

std::optional<FileFailure> JournaledChange::commit() {
  if (IoStatus s = table_.sync(); !s) return stepFailed(FileStep::SyncTable, s);
  journal_.reset();  // closed first: some systems remove no open file
  if (IoStatus s = removeOrEmpty(place_); !s) return stepFailed(FileStep::RemoveJournal, s);
  release();  // only now: the journal's removal is what commits the change
  return std::nullopt;
}

std::optional<FileFailure> JournaledChange::rollback() {
  journal_.reset();
  JournalState state = JournalState::None;
  if (auto e = putBackFromJournal(place_, table_, state)) return e;
  if (state != JournalState::Complete) return FileFailure{FileStep::JournalDamaged};
  removeOrEmpty(place_);  // the table is as it was; a journal left over repeats that
  release();
  return std::nullopt;
}

std::optional<FileFailure> judgeJournal(TableFile& table, JournalPlace& place,
                                        JournalState& state) {
  std::unique_ptr<TableFile> journal;
  JournalInfo info;
  return openJournal(place, table, false, journal, info, state);
}

std::optional<FileFailure> recoverTable(TableFile& table, JournalPlace& place, Recovered* what,
                                        std::chrono::milliseconds wait) {
  if (what) *what = Recovered::Nothing;
  JournalState state = JournalState::None;
  {
    std::unique_ptr<TableFile> journal;
    JournalInfo info;
    if (auto e = openJournal(place, table, false, journal, info, state)) return e;
  }
  switch (state) {
    case JournalState::None:
      return std::nullopt;
    case JournalState::Incomplete:
      // The table was never touched after it. One that cannot be removed
      // (a folder this user cannot write) is harmless, and left to a writer
      // that can.
      if (place.remove()) {
        place.syncFolder();
        if (what) *what = Recovered::Discarded;
      }
      return std::nullopt;
    case JournalState::Complete:
      break;
  }
  // No reader may see the table while it is put back.
  const LockWait held = holdForChange(table, wait);
  if (!held) {
    return FileFailure{held.timedOut ? FileStep::WaitForReaders : FileStep::LockFile,
                       held.status.error};
  }
  std::optional<FileFailure> failure = putBackFromJournal(place, table, state);
  if (!failure && state == JournalState::Complete) {
    if (IoStatus s = removeOrEmpty(place); !s) {
      failure = stepFailed(FileStep::RemoveJournal, s);
    } else if (what) {
      *what = Recovered::RolledBack;
    }
  }
  releaseHold(table);
  return failure;
}

}  // namespace tbl
