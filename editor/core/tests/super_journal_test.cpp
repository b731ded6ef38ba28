// A change of three tables under one super-journal: a failure or a kill at
// every file call of every file, and a power cut at each of those moments
// (which may lose what was not synced), must leave every table old or every
// table new once each is next opened, in any order.
#include "super_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "failure_print.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;
using test::FaultPlan;
using test::MemoryFile;

// A folder of files in memory: each file's bytes, what a power cut could
// leave of them (as of the last sync, then after each change since), and
// whether its folder entry is there now and as of the last folder sync.
struct MemoryFolder {
  struct File {
    Bytes bytes;
    bool exists = false;
    bool entrySynced = false;
    std::vector<Bytes> states;
  };
  std::map<std::string, File> files;

  void put(const std::string& name, const Bytes& bytes) {
    files[name] = {bytes, true, true, {bytes}};
  }
  bool has(const std::string& name) const {
    auto it = files.find(name);
    return it != files.end() && it->second.exists;
  }

  // Calls visit with each folder a power cut now may leave: a table with its
  // changes since its sync kept up to any one of them (a disk writes in
  // order), any other file with all or none of them, each entry there or
  // not as it is now or was last synced.
  void afterPowerCut(const std::function<void(MemoryFolder&)>& visit) const {
    std::vector<std::vector<std::optional<Bytes>>> choices;
    std::vector<std::string> names;
    for (const auto& [name, f] : files) {
      std::vector<std::optional<Bytes>> options;
      auto add = [&](const std::optional<Bytes>& b) {
        if (std::find(options.begin(), options.end(), b) == options.end()) options.push_back(b);
      };
      for (bool entry : {f.exists, f.entrySynced}) {
        if (!entry) {
          add(std::nullopt);
        } else if (f.states.empty()) {
          add(f.bytes);
        } else if (name.ends_with(".tbl")) {
          for (const Bytes& s : f.states) add(s);
        } else {
          add(f.states.front());
          add(f.states.back());
        }
      }
      names.push_back(name);
      choices.push_back(std::move(options));
    }
    std::vector<std::size_t> pick(names.size(), 0);
    for (;;) {
      MemoryFolder cut;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (const auto& b = choices[k][pick[k]]) cut.put(names[k], *b);
      }
      visit(cut);
      std::size_t k = 0;
      while (k < pick.size() && ++pick[k] == choices[k].size()) pick[k++] = 0;
      if (k == pick.size()) return;
    }
  }
};

// A file's place in a MemoryFolder, failing as the plan says.
class FolderPlace final : public JournalPlace {
 public:
  FolderPlace(MemoryFolder* folder, std::string name, FaultPlan* plan)
      : folder_(folder), name_(std::move(name)), plan_(plan) {}

  IoStatus open(std::unique_ptr<TableFile>& out, bool& found) override {
    found = false;
    if (int e = tick()) return {e};
    found = folder_->has(name_);
    if (found) out = file();
    return {};
  }
  IoStatus create(std::unique_ptr<TableFile>& out) override {
    if (int e = tick()) return {e};
    MemoryFolder::File& f = folder_->files[name_];
    f.bytes.clear();
    f.states = {Bytes{}};  // nothing written to a new file is sure until it is synced
    f.exists = true;
    out = file();
    return {};
  }
  IoStatus remove() override {
    if (int e = tick()) return {e};
    MemoryFolder::File& f = folder_->files[name_];
    f.bytes.clear();
    f.exists = false;
    return {};
  }
  IoStatus syncFolder() override {
    if (int e = tick()) return {e};
    for (auto& [name, f] : folder_->files) {
      f.entrySynced = f.exists;
      if (!f.exists) f.states.clear();
    }
    return {};
  }
  std::unique_ptr<JournalPlace> sibling(const std::string& name) override {
    return std::make_unique<FolderPlace>(folder_, name, plan_);
  }

  std::unique_ptr<TableFile> file() {
    MemoryFolder::File& f = folder_->files[name_];
    return std::make_unique<MemoryFile>(&f.bytes, plan_, &f.states);
  }

 private:
  int tick() {
    bool partial = false;
    return plan_ ? plan_->tick(partial) : 0;
  }

  MemoryFolder* folder_;
  std::string name_;
  FaultPlan* plan_;
};

const std::vector<std::string> kTables = {"A.tbl", "B.tbl", "C.tbl"};
const std::string kSuper = "tbl-1.super-journal";

Bytes table(std::uint8_t fill, std::size_t size) {
  Bytes b(size, fill);
  b[0] = static_cast<std::uint8_t>(size);
  return b;
}

// Tables of 40, 16 and 24 bytes, as tables of different record sizes are:
// a journal judged against another table's length would look torn. The
// change writes two places in A, one in B and C.
struct Scenario {
  std::map<std::string, Bytes> before, after;
  std::map<std::string, std::vector<TableWrite>> writes;

  Scenario() {
    const std::size_t sizes[] = {40, 16, 24};
    for (std::size_t k = 0; k < kTables.size(); ++k) {
      const std::string& name = kTables[k];
      before[name] = table(static_cast<std::uint8_t>(0x10 * (k + 1)), sizes[k]);
      writes[name].push_back({4 + 8 * static_cast<std::int64_t>(k), {0xA0, 0xA1, 0xA2, 0xA3}});
    }
    writes["A.tbl"].push_back({32, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7}});
    after = before;
    for (const auto& [name, list] : writes) {
      for (const TableWrite& w : list) {
        std::copy(w.bytes.begin(), w.bytes.end(), after[name].begin() + w.offset);
      }
    }
  }

  MemoryFolder folder() const {
    MemoryFolder f;
    for (const auto& [name, b] : before) f.put(name, b);
    return f;
  }

  // "old", "new" or "torn" for the tables of the folder as they stand.
  std::string state(const MemoryFolder& f) const {
    bool old = true, fresh = true;
    for (const std::string& name : kTables) {
      const Bytes& b = f.files.at(name).bytes;
      old = old && b == before.at(name);
      fresh = fresh && b == after.at(name);
    }
    return old ? "old" : fresh ? "new" : "torn";
  }
};

// The journals and super-journals of the folder, as a writer's open lists
// them.
std::vector<std::string> journalNames(const MemoryFolder& folder) {
  std::vector<std::string> names;
  for (const auto& [name, f] : folder.files) {
    if (f.exists && name.ends_with("-journal")) names.push_back(name);
  }
  return names;
}

// Opens the table as the next writer would: it rolls back or removes the
// journal it finds and removes the super-journals no journal names. With a
// plan, the open fails or is killed where the plan says.
std::optional<FileFailure> openToWrite(MemoryFolder& folder, const std::string& name,
                                       FaultPlan* plan = nullptr) {
  FolderPlace tablePlace(&folder, name, plan);
  FolderPlace journal(&folder, name + "-journal", plan);
  auto file = tablePlace.file();
  if (auto e = recoverTable(*file, journal)) return e;
  removeLeftoverSuperJournals(journal, journalNames(folder));
  return std::nullopt;
}

void openEach(MemoryFolder& folder, const std::vector<std::string>& order) {
  for (const std::string& name : order) EXPECT_FALSE(openToWrite(folder, name)) << name;
}

// Reads every table as a reader would, in the order given: one whose
// journal would put it back is opened to write first; an incomplete
// journal is left for the next writer. The tables as read, "old", "new"
// or "torn".
std::string readEach(MemoryFolder& folder, const std::vector<std::string>& order,
                     const Scenario& s) {
  MemoryFolder seen;
  for (const std::string& name : order) {
    FolderPlace tablePlace(&folder, name, nullptr);
    FolderPlace journal(&folder, name + "-journal", nullptr);
    JournalState state = JournalState::None;
    EXPECT_FALSE(judgeJournal(*tablePlace.file(), journal, state)) << name;
    if (state == JournalState::Complete) {
      EXPECT_FALSE(openToWrite(folder, name)) << name;
    }
    seen.put(name, folder.files.at(name).bytes);
  }
  return s.state(seen);
}

void expectNothingLeft(const MemoryFolder& folder) {
  for (const auto& [name, f] : folder.files) {
    EXPECT_FALSE(f.exists && !name.ends_with(".tbl")) << name << " left behind";
  }
}

// Every order the three tables can be opened in.
const std::vector<std::vector<std::string>> kOrders = [] {
  std::vector<std::vector<std::string>> orders;
  std::vector<std::string> order = kTables;
  do orders.push_back(order);
  while (std::next_permutation(order.begin(), order.end()));
  return orders;
}();

TEST(SuperJournal, EveryCallFailedOrKilledLeavesEveryTableOldOrEveryTableNew) {
  const Scenario s;
  for (bool crash : {false, true}) {
    for (int step = 1;; ++step) {
      SCOPED_TRACE(testing::Message() << (crash ? "killed at call " : "failure at call ") << step);
      MemoryFolder folder = s.folder();
      FaultPlan plan;
      std::vector<std::unique_ptr<TableFile>> files;
      std::vector<std::unique_ptr<FolderPlace>> places;
      std::vector<TableChange> changes;
      for (const std::string& name : kTables) {
        files.push_back(FolderPlace(&folder, name, &plan).file());
        places.push_back(std::make_unique<FolderPlace>(&folder, name + "-journal", &plan));
        changes.push_back(
            {files.back().get(), places.back().get(), name + "-journal", s.writes.at(name)});
      }
      plan.failAt = step;
      plan.crash = crash;
      const auto failure =
          changeTables(std::make_unique<FolderPlace>(&folder, kSuper, &plan), kSuper, changes);
      files.clear();
      const bool done = !failure;
      if (!plan.reached()) {
        ASSERT_TRUE(done) << *failure;
        EXPECT_EQ(s.state(folder), "new");
        for (const auto& [name, f] : folder.files) {
          EXPECT_FALSE(f.exists && !name.ends_with(".tbl")) << name << " left behind";
        }
        folder.afterPowerCut([&](MemoryFolder& cut) {
          openEach(cut, kOrders[0]);
          EXPECT_EQ(s.state(cut), "new") << "power cut after the change was reported done";
        });
        break;  // every call has had its fault
      }
      if (!crash) {
        EXPECT_EQ(s.state(folder), done ? "new" : "old");
      }

      // A power cut now: all old, or all new where the change may have landed,
      // whether writers or readers open the tables first, in any order.
      folder.afterPowerCut([&](MemoryFolder& cut) {
        for (const auto& order : kOrders) {
          MemoryFolder next = cut;
          openEach(next, order);
          const std::string state = s.state(next);
          EXPECT_TRUE(state == "old" || (state == "new" && (crash || done)))
              << "power cut, then opened from " << order[0] << ": " << state;
          expectNothingLeft(next);
          MemoryFolder read = cut;
          EXPECT_EQ(readEach(read, order, s), state) << "read from " << order[0];
        }
      });

      for (const auto& order : kOrders) {
        MemoryFolder next = folder;
        openEach(next, order);
        EXPECT_EQ(s.state(next), done ? "new" : crash ? s.state(next) : "old");
        EXPECT_NE(s.state(next), "torn") << "opened from " << order[0];
        expectNothingLeft(next);
        MemoryFolder read = folder;
        EXPECT_EQ(readEach(read, order, s), s.state(next)) << "read from " << order[0];
        openEach(read, order);
        expectNothingLeft(read);
      }
    }
  }
}

// The tables of the change, held as the change holds them, and their
// journals' places, calling into the folder as the plan says.
struct HeldTables {
  std::vector<std::unique_ptr<TableFile>> files;
  std::vector<std::unique_ptr<FolderPlace>> places;
  std::vector<TableChange> changes;

  HeldTables(MemoryFolder& folder, FaultPlan& plan, const Scenario& s) {
    for (const std::string& name : kTables) {
      files.push_back(FolderPlace(&folder, name, &plan).file());
      places.push_back(std::make_unique<FolderPlace>(&folder, name + "-journal", &plan));
      changes.push_back(
          {files.back().get(), places.back().get(), name + "-journal", s.writes.at(name)});
    }
  }
};

// Whatever state a kill left, the tables opened in any order, by writers
// or readers, are all old or all new (new only where the change may have
// reached its commit point), and once writers have opened them nothing but
// the tables is left.
void expectSettles(const Scenario& s, const MemoryFolder& folder, bool mayBeNew) {
  for (const auto& order : kOrders) {
    MemoryFolder next = folder;
    openEach(next, order);
    const std::string state = s.state(next);
    EXPECT_TRUE(state == "old" || (state == "new" && mayBeNew))
        << "opened from " << order[0] << ": " << state;
    expectNothingLeft(next);
    MemoryFolder read = folder;
    EXPECT_EQ(readEach(read, order, s), state) << "read from " << order[0];
    openEach(read, order);
    expectNothingLeft(read);
  }
}

// A kill while a failed change puts the tables back, and a kill while the
// next open puts them back after a kill: every call of either in turn.
TEST(SuperJournal, AKillWhileTablesArePutBackLeavesThemToTheNextOpens) {
  const Scenario s;
  for (int failAt = 1;; ++failAt) {
    bool failureReached = false;
    for (int killAt = failAt + 1;; ++killAt) {
      SCOPED_TRACE(testing::Message() << "failure at call " << failAt << ", kill at " << killAt);
      MemoryFolder folder = s.folder();
      FaultPlan plan;
      plan.failAt = failAt;
      plan.killAt = killAt;
      {
        HeldTables held(folder, plan, s);
        changeTables(std::make_unique<FolderPlace>(&folder, kSuper, &plan), kSuper, held.changes);
        failureReached = plan.reached();
        if (!plan.killed()) break;  // the undoing ran to its end
      }
      expectSettles(s, folder, true);
    }
    if (!failureReached) break;
  }

  for (int killAt = 1;; ++killAt) {
    MemoryFolder killed = s.folder();
    FaultPlan plan;
    plan.killAt = killAt;
    {
      HeldTables held(killed, plan, s);
      changeTables(std::make_unique<FolderPlace>(&killed, kSuper, &plan), kSuper, held.changes);
    }
    if (!plan.killed()) break;
    for (const std::string& first : kTables) {
      for (int openKilledAt = 1;; ++openKilledAt) {
        SCOPED_TRACE(testing::Message() << "change killed at call " << killAt << ", open of "
                                        << first << " killed at " << openKilledAt);
        MemoryFolder folder = killed;
        FaultPlan open;
        open.killAt = openKilledAt;
        openToWrite(folder, first, &open);
        if (!open.killed()) break;
        expectSettles(s, folder, true);
      }
    }
  }
}

// A journal whose super-journal is gone belongs to a committed change: the
// table keeps its new bytes. While the super-journal stands, the table goes
// back, and the last table put back retires the super-journal.
TEST(SuperJournal, TheSuperJournalDecidesWhetherAJournalRollsBack) {
  const Scenario s;
  MemoryFolder killed;
  {
    MemoryFolder folder = s.folder();
    FaultPlan plan;
    std::vector<std::unique_ptr<TableFile>> files;
    std::vector<std::unique_ptr<FolderPlace>> places;
    MultiTableChange change(std::make_unique<FolderPlace>(&folder, kSuper, &plan), kSuper);
    for (const std::string& name : kTables) {
      files.push_back(FolderPlace(&folder, name, &plan).file());
      places.push_back(std::make_unique<FolderPlace>(&folder, name + "-journal", &plan));
      JournaledChange& part = change.add(*files.back(), *places.back(), name + "-journal");
      for (const TableWrite& w : s.writes.at(name)) {
        part.keep(w.offset, static_cast<std::int64_t>(w.bytes.size()));
      }
    }
    ASSERT_FALSE(change.begin());
    for (std::size_t k = 0; k < kTables.size(); ++k) {
      for (const TableWrite& w : s.writes.at(kTables[k])) {
        ASSERT_TRUE(files[k]->writeAt(w.offset, w.bytes.data(), w.bytes.size()));
      }
    }
    killed = folder;  // as a kill would leave it, before the commit
  }
  ASSERT_TRUE(killed.has(kSuper));
  ASSERT_EQ(s.state(killed), "new");

  MemoryFolder rolled = killed;
  openEach(rolled, {"B.tbl"});
  EXPECT_TRUE(rolled.has(kSuper)) << "A and C still wait for their rollback";
  openEach(rolled, {"A.tbl", "C.tbl"});
  EXPECT_EQ(s.state(rolled), "old");
  EXPECT_FALSE(rolled.has(kSuper));

  MemoryFolder committed = killed;
  committed.files[kSuper].exists = false;
  openEach(committed, {"C.tbl", "A.tbl", "B.tbl"});
  EXPECT_EQ(s.state(committed), "new");
  for (const std::string& name : kTables) EXPECT_FALSE(committed.has(name + "-journal"));

  // A super-journal cut short was never followed by a change of a table.
  MemoryFolder torn = killed;
  for (const std::string& name : kTables) torn.files[name].bytes = s.before.at(name);
  torn.files[kSuper].bytes.resize(30);
  openEach(torn, {"A.tbl", "B.tbl", "C.tbl"});
  EXPECT_EQ(s.state(torn), "old");
  for (const std::string& name : kTables) EXPECT_FALSE(torn.has(name + "-journal"));
}

}  // namespace
}  // namespace tbl
