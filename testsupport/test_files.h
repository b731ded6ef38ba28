// Files for session tests and the table fuzz target: real temporary files
// (from the shared test support), and an in-memory disk whose calls fail
// where a test says and which remembers what a power cut could take back.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "files.h"
#include "table_bytes.h"
#include "table_file.h"
#include "temp_dir.h"

namespace tbl::test {

// Faults planned across every file call of a test, the table's and the
// journal's alike: call failAt (counting from 1) fails with error. With
// crash set, every later call fails too and changes nothing, as if the
// process had been killed during call failAt.
// killAt, when set, kills the process at that call whatever failAt says:
// a failure first, then a kill while it is being undone.
struct FaultPlan {
  int failAt = 0;  // 0: nothing fails
  bool crash = false;
  int error = EIO;
  int killAt = 0;  // 0: no kill apart from crash
  int calls = 0;

  bool reached() const { return failAt > 0 && calls >= failAt; }
  bool killed() const { return killAt > 0 && calls >= killAt; }
  // The error for the next call, or 0; partial tells whether a failing
  // write may still land half of its bytes.
  int tick(bool& partial) {
    ++calls;
    partial = calls == failAt || calls == killAt;
    if (killAt > 0 && calls >= killAt) return error;
    if (failAt == 0 || calls < failAt) return 0;
    return calls == failAt || crash ? error : 0;
  }
};

// An in-memory table file whose calls can be made to fail: the n-th call
// (counting from 1) of an operation returns the given error, or the call
// a shared FaultPlan names. With states given, the file keeps there what
// a power cut could leave of it: its bytes as of its last sync, then after
// each change since.
class MemoryFile final : public TableFile {
 public:
  enum class Op { Length, Read, Write, SetEnd, Sync };

  explicit MemoryFile(Bytes* bytes, FaultPlan* plan = nullptr, std::vector<Bytes>* states = nullptr)
      : bytes_(bytes), plan_(plan), states_(states) {}

  void failAt(Op op, int nth, int error = EIO) { failures_[op] = {nth, error}; }
  int calls(Op op) const {
    auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
  }

  IoStatus length(std::int64_t& out) override {
    if (int e = tick(Op::Length)) return {e};
    out = static_cast<std::int64_t>(bytes_->size());
    return {};
  }
  IoStatus readAt(std::int64_t offset, void* data, std::size_t size) override {
    if (int e = tick(Op::Read)) return {e};
    if (static_cast<std::size_t>(offset) + size > bytes_->size()) return {EIO};
    std::memcpy(data, bytes_->data() + offset, size);
    return {};
  }
  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    if (int e = tick(Op::Write)) {
      // A failing write may still have written part of its bytes.
      if (partial_) write(offset, data, size / 2);
      return {e};
    }
    write(offset, data, size);
    return {};
  }
  IoStatus setEnd(std::int64_t length) override {
    if (int e = tick(Op::SetEnd)) return {e};
    unsure();
    bytes_->resize(static_cast<std::size_t>(length));
    changed();
    return {};
  }
  IoStatus sync() override {
    if (int e = tick(Op::Sync)) return {e};
    if (states_) states_->assign(1, *bytes_);
    return {};
  }

 private:
  void write(std::int64_t offset, const void* data, std::size_t size) {
    unsure();
    const std::size_t end = static_cast<std::size_t>(offset) + size;
    if (end > bytes_->size()) bytes_->resize(end);
    std::memcpy(bytes_->data() + offset, data, size);
    changed();
  }
  // Before the first change since the last sync: the bytes till now are
  // those a sync left.
  void unsure() {
    if (states_ && states_->empty()) states_->push_back(*bytes_);
  }
  void changed() {
    if (states_) states_->push_back(*bytes_);
  }

  int tick(Op op) {
    int n = ++counts_[op];
    partial_ = true;
    if (plan_) {
      if (int e = plan_->tick(partial_)) return e;
    }
    auto it = failures_.find(op);
    return it != failures_.end() && it->second.first == n ? it->second.second : 0;
  }

  Bytes* bytes_;
  FaultPlan* plan_;
  std::vector<Bytes>* states_;
  bool partial_ = true;
  std::map<Op, std::pair<int, int>> failures_;
  std::map<Op, int> counts_;
};

// A table's bytes and its journal's, as a disk would hold them, and what a
// power cut could leave of them.
struct MemoryDisk {
  Bytes table;
  Bytes journal;
  bool journalExists = false;
  // Each file's bytes as of its last sync, then after each change since.
  std::vector<Bytes> tableStates;
  std::vector<Bytes> journalStates;
  bool journalEntrySynced = false;  // the journal's folder entry, as last synced

  // A disk holding the table, all of it synced.
  static MemoryDisk holding(const Bytes& table) {
    MemoryDisk disk;
    disk.table = table;
    disk.tableStates = {table};
    return disk;
  }

  // Calls visit with each disk a power cut now may leave, one at a time:
  // the table with its changes since its sync kept up to any one of them (a
  // disk writes in order), the journal with all or none of them, and the
  // journal there or not as its folder entry is or was last synced.
  template <class Visit>
  void afterPowerCut(Visit visit) const {
    struct Seen {
      const Bytes* table;
      bool entry;
      const Bytes* journal;
    };
    std::vector<Seen> seen;
    auto add = [&](const Bytes& t, bool entry, const Bytes& j) {
      for (const Seen& s : seen) {
        if (s.entry == entry && *s.table == t && *s.journal == j) return;
      }
      seen.push_back({&t, entry, &j});
      MemoryDisk d;  // only what the next open reads
      d.table = t;
      d.journalExists = entry;
      d.journal = j;
      visit(d);
    };
    const Bytes none;
    for (const Bytes& t : tableStates.empty() ? std::span<const Bytes>(&table, 1)
                                              : std::span<const Bytes>(tableStates)) {
      for (bool entry : {journalExists, journalEntrySynced}) {
        if (!entry || journalStates.empty()) {
          add(t, entry, entry ? journal : none);
          continue;
        }
        add(t, true, journalStates.front());
        add(t, true, journalStates.back());
      }
    }
  }
};

// The journal's place on a MemoryDisk, failing as the plan says; without a
// disk it keeps its journal on a disk of its own that never fails.
class MemoryJournalPlace final : public JournalPlace {
 public:
  MemoryJournalPlace(MemoryDisk* disk, FaultPlan* plan) : disk_(disk), plan_(plan) {}
  MemoryJournalPlace() : own_(std::make_unique<MemoryDisk>()), disk_(own_.get()), plan_(nullptr) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    found = false;
    if (int e = tick()) return {e};
    found = disk_->journalExists;
    if (found) out = std::make_unique<MemoryFile>(&disk_->journal, plan_, &disk_->journalStates);
    return {};
  }
  // A new, empty file: nothing written to it is sure until it is synced.
  IoStatus create(std::unique_ptr<TableFile>& out) override {
    if (int e = tick()) return {e};
    disk_->journal.clear();
    disk_->journalStates = {Bytes{}};
    disk_->journalExists = true;
    out = std::make_unique<MemoryFile>(&disk_->journal, plan_, &disk_->journalStates);
    return {};
  }
  // Until the folder is synced, a power cut may bring the file back as it
  // was last synced.
  IoStatus remove() override {
    if (int e = tick()) return {e};
    disk_->journal.clear();
    disk_->journalExists = false;
    return {};
  }
  IoStatus syncFolder() override {
    if (int e = tick()) return {e};
    disk_->journalEntrySynced = disk_->journalExists;
    if (!disk_->journalExists) disk_->journalStates.clear();
    return {};
  }

 private:
  int tick() {
    bool partial = false;
    return plan_ ? plan_->tick(partial) : 0;
  }

  std::unique_ptr<MemoryDisk> own_;
  MemoryDisk* disk_;
  FaultPlan* plan_;
};

}  // namespace tbl::test
