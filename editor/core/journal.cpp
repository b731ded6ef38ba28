#include "journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "table_format.h"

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

// Reads the whole journal once: header, entry bounds and checksums.
Check checkJournal(TableFile& journal, JournalInfo& info, FileFailure& error) {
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
  return Check::Valid;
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

// What putBackFromJournal found at the journal's place.
enum class Found { Nothing, Invalid, Applied };

// Opens the journal at place and, when it is whole, writes the table's old
// bytes back from it. The journal is closed again on return; an invalid one
// is left where it is, for the caller to judge.
std::optional<FileFailure> putBackFromJournal(JournalPlace& place, TableFile& table, Found& found) {
  found = Found::Nothing;
  bool exists = false;
  std::unique_ptr<TableFile> journal;
  if (IoStatus s = place.open(journal, exists); !s) return stepFailed(FileStep::ReadJournal, s);
  if (!exists) return std::nullopt;
  JournalInfo info;
  FileFailure error;
  switch (checkJournal(*journal, info, error)) {
    case Check::Failed:
      return error;
    case Check::Invalid:
      found = Found::Invalid;
      return std::nullopt;
    case Check::Valid:
      break;
  }
  if (auto e = applyJournal(*journal, info, table)) return e;
  found = Found::Applied;
  return std::nullopt;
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

JournaledChange::JournaledChange(TableFile& table, JournalPlace& place)
    : table_(table), place_(place) {}

JournaledChange::~JournaledChange() = default;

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
  return std::nullopt;
}

std::optional<FileFailure> JournaledChange::commit() {
  if (IoStatus s = table_.sync(); !s) return stepFailed(FileStep::SyncTable, s);
  journal_.reset();  // closed first: some systems remove no open file
  if (IoStatus s = removeOrEmpty(place_); !s) return stepFailed(FileStep::RemoveJournal, s);
  return std::nullopt;
}

std::optional<FileFailure> JournaledChange::rollback() {
  journal_.reset();
  Found found = Found::Nothing;
  if (auto e = putBackFromJournal(place_, table_, found)) return e;
  if (found != Found::Applied) return FileFailure{FileStep::JournalDamaged};
  removeOrEmpty(place_);  // the table is as it was; a journal left over repeats that
  return std::nullopt;
}

std::optional<FileFailure> recoverTable(TableFile& table, JournalPlace& place, Recovered* what) {
  if (what) *what = Recovered::Nothing;
  Found found = Found::Nothing;
  if (auto e = putBackFromJournal(place, table, found)) return e;
  switch (found) {
    case Found::Nothing:
      return std::nullopt;
    case Found::Invalid:
      if (IoStatus s = place.remove(); !s) return stepFailed(FileStep::RemoveJournal, s);
      place.syncFolder();
      if (what) *what = Recovered::Discarded;
      return std::nullopt;
    case Found::Applied:
      break;
  }
  if (IoStatus s = removeOrEmpty(place); !s) return stepFailed(FileStep::RemoveJournal, s);
  if (what) *what = Recovered::RolledBack;
  return std::nullopt;
}

}  // namespace tbl
