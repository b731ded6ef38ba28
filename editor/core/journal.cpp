#include "journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "journal_format.h"
#include "super_journal.h"
#include "table_format.h"
#include "table_lock.h"

namespace tbl {
namespace {

using journal_format::Checksum;
using journal_format::get64;
using journal_format::put64;

// Journal file layout (little-endian):
//   0  8  magic
//   8  8  the table's length before the change
//  16  8  number of entries
//  24  8  payload bytes, after the header
//  32  8  checksum of the payload
//  40  8  checksum of bytes 0-39 (and of 48-63 when they are not zero)
//  48  8  length of the super-journal's name; 0 when the change is of this
//         table alone
//  56  8  checksum of that name
// Payload: per entry its offset (8), its size (8) and the table's bytes;
// then the super-journal's name (a file beside the journal).
constexpr std::array<std::uint8_t, 8> kMagic = {'t', 'b', 'l', 'j', 'r', 'n', 'l', '1'};
constexpr std::int64_t kJournalHeaderSize = 64;
constexpr std::int64_t kEntryHeadSize = 16;
constexpr std::size_t kChunkSize = std::size_t{4} << 20;

constexpr std::uint64_t kMaxSuperName = 4096;

std::uint64_t headerSum(const std::uint8_t* header) {
  Checksum sum;
  sum.update(header, 40);
  if (std::any_of(header + 48, header + 64, [](std::uint8_t b) { return b != 0; })) {
    sum.update(header + 48, 16);
  }
  return sum.finish();
}

std::uint64_t textSum(const std::string& text) {
  Checksum sum;
  sum.update(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return sum.finish();
}

FileFailure stepFailed(FileStep step, IoStatus status) {
  return {step, status.error};
}

struct JournalInfo {
  std::int64_t originalLength = 0;
  std::uint64_t entries = 0;
  std::int64_t payload = 0;
  std::string super;  // the super-journal's name, when the change spans tables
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
  const std::uint64_t nameLength = get64(header.data() + 48);
  if (nameLength == 0) return Check::Valid;
  if (nameLength > kMaxSuperName || static_cast<std::int64_t>(nameLength) > length - end) {
    return Check::Invalid;
  }
  info.super.resize(static_cast<std::size_t>(nameLength));
  if (IoStatus s = journal.readAt(end, info.super.data(), info.super.size()); !s) {
    error = stepFailed(FileStep::ReadJournal, s);
    return Check::Failed;
  }
  if (textSum(info.super) != get64(header.data() + 56)) return Check::Invalid;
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
  if (state == JournalState::Complete && !info.super.empty()) {
    // A change of several tables is undone only while its super-journal
    // stands whole; without it the change was committed, and the table is
    // as it was left.
    bool complete = false;
    if (IoStatus s = superJournalComplete(place, info.super, complete); !s) {
      return stepFailed(FileStep::ReadJournal, s);
    }
    if (!complete) state = JournalState::Incomplete;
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

// Removes a super-journal once no journal beside it still names it: the
// last table of its change has been rolled back, or it was never whole.
// Left in place on any doubt; with no journal naming it, it changes nothing.
void retireSuperJournal(JournalPlace& place, TableFile& table, const std::string& super) {
  std::vector<std::string> journals;
  bool complete = false;
  if (super.empty() || !superJournalComplete(place, super, complete, &journals)) return;
  for (const std::string& name : journals) {
    const std::unique_ptr<JournalPlace> at = place.sibling(name);
    if (!at) return;
    std::unique_ptr<TableFile> journal;
    JournalInfo info;
    JournalState state = JournalState::None;
    // Judged against this table's length only to read its name: any journal
    // that still names the super-journal keeps it.
    if (openJournal(*at, table, false, journal, info, state)) return;
    if (state != JournalState::None && info.super == super) return;
  }
  if (const std::unique_ptr<JournalPlace> at = place.sibling(super)) {
    if (at->remove()) at->syncFolder();
  }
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

void JournaledChange::nameSuperJournal(std::string name) {
  super_ = std::move(name);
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
  if (!super_.empty()) {
    if (IoStatus s = journal_->writeAt(pos, super_.data(), super_.size()); !s) {
      return failed(FileStep::WriteJournal, s);
    }
    put64(header.data() + 48, super_.size());
    put64(header.data() + 56, textSum(super_));
  }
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
  std::string super;
  {
    std::unique_ptr<TableFile> journal;
    JournalInfo info;
    if (auto e = openJournal(place, table, false, journal, info, state)) return e;
    super = info.super;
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
        if (what) *what = super.empty() ? Recovered::Discarded : Recovered::Committed;
        // A super-journal cut short, left by a writer that died before any
        // table changed, goes with the journals that name it.
        retireSuperJournal(place, table, super);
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
    } else {
      if (what) *what = Recovered::RolledBack;
      // The last table of a change rolled back retires its super-journal.
      retireSuperJournal(place, table, super);
    }
  }
  releaseHold(table);
  return failure;
}

}  // namespace tbl
