// rekey: a key renamed in its table and in every box a ref rule points at
// it from, only those bytes changed; refused with nothing changed; and, under
// the real program killed or failed at every write-type call, every table
// old or every table new once each is next opened.
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <thread>

#include "cli_run.h"
#include "table_file.h"

namespace tbl::cli::test {
namespace {

// HairColour: key, a 32-byte text, colour, price (44 bytes).
Record colour(std::int32_t key, std::string_view name) {
  Record r(44);
  r.i32(0, key).raw(4, name).i32(36, 3).i32(40, 9);
  return r;
}

// CountryMaterial: key, item, kind, class (16 bytes).
Record material(std::int32_t key, std::int32_t item, std::int32_t kind) {
  Record r(16);
  r.i32(0, key).i32(4, item).i32(8, kind).i32(12, 10);
  return r;
}

// ObjectUp: key, value (8 bytes).
Record up(std::int32_t key, std::int32_t value) {
  Record r(8);
  r.i32(0, key).i32(4, value);
  return r;
}

constexpr const char* kRules =
    "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
    "[[ref]]\nfrom = \"CountryMaterial.Edit3\"\nto = \"HairColour.Edit1\"\nnone = [0, 10]\n"
    "[[ref]]\nfrom = \"ObjectUp.Edit2\"\nto = \"HairColour.Edit1\"\nnone = [-1]\n"
    "[[ref]]\nfrom = \"ObjectUp.Edit1\"\nto = \"CountryMaterial.Edit1\"\n";

const std::vector<std::string> kTables = {"HairColour.tbl", "CountryMaterial.tbl", "ObjectUp.tbl"};

class CliRekey : public FolderTest {
 protected:
  void SetUp() override {
    before_["HairColour.tbl"] = tableFile({colour(10, "a"), colour(11, "b"), colour(10, "c")});
    // Edit4 of CountryMaterial holds 10 too, but no rule points from it.
    before_["CountryMaterial.tbl"] =
        tableFile({material(1, 10, 10), material(2, 11, 10), material(3, 0, 11)});
    before_["ObjectUp.tbl"] = tableFile({up(1, 10), up(10, -1), up(3, 12)});
    for (const auto& [name, bytes] : before_) file(name, bytes);
    dir_.write("tblrules.toml", kRules);
    after_ = before_;
    auto set = [&](const std::string& name, std::size_t at, std::int32_t v) {
      Bytes b;
      putInt32(b, v);
      std::copy(b.begin(), b.end(), after_[name].begin() + static_cast<std::ptrdiff_t>(at));
    };
    set("HairColour.tbl", 4, 20);           // record 0's key
    set("HairColour.tbl", 4 + 2 * 44, 20);  // record 2's key
    set("CountryMaterial.tbl", 4 + 4, 20);  // record 0's Edit2; Edit3's 10 is "no reference"
    set("ObjectUp.tbl", 4 + 4, 20);         // record 0's Edit2; record 1's key is not HairColour's
  }

  std::map<std::string, Bytes> now() const {
    std::map<std::string, Bytes> tables;
    for (const std::string& name : kTables) tables[name] = readFile(dir_.file(name));
    return tables;
  }

  std::map<std::string, Bytes> before_, after_;
};

TEST_F(CliRekey, ChangesTheKeyAndEveryReferenceToItAndNothingElse) {
  const Result r = tblcli({"rekey", dir_.path(), "HairColour", "10", "20"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                              "HairColour.tbl: record 0 (key 10) Edit1 编号: 10 → 20",
                              "HairColour.tbl: record 2 (key 10) Edit1 编号: 10 → 20",
                              "CountryMaterial.tbl: record 0 (key 1) Edit2 物品ID: 10 → 20",
                              "ObjectUp.tbl: record 0 (key 1) Edit2 名称: 10 → 20",
                              "changed 4 boxes in 3 tables",
                          }));
  EXPECT_EQ(now(), after_);
  for (const auto& entry : std::filesystem::directory_iterator(fsPath(dir_.path()))) {
    const std::string name = utf8Path(entry.path().filename());
    EXPECT_TRUE(name.ends_with(".tbl") || name == "tblrules.toml") << name << " left behind";
  }
  EXPECT_EQ(tblcli({"refs", dir_.path(), "HairColour", "20"}).code, 0);
  EXPECT_EQ(tblcli({"refs", dir_.path(), "HairColour", "10"}).code, 1);
}

// The key box's own rules hold the new key: one of error severity that it
// breaks refuses the change, a warning is said and the change goes ahead.
TEST_F(CliRekey, TheKeyBoxsOwnRulesHoldTheNewKey) {
  const std::string folder = dir_.path();
  dir_.write("tblrules.toml",
             "[[ref]]\nfrom = \"ObjectUp.Edit1\"\nto = \"CountryMaterial.Edit1\"\n"
             "severity = \"warning\"\nnone = [33]\n"
             "[[range]]\nbox = \"ObjectUp.Edit1\"\nmax = 50\n");
  const CommandCase refused[] = {
      {{"rekey", folder, "ObjectUp", "1", "60"},
       1,
       "60 as a key of ObjectUp.tbl breaks the rule at tblrules.toml:6: 60 is above the maximum "
       "50"},
      {{"rekey", folder, "ObjectUp", "1", "60"}, 1, "warning: 60 as a key of ObjectUp.tbl"},
  };
  expectEach(refused);
  EXPECT_EQ(now(), before_);
  // A key CountryMaterial has, and one the ref counts as none: no word.
  for (const char* key : {"2", "33"}) {
    const Result r = tblcli({"rekey", folder, "ObjectUp", "1", key});
    EXPECT_EQ(r.code, kOk) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(tblcli({"rekey", folder, "ObjectUp", key, "1"}).code, kOk);
  }
  const Result warned = tblcli({"rekey", folder, "ObjectUp", "1", "40"});
  EXPECT_EQ(warned.code, kOk) << warned.err;
  EXPECT_EQ(warned.err,
            "tblcli: warning: 40 as a key of ObjectUp.tbl breaks the rule at tblrules.toml:1: 40 "
            "is no CountryMaterial.tbl Edit1 编号\n");
}

TEST_F(CliRekey, RefusalsChangeNothing) {
  const std::string folder = dir_.path();
  const CommandCase cases[] = {
      {{"rekey", folder, "HairColour", "12", "20"}, 1, "12 is no key of HairColour.tbl"},
      {{"rekey", folder, "HairColour", "10", "11"}, 1, "11 already is a key"},
      {{"rekey", folder, "HairColour", "10", "0"}, 1, "means \"no reference\""},
      {{"rekey", folder, "HairColour", "10", "-1"}, 1, "tblrules.toml:8"},
      {{"rekey", folder, "HairColour", "ten", "20"}, 2, "OLD must be a 32-bit integer"},
      {{"rekey", folder, "Nothing", "10", "20"}, 2, "unknown table"},
      {{"rekey", folder, "SkillBase", "10", "20"}, 3, "no file of SkillBase.tbl"},
      {{"rekey", folder, "HairColour", "10", "20", "--rules", dir_.file("none.toml")},
       2,
       "none.toml: No such file"},
      // ObjectUp's key is itself a ref to CountryMaterial's.
      {{"rekey", folder, "ObjectUp", "1", "5"},
       1,
       "5 as a key of ObjectUp.tbl breaks the rule at tblrules.toml:12: 5 is no "
       "CountryMaterial.tbl Edit1 编号"},
  };
  expectEach(cases);
  EXPECT_EQ(now(), before_);

  // A table held by another writer (the editor) keeps everything as it is.
  {
    OpenResult editor = openTableFile(dir_.file("ObjectUp.tbl"), OpenMode::ReadWrite);
    ASSERT_TRUE(editor.file);
    expectEach(
        std::vector<CommandCase>{{{"rekey", folder, "HairColour", "10", "20"}, 3, "ObjectUp.tbl"}});
  }
  EXPECT_EQ(now(), before_);

  // --allow-duplicate gives two records one key.
  const Result r = tblcli({"rekey", folder, "HairColour", "10", "11", "--allow-duplicate"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(tblcli({"list", dir_.file("HairColour.tbl")}).out),
            (std::vector<std::string>{"11\ta", "11\tb", "11\tc"}));
}

#ifndef _WIN32
// A table that is a link to a file in another folder has its journal there,
// out of reach of the super-journal that names it: refused, nothing changed.
TEST_F(CliRekey, RefusesATableWhoseFileLiesInAnotherFolder) {
  const std::string elsewhere = dir_.file("elsewhere");
  std::filesystem::create_directory(fsPath(elsewhere));
  std::filesystem::rename(fsPath(dir_.file("CountryMaterial.tbl")),
                          fsPath(elsewhere + "/CountryMaterial.tbl"));
  std::filesystem::create_symlink(fsPath(elsewhere + "/CountryMaterial.tbl"),
                                  fsPath(dir_.file("CountryMaterial.tbl")));
  const Result r = tblcli({"rekey", dir_.path(), "HairColour", "10", "20"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("CountryMaterial.tbl is a link to a file in another folder"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(now(), before_);
  // A link within the folder is the file's own folder.
  std::filesystem::remove(fsPath(dir_.file("CountryMaterial.tbl")));
  std::filesystem::rename(fsPath(elsewhere + "/CountryMaterial.tbl"),
                          fsPath(dir_.file("material.bin")));
  std::filesystem::create_symlink("material.bin", fsPath(dir_.file("CountryMaterial.tbl")));
  EXPECT_EQ(tblcli({"rekey", dir_.path(), "HairColour", "10", "20"}).code, 0);
  EXPECT_EQ(now(), after_);
}

bool haveStrace() {
  return std::system("strace -V > /dev/null 2>&1") == 0;
}

// Every file of the folder but the rules, by name.
std::map<std::string, Bytes> folderFiles(const std::string& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder))) {
    const std::string name = utf8Path(entry.path().filename());
    if (name != "tblrules.toml") files[name] = readFile(utf8Path(entry.path()));
  }
  return files;
}

// Every write-type call of rekey in turn: a kill on entry, or a failure.
// Then, from what it left, the tables are opened in every order by readers
// (tblcli list) and by writers, and the folder is checked whole (check .):
// all must be old or all new, as reported when tblcli lived to report, and
// once each table's writer has opened it nothing but the tables is left.
TEST_F(CliRekey, KilledOrFailedAtEveryWriteCallEveryTableOldOrEveryTableNew) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under ptrace
  const std::vector<std::string> args = {"rekey", dir_.path(), "HairColour", "10", "20"};
  const std::array<std::string, 6> calls = {"pwrite64",  "ftruncate", "fsync",
                                            "fdatasync", "unlink",    "rename"};
  auto restore = [&](const std::map<std::string, Bytes>& files) {
    for (const auto& [name, bytes] : folderFiles(dir_.path())) {
      std::filesystem::remove(fsPath(dir_.file(name)));
    }
    for (const auto& [name, bytes] : files) file(name, bytes);
  };
  const std::string folder = dir_.path();
  // What check . says of the old tables and of the new.
  restore(before_);
  const Result checkOld = tblcli({"check", folder});
  restore(after_);
  const Result checkNew = tblcli({"check", folder});
  ASSERT_NE(checkOld.out, checkNew.out);

  // How many times rekey makes each call when nothing fails.
  restore(before_);
  const std::string log = dir_.path() + ".trace";
  std::string all;
  for (const std::string& c : calls) all += (all.empty() ? "" : ",") + c;
  std::vector<std::string> traced = {"-f", "-qqq", "-o", log, "-e", "trace=" + all, TBLCLI_PATH};
  traced.insert(traced.end(), args.begin(), args.end());
  std::string command = "strace";
  for (const std::string& a : traced) command += " " + shellQuote(a);
  ASSERT_EQ(shell(command + " > /dev/null 2>&1"), 0);
  ASSERT_EQ(now(), after_);
  std::map<std::string, int> counts;
  for (const std::string& line : lines(readText(log))) {
    for (const std::string& c : calls) {
      if (line.find(" " + c + "(") != std::string::npos || line.starts_with(c + "(")) ++counts[c];
    }
  }
  std::filesystem::remove(fsPath(log));
  ASSERT_GT(counts["pwrite64"], 6);

  std::vector<std::vector<std::string>> orders;
  std::vector<std::string> order = kTables;
  std::sort(order.begin(), order.end());
  do orders.push_back(order);
  while (std::next_permutation(order.begin(), order.end()));

  int runs = 0;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) {
      for (const std::string fault : {"signal=KILL", "error=EIO"}) {
        std::string inject = "inject=";
        inject += call;
        inject += ':';
        inject += fault;
        inject += ":when=";
        inject += std::to_string(n);
        SCOPED_TRACE(inject);
        restore(before_);
        command =
            "strace -f -qqq -o /dev/null -e " + shellQuote(inject) + " " + shellQuote(TBLCLI_PATH);
        for (const std::string& a : args) command += " " + shellQuote(a);
        const int code = shell(command + " > /dev/null 2>&1");
        ++runs;
        const auto left = folderFiles(folder);
        if (code == 0 || code == 1) {
          EXPECT_EQ(now(), code == 0 ? after_ : before_) << "as reported, exit " << code;
        }
        // The state every opener must come to: as reported, else as the
        // first reader finds it.
        restore(left);
        const Result checked = tblcli({"check", folder});
        const auto settled = now();
        EXPECT_TRUE(settled == before_ || settled == after_) << "torn across tables, exit " << code;
        EXPECT_EQ(checked.out, settled == after_ ? checkNew.out : checkOld.out);
        if (code == 0) {
          EXPECT_EQ(settled, after_);
        } else if (code == 1) {
          EXPECT_EQ(settled, before_);
        }
        for (const auto& opened : orders) {
          SCOPED_TRACE("opened from " + opened[0]);
          restore(left);
          for (const std::string& name : opened) {
            EXPECT_EQ(tblcli({"list", dir_.file(name)}).code, 0) << name;
          }
          EXPECT_EQ(now(), settled) << "read";
          restore(left);
          for (const std::string& name : opened) {
            EXPECT_TRUE(openTableFile(dir_.file(name), OpenMode::ReadWrite).file) << name;
          }
          EXPECT_EQ(now(), settled) << "written";
          for (const auto& [name, bytes] : folderFiles(folder)) {
            EXPECT_TRUE(name.ends_with(".tbl")) << name << " left behind";
          }
        }
      }
    }
  }
  RecordProperty("runs", runs);
}

// What killed writers leave is no table and no rules file, and the next
// writer of any table of the folder clears it: a super-journal cut short
// that no journal names goes at once, one that journals still name stays
// until the last of their tables is put back.
TEST_F(CliRekey, TheNextWriterClearsASuperJournalNoJournalNames) {
  if (!haveStrace()) GTEST_SKIP() << "strace is not installed";
  ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under ptrace
  const std::string folder = dir_.path();
  const Result clean = tblcli({"check", folder});
  auto left = [&] {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : folderFiles(folder)) {
      if (!name.ends_with(".tbl")) names.push_back(name);
    }
    return names;
  };
  // Killed at its first removal, the super-journal's: the commit point not
  // reached, every table changed and journaled.
  shell("strace -f -qqq -o /dev/null -e inject=unlink:signal=KILL:when=1 " +
        shellQuote(TBLCLI_PATH) + " rekey " + shellQuote(folder) +
        " HairColour 10 20 > /dev/null 2>&1");
  const std::vector<std::string> killed = left();
  ASSERT_EQ(killed.size(), 4u);
  const std::string& named = killed.back();
  ASSERT_TRUE(named.ends_with(".super-journal")) << named;
  // And what a writer killed while it wrote a super-journal leaves.
  const std::string torn = "tbl-00000000000000aa.super-journal";
  writeText(dir_.file(torn), "tblsu");
  writeText(dir_.file("ObjectUp.tbl.new-12"), "left");

  // A writer that changes nothing (record 0 saved as it stands).
  ASSERT_EQ(tblcli({"save", dir_.file("ObjectUp.tbl"), "0"}).code, 0);
  // HairColour's and CountryMaterial's journals name the one still.
  EXPECT_EQ(left(), (std::vector<std::string>{"CountryMaterial.tbl-journal",
                                              "HairColour.tbl-journal", named}));
  const Result checked = tblcli({"check", folder});
  EXPECT_EQ(checked.out, clean.out) << "a leftover was taken for a table";
  EXPECT_EQ(checked.code, clean.code);
  EXPECT_EQ(left(), std::vector<std::string>{});
  EXPECT_EQ(now(), before_);
}

// check FOLDER beside rekey back and forth, real processes both: check
// reads every table at one moment, so it reports what the old tables or
// the new ones hold and never a mix of the two; neither waits for the
// other past its bound (both exit as they would alone).
TEST_F(CliRekey, CheckBesideRekeyInALoopSeesOnlyCommittedStates) {
  const std::string folder = dir_.path();
  // 11 is the key of HairColour's record 1 and a value of two boxes of
  // CountryMaterial that rules point from: half renamed, check would miss
  // one. What it says of the tables before and after a rename.
  const Result checkOld = tblcli({"check", folder});
  ASSERT_EQ(tblcli({"rekey", folder, "HairColour", "11", "21"}).code, 0);
  const Result checkNew = tblcli({"check", folder});
  ASSERT_EQ(tblcli({"rekey", folder, "HairColour", "21", "11"}).code, 0);
  ASSERT_EQ(now(), before_);

  // Each read of check's is slowed, where strace can, so that rekeys land
  // between its reads of two tables if they can.
  std::string slowly;
  if (haveStrace()) {
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under ptrace
    slowly = "strace -f -qqq -o /dev/null -e trace=pread64 -e inject=pread64:delay_exit=20000 ";
  }
  auto run = [&](const std::vector<std::string>& args, const std::string& tag) {
    std::string command = (tag == "check" ? slowly : "") + shellQuote(TBLCLI_PATH);
    for (const std::string& a : args) command += " " + shellQuote(a);
    const std::string out = folder + "." + tag + ".out";
    const std::string errors = folder + "." + tag + ".err";
    Result r{shell(command + " >" + shellQuote(out) + " 2>" + shellQuote(errors)), readText(out),
             readText(errors)};
    std::filesystem::remove(fsPath(out));
    std::filesystem::remove(fsPath(errors));
    return r;
  };
  constexpr int kRekeys = 30;
  std::atomic<bool> done{false};
  std::vector<Result> rekeys;
  std::thread writer([&] {
    for (int k = 0; k < kRekeys; ++k) {
      const bool forth = k % 2 == 0;
      rekeys.push_back(
          run({"rekey", folder, "HairColour", forth ? "11" : "21", forth ? "21" : "11"}, "rekey"));
    }
    done = true;
  });
  std::vector<Result> checks;
  while (!done) checks.push_back(run({"check", folder}, "check"));
  writer.join();

  for (const Result& r : rekeys) EXPECT_EQ(r.code, 0) << r.err;
  int mixed = 0;
  for (const Result& r : checks) {
    const bool committed = r.out == checkOld.out || r.out == checkNew.out;
    mixed += !committed;
    EXPECT_TRUE(committed) << "exit " << r.code << ":\n" << r.out << r.err;
    EXPECT_EQ(r.code, r.out == checkOld.out ? checkOld.code : checkNew.code) << r.err;
  }
  RecordProperty("checks", static_cast<int>(checks.size()));
  RecordProperty("mixed", mixed);
}
#endif  // !_WIN32

}  // namespace
}  // namespace tbl::cli::test
