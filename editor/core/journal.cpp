#include "journal.h"

#include <algorithm>
#include <array>

#include "file_chunks.h"
#include "journal_format.h"
#include "super_journal.h"
#include "table_format.h"
#include "table_lock.h"

namespace tbl {
namespace {

using journal_format::Checksum;
using journal_format::EntryHead;
using journal_format::JournalHeader;

constexpr std::uint64_t kMaxSuperName = 4096;

std::uint64_t textSum(const std::string& text) {
  return journal_format::sumOf(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

struct JournalInfo {
  JournalHeader header;
  std::string super;  // the super-journal's name, when the change spans tables
};

enum class Check { Valid, Invalid, Failed };

// Walks the entries of a journal with this header, each head read and
// bounds-checked against the journal and the table's old length, then
// handed to visit(head, where its bytes start). Invalid when an entry does
// not fit or the count disagrees; Failed (with failure set) when a read or
// visit failed.
template <class Visit>
Check walkEntries(TableFile& journal, const JournalHeader& header, FileFailure& failure,
                  Visit visit) {
  std::int64_t pos = JournalHeader::kSize;
  const std::int64_t end = JournalHeader::kSize + header.payload;
  std::uint64_t entries = 0;
  while (pos < end) {
    if (end - pos < EntryHead::kSize) return Check::Invalid;
    EntryHead::Bytes bytes{};
    if (IoStatus s = journal.readAt(pos, bytes.data(), bytes.size()); !s) {
      failure = stepFailed(FileStep::ReadJournal, s);
      return Check::Failed;
    }
    pos += EntryHead::kSize;
    const EntryHead head = EntryHead::decode(bytes);
    if (head.offset < 0 || head.size < 0 || head.offset > header.originalLength ||
        head.size > header.originalLength - head.offset || head.size > end - pos) {
      return Check::Invalid;
    }
    if (std::optional<FileFailure> f = visit(head, pos)) {
      failure = *f;
      return Check::Failed;
    }
    pos += head.size;
    ++entries;
  }
  return entries == header.entries ? Check::Valid : Check::Invalid;
}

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
  if (length < JournalHeader::kSize) return Check::Invalid;
  JournalHeader::Bytes bytes{};
  if (IoStatus s = journal.readAt(0, bytes.data(), bytes.size()); !s) {
    error = stepFailed(FileStep::ReadJournal, s);
    return Check::Failed;
  }
  const std::optional<JournalHeader> decoded = JournalHeader::decode(bytes);
  if (!decoded) return Check::Invalid;
  const JournalHeader& header = info.header = *decoded;
  if (header.originalLength < 0 || header.originalLength >= format::kMaxFileSize ||
      header.payload < 0 || header.payload > length - JournalHeader::kSize) {
    return Check::Invalid;
  }

  Checksum sum;
  std::vector<std::uint8_t> buffer;
  std::vector<std::pair<std::int64_t, std::int64_t>> saved;  // [from, to) past the table's end
  const Check walked =
      walkEntries(journal, header, error, [&](const EntryHead& head, std::int64_t at) {
        const EntryHead::Bytes headBytes = head.encode();
        sum.update(headBytes.data(), headBytes.size());
        if (head.offset + head.size > tableLength) {
          saved.emplace_back(std::max(head.offset, tableLength), head.offset + head.size);
        }
        return readInChunks(journal, at, head.size, FileStep::ReadJournal, buffer,
                            [&](std::int64_t, const std::uint8_t* data,
                                std::size_t n) -> std::optional<FileFailure> {
                              sum.update(data, n);
                              return std::nullopt;
                            });
      });
  if (walked != Check::Valid) return walked;
  if (sum.finish() != header.payloadSum) return Check::Invalid;
  std::sort(saved.begin(), saved.end());
  std::int64_t covered = tableLength;
  for (const auto& [from, to] : saved) {
    if (from > covered) break;
    covered = std::max(covered, to);
  }
  if (covered < header.originalLength) return Check::Invalid;
  if (header.superNameLength == 0) return Check::Valid;
  const std::int64_t end = JournalHeader::kSize + header.payload;
  if (header.superNameLength > kMaxSuperName ||
      static_cast<std::int64_t>(header.superNameLength) > length - end) {
    return Check::Invalid;
  }
  info.super.resize(static_cast<std::size_t>(header.superNameLength));
  if (IoStatus s = journal.readAt(end, info.super.data(), info.super.size()); !s) {
    error = stepFailed(FileStep::ReadJournal, s);
    return Check::Failed;
  }
  if (textSum(info.super) != header.superNameSum) return Check::Invalid;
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
  std::vector<std::uint8_t> buffer;
  FileFailure failure;
  const Check walked =
      walkEntries(journal, info.header, failure, [&](const EntryHead& head, std::int64_t at) {
        return readInChunks(journal, at, head.size, FileStep::ReadJournal, buffer,
                            [&](std::int64_t done, const std::uint8_t* data,
                                std::size_t n) -> std::optional<FileFailure> {
                              if (IoStatus s = table.writeAt(head.offset + done, data, n); !s) {
                                return stepFailed(FileStep::PutBack, s);
                              }
                              return std::nullopt;
                            });
      });
  switch (walked) {
    case Check::Failed:
      return failure;
    case Check::Invalid:  // checked whole before; it changed since
      return FileFailure{FileStep::JournalDamaged};
    case Check::Valid:
      break;
  }
  if (IoStatus s = table.setEnd(info.header.originalLength); !s) {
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

// Whether the journal at place names the super-journal super, read from
// the journal alone: another table's journal is never judged against this
// table (its length would make a whole journal look torn). A journal that
// is gone, empty or cut short names none; an I/O error is a failure.
IoStatus namesSuperJournal(JournalPlace& place, const std::string& super, bool& names) {
  names = false;
  std::unique_ptr<TableFile> journal;
  bool found = false;
  if (IoStatus s = place.openToRead(journal, found); !s || !found) return s;
  std::int64_t length = 0;
  if (IoStatus s = journal->length(length); !s) return s;
  if (length < JournalHeader::kSize) return {};
  JournalHeader::Bytes bytes{};
  if (IoStatus s = journal->readAt(0, bytes.data(), bytes.size()); !s) return s;
  const std::optional<JournalHeader> header = JournalHeader::decode(bytes);
  if (!header || header->superNameLength != super.size() || header->payload < 0 ||
      header->payload > length - JournalHeader::kSize ||
      static_cast<std::int64_t>(super.size()) > length - JournalHeader::kSize - header->payload) {
    return {};
  }
  std::string name(super.size(), '\0');
  if (IoStatus s =
          journal->readAt(JournalHeader::kSize + header->payload, name.data(), name.size());
      !s) {
    return s;
  }
  names = name == super && textSum(name) == header->superNameSum;
  return {};
}

// Removes the super-journal super beside place; a failed sync only delays
// the removal.
void removeSuperJournal(JournalPlace& place, const std::string& super) {
  if (const std::unique_ptr<JournalPlace> at = place.sibling(super)) {
    if (at->remove()) at->syncFolder();
  }
}

// Removes a super-journal once no journal it lists still names it: the
// last table of its change has been rolled back, or it was never whole.
// Left in place on any doubt; with no journal naming it, it changes nothing.
void retireSuperJournal(JournalPlace& place, const std::string& super) {
  std::vector<std::string> journals;
  bool complete = false;
  if (super.empty() || !superJournalComplete(place, super, complete, &journals)) return;
  for (const std::string& name : journals) {
    const std::unique_ptr<JournalPlace> at = place.sibling(name);
    if (!at) return;
    bool names = false;
    if (!namesSuperJournal(*at, super, names) || names) return;
  }
  removeSuperJournal(place, super);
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

void removeLeftoverSuperJournals(JournalPlace& place, const std::vector<std::string>& names) {
  for (const std::string& super : names) {
    if (!isSuperJournalName(super)) continue;
    bool named = false;
    for (const std::string& name : names) {
      if (name == super || isSuperJournalName(name)) continue;
      const std::unique_ptr<JournalPlace> at = place.sibling(name);
      if (!at || !namesSuperJournal(*at, super, named) || named) {
        named = true;  // in doubt, kept
        break;
      }
    }
    if (!named) removeSuperJournal(place, super);
  }
}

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
  // A file no path leads to any more takes no change: it would be lost, and
  // its journal would lie beside another file.
  if (auto e = checkStillAtPath(table_)) return e;
  if (IoStatus s = table_.length(originalLength_); !s) return stepFailed(FileStep::Length, s);
  std::vector<Range> kept;
  for (const Range& r : ranges_) {
    const std::int64_t from = std::max<std::int64_t>(r.offset, 0);
    const std::int64_t to = std::min(r.offset + r.size, originalLength_);
    if (to > from) kept.push_back({from, to - from});
  }

  if (IoStatus s = place_.create(journal_); !s) return stepFailed(FileStep::CreateJournal, s);
  auto abandon = [&](FileFailure failure) {
    journal_.reset();
    place_.remove();  // what is left is incomplete, or describes the untouched table
    return failure;
  };
  auto failed = [&](FileStep step, IoStatus s) { return abandon(stepFailed(step, s)); };

  Checksum sum;
  std::vector<std::uint8_t> buffer;
  std::int64_t pos = JournalHeader::kSize;
  // Small entries (the records of a change of many cells) gather in one
  // piece and go to the journal together, not two writes each.
  std::vector<std::uint8_t> pending;
  std::int64_t pendingAt = pos;
  auto flush = [&]() -> IoStatus {
    if (pending.empty()) return {};
    const IoStatus s = journal_->writeAt(pendingAt, pending.data(), pending.size());
    pending.clear();
    return s;
  };
  for (const Range& r : kept) {
    const EntryHead::Bytes head = EntryHead{r.offset, r.size}.encode();
    sum.update(head.data(), head.size());
    if (r.size <= static_cast<std::int64_t>(kRecordChunkSize)) {
      if (pending.empty()) pendingAt = pos;
      pending.insert(pending.end(), head.begin(), head.end());
      const std::size_t at = pending.size();
      pending.resize(at + static_cast<std::size_t>(r.size));
      if (IoStatus s =
              table_.readAt(r.offset, pending.data() + at, static_cast<std::size_t>(r.size));
          !s) {
        return failed(FileStep::ReadRecords, s);
      }
      sum.update(pending.data() + at, static_cast<std::size_t>(r.size));
      pos += EntryHead::kSize + r.size;
      if (pending.size() >= kChunkSize) {
        if (IoStatus s = flush(); !s) return failed(FileStep::WriteJournal, s);
      }
      continue;
    }
    if (IoStatus s = flush(); !s) return failed(FileStep::WriteJournal, s);
    if (IoStatus s = journal_->writeAt(pos, head.data(), head.size()); !s) {
      return failed(FileStep::WriteJournal, s);
    }
    pos += EntryHead::kSize;
    // A failed read of the table is ReadRecords, a failed write WriteJournal.
    const std::optional<FileFailure> copied =
        readInChunks(table_, r.offset, r.size, FileStep::ReadRecords, buffer,
                     [&](std::int64_t done, const std::uint8_t* data,
                         std::size_t n) -> std::optional<FileFailure> {
                       if (IoStatus s = journal_->writeAt(pos + done, data, n); !s) {
                         return stepFailed(FileStep::WriteJournal, s);
                       }
                       sum.update(data, n);
                       return std::nullopt;
                     });
    if (copied) return abandon(*copied);
    pos += r.size;
  }
  if (IoStatus s = flush(); !s) return failed(FileStep::WriteJournal, s);

  JournalHeader header;
  if (!super_.empty()) {
    if (IoStatus s = journal_->writeAt(pos, super_.data(), super_.size()); !s) {
      return failed(FileStep::WriteJournal, s);
    }
    header.superNameLength = super_.size();
    header.superNameSum = textSum(super_);
  }
  header.originalLength = originalLength_;
  header.entries = kept.size();
  header.payload = pos - JournalHeader::kSize;
  header.payloadSum = sum.finish();
  const JournalHeader::Bytes bytes = header.encode();
  if (IoStatus s = journal_->writeAt(0, bytes.data(), bytes.size()); !s) {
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
        retireSuperJournal(place, super);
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
      retireSuperJournal(place, super);
    }
  }
  releaseHold(table);
  return failure;
}

}  // namespace tbl
