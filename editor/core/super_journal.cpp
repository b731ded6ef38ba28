#include "super_journal.h"

#include <chrono>
#include <optional>
#include <random>
#include <string_view>

#include "journal_format.h"

namespace tbl {
namespace {

using journal_format::get64;
using journal_format::put64;
using journal_format::sumOf;
using journal_format::SuperJournalHeader;

// This bounds the block of names in bytes, 1,048,576 of them, not the number of names, and keeps a
// damaged header from asking for a huge buffer.
constexpr std::uint64_t kMaxNames = std::uint64_t{1} << 20;

}  // namespace

IoStatus superJournalComplete(JournalPlace& place, const std::string& name, bool& complete,
                              std::vector<std::string>* journals) {
  // The status reports only failed file calls. A missing, short or damaged super-journal returns
  // success with complete false, and journals is filled only when complete is true.
  complete = false;
  std::unique_ptr<JournalPlace> at = place.sibling(name);
  if (!at) return {};
  std::unique_ptr<TableFile> file;
  bool found = false;
  if (IoStatus s = at->openToRead(file, found); !s || !found) return s;
  std::int64_t length = 0;
  if (IoStatus s = file->length(length); !s) return s;
  if (length < SuperJournalHeader::kSize) return {};
  SuperJournalHeader::Bytes bytes{};
  if (IoStatus s = file->readAt(0, bytes.data(), bytes.size()); !s) return s;
  const std::optional<SuperJournalHeader> header = SuperJournalHeader::decode(bytes);
  if (!header) return {};
  // The bound comes first because the cast after it is signed: a size of 2^63 or more would turn
  // negative and pass the comparison with the file length.
  if (header->namesSize > kMaxNames ||
      static_cast<std::int64_t>(header->namesSize) > length - SuperJournalHeader::kSize) {
    return {};
  }
  std::vector<std::uint8_t> names(static_cast<std::size_t>(header->namesSize));
  if (IoStatus s = file->readAt(SuperJournalHeader::kSize, names.data(), names.size()); !s) {
    return s;
  }
  if (sumOf(names.data(), names.size()) != header->namesSum) return {};
  std::vector<std::string> list;
  std::size_t pos = 0;
  for (std::uint64_t k = 0; k < header->journals; ++k) {
    // pos does not go past names.size(), so the subtraction cannot wrap. Comparing n with what is
    // left, rather than pos + n with the size, keeps a huge n from overflowing.
    if (names.size() - pos < 8) return {};
    const std::uint64_t n = get64(names.data() + pos);
    pos += 8;
    if (n > names.size() - pos) return {};
    list.emplace_back(reinterpret_cast<const char*>(names.data() + pos),
                      static_cast<std::size_t>(n));
    pos += static_cast<std::size_t>(n);
  }
  // Bytes left over mean that the count and the block do not belong together.
  if (pos != names.size()) return {};
  complete = true;
  if (journals) *journals = std::move(list);
  return {};
}

std::string newSuperJournalName() {
  std::random_device random;
  const auto now =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The shift binds tighter than ^, so the first draw fills the upper 32 bits and the second the
  // lower. The clock is mixed in because random_device may give the same sequence again on some
  // platforms.
  const std::uint64_t id = (std::uint64_t{random()} << 32 ^ random()) ^ now;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "tbl-";
  // Shifts from 60 down to 0 in steps of 4 give 16 digits, leading zeros included.
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[id >> shift & 0xF];
  return name + ".super-journal";
}

bool isSuperJournalName(const std::string& name) {
  constexpr std::string_view kStart = "tbl-", kEnd = ".super-journal";
  return name.size() > kStart.size() + kEnd.size() && name.starts_with(kStart) &&
         name.ends_with(kEnd);
}

MultiTableChange::MultiTableChange(std::unique_ptr<JournalPlace> super, std::string name)
    : super_(std::move(super)), name_(std::move(name)) {}

MultiTableChange::~MultiTableChange() = default;

// Call this before begin, which builds the list of journals from parts_. Table and journal are
// kept by address and must outlive this object. The returned change has its own allocation, so the
// reference holds when parts_ grows.
JournaledChange& MultiTableChange::add(TableFile& table, JournalPlace& journal,
                                       std::string journalName) {
  auto change = std::make_unique<JournaledChange>(table, journal);
  change->nameSuperJournal(name_);
  parts_.push_back({&table, &journal, std::move(journalName), std::move(change)});
  return *parts_.back().change;
}

// Results of the removals are ignored and the caller's reason is passed through. A journal that
// stays behind names a super-journal that is gone, so it calls for no rollback.
std::optional<FileFailure> MultiTableChange::abandon(std::optional<FileFailure> why) {
  // No table was touched: what is left needs no rollback, only removing.
  super_->remove();
  super_->syncFolder();
  for (Part& p : parts_) {
    if (!p.begun) continue;
    p.place->remove();
    p.place->syncFolder();
    p.begun = false;
  }
  superWritten_ = false;
  return why;
}

std::optional<FileFailure> MultiTableChange::begin() {
  // The table journals come first, so that the super-journal, once written, lists only journals
  // that have begun.
  for (Part& p : parts_) {
    p.begun = true;  // a failed begin may leave a journal to remove
    if (auto e = p.change->begin()) return abandon(e);
  }

  std::vector<std::uint8_t> names;
  // An eight-byte length stands before each name: names of 3 and 2 bytes make a block of 8 + 3 + 8
  // + 2 = 21.
  for (const Part& p : parts_) {
    std::uint8_t length[8];
    put64(length, p.journalName.size());
    names.insert(names.end(), length, length + 8);
    names.insert(names.end(), p.journalName.begin(), p.journalName.end());
  }
  const SuperJournalHeader::Bytes header =
      SuperJournalHeader{parts_.size(), names.size(), sumOf(names.data(), names.size())}.encode();

  std::unique_ptr<TableFile> file;
  if (IoStatus s = super_->create(file); !s) {
    return abandon(stepFailed(FileStep::CreateJournal, s));
  }
  // The names go behind the room kept for the header. Either write may reach the disk in part, and
  // the size and sum in the header let superJournalComplete notice.
  if (IoStatus s = file->writeAt(SuperJournalHeader::kSize, names.data(), names.size()); !s) {
    // The handle is given up before abandon removes the file, as Windows may refuse to delete an
    // open one.
    file.reset();
    return abandon(stepFailed(FileStep::WriteJournal, s));
  }
  if (IoStatus s = file->writeAt(0, header.data(), header.size()); !s) {
    file.reset();
    return abandon(stepFailed(FileStep::WriteJournal, s));
  }
  if (IoStatus s = file->sync(); !s) {
    file.reset();
    return abandon(stepFailed(FileStep::SyncJournal, s));
  }
  file.reset();
  // From here on rollback restores the tables instead of just removing journals. If the folder
  // sync below fails, abandon takes the flag back.
  superWritten_ = true;
  if (IoStatus s = super_->syncFolder(); !s) return abandon(stepFailed(FileStep::SyncFolder, s));
  return std::nullopt;
}

std::optional<FileFailure> MultiTableChange::commit() {
  // The new contents must be on disk before the super-journal goes, because after that nothing
  // brings the old ones back. A failure here leaves the journals in place, and the caller has to
  // call rollback.
  for (Part& p : parts_) {
    if (IoStatus s = p.table->sync(); !s) return stepFailed(FileStep::SyncTable, s);
  }
  if (IoStatus s = super_->remove(); !s) return stepFailed(FileStep::RemoveJournal, s);
  superWritten_ = false;
  // The commit point; a folder sync that fails only delays it.
  super_->syncFolder();
  for (Part& p : parts_) {
    // A journal left over names a super-journal that is gone: the next open
    // removes it without a rollback.
    p.change->commit();
    p.begun = false;
  }
  return std::nullopt;
}

std::optional<FileFailure> MultiTableChange::rollback() {
  if (!superWritten_) return abandon(std::nullopt);
  for (Part& p : parts_) {
    if (!p.begun) continue;
    if (auto e = p.change->rollback()) {
      e->restoreFailed = true;
      return e;  // the super-journal stays: the next open rolls back the rest
    }
    // Restored parts are marked one by one, so another call after a failure starts with the part
    // that failed.
    p.begun = false;
  }
  superWritten_ = false;
  if (IoStatus s = super_->remove(); !s) return stepFailed(FileStep::RemoveJournal, s);
  super_->syncFolder();
  return std::nullopt;
}

std::optional<FileFailure> changeTables(std::unique_ptr<JournalPlace> super,
                                        const std::string& superName,
                                        const std::vector<TableChange>& changes) {
  MultiTableChange change(std::move(super), superName);
  for (const TableChange& c : changes) {
    JournaledChange& part = change.add(*c.table, *c.journal, c.journalName);
    // Ranges have to be named before begin, so that their old bytes can be restored after the
    // writes below.
    for (const TableWrite& w : c.writes) {
      part.keep(w.offset, static_cast<std::int64_t>(w.bytes.size()));
    }
  }
  // A failed begin has already cleaned up through abandon, so undo is not needed.
  if (auto e = change.begin()) return e;
  // The caller gets the failure that stopped the change; one from the rollback itself shows only
  // as restoreFailed.
  auto undo = [&](FileFailure why) {
    if (auto e = change.rollback()) why.restoreFailed = true;
    return why;
  };
  for (const TableChange& c : changes) {
    for (const TableWrite& w : c.writes) {
      if (IoStatus s = c.table->writeAt(w.offset, w.bytes.data(), w.bytes.size()); !s) {
        return undo(stepFailed(FileStep::WriteRecord, s));
      }
    }
  }
  if (auto e = change.commit()) return undo(*e);
  return std::nullopt;
}

}  // namespace tbl
