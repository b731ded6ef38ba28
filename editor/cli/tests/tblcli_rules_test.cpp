// check FOLDER and refs: a folder of small tables held to its rules file.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli_run.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tbl::cli::test {
namespace {

// CountryMaterial: key, item, kind, class (16 bytes).
Record material(std::int32_t key, std::int32_t item, std::int32_t kind = 1) {
  // The int32 at offset 12 is left as Record starts it, since no rule here looks at it.
  Record r(16);
  r.i32(0, key).i32(4, item).i32(8, kind);
  return r;
}

// HairColour: key, a 32-byte text, colour, price (44 bytes).
Record colour(std::int32_t key, std::string_view name, std::int32_t price = 0) {
  // Edit4, the box the range rule reads, is the int32 at offset 40; the colour at 36 is not set.
  Record r(44);
  r.i32(0, key).raw(4, name).i32(40, price);
  return r;
}

// Findings cite the line of a rule's [[...]] header, counted from 1 with the leading comment and
// the blank line included: ref 2, range 6, unique 11, required 13. Adding or removing a line here
// shifts the numbers the tests expect.
constexpr const char* kRules =
    "# beside the tables\n"
    "[[ref]]\n"
    "from = \"CountryMaterial.Edit2\"\n"
    "to = \"HairColour.Edit1\"\n"
    "\n"
    "[[range]]\n"
    "box = \"HairColour.Edit4\"\n"
    "min = 0\n"
    "max = 100\n"
    "severity = \"warning\"\n"
    "[[unique]]\n"
    "box = \"HairColour.Edit2\"\n"
    "[[required]]\n"
    "box = \"CountryMaterial.Edit3\"\n";

// Each test starts with two tables and a rules file that together give five findings, one per rule
// plus a repeated key; a test needing other data overwrites these files before it runs tblcli.
class CliRules : public FolderTest {
 protected:
  void SetUp() override {
    // Record 1 points at 5001, which is no HairColour key. Record 2's item 0 counts as no
    // reference though the rule has no none list, so only its kind 0 is a finding. Records 2 and 3
    // share key 3.
    file("CountryMaterial.tbl",
         tableFile({material(1, 10), material(2, 5001), material(3, 0, 0), material(3, 11)}));
    // 红 is BA EC in code page 936.
    file("haircolour.tbl",
         tableFile({colour(10, "\xBA\xEC", 5), colour(11, "\xBA\xEC", 150), colour(12, "x")}));
    dir_.write("tblrules.toml", kRules);
  }
};

TEST_F(CliRules, CheckFolderGivesEveryFilesFindingsAndEveryRules) {
  const Result r = tblcli({"check", dir_.path()});
  EXPECT_EQ(r.code, 1) << r.err;
  // The order is part of the test: the repeated key, which needs no rule, comes first, then the
  // findings in the order of the rules file, so CountryMaterial comes up again after haircolour. A
  // finding shows the file's name as it is on disk, but the table a ref points to by its proper
  // name.
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                "CountryMaterial.tbl: record 3, Edit1 编号: key 3 is also the key of record 2",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "CountryMaterial.tbl: record 1 (key 2) Edit2 物品ID: 5001 is no HairColour.tbl "
                "Edit1 编号 [missing-ref, tblrules.toml:2]",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "haircolour.tbl: record 1 (key 11) Edit4 费用: 150 is out of range 0–100 "
                "[out-of-range, warning, tblrules.toml:6]",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "haircolour.tbl: record 1 (key 11) Edit2 名称: 红 is also held by record 0 "
                "(key 10) [duplicate, tblrules.toml:11]",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "CountryMaterial.tbl: record 2 (key 3) Edit3 材料类型: 0 is empty "
                "[empty, tblrules.toml:13]",
            }));
}

TEST_F(CliRules, WarningsAloneExitZeroAndAMissingTableIsOneFinding) {
  dir_.write("tblrules.toml",
             "[[range]]\nbox = \"HairColour.Edit4\"\nmax = 100\nseverity = \"warning\"\n"
             "[[unique]]\nbox = \"SkillBase.Edit2\"\nseverity = \"warning\"\n"
             "[[ref]]\nfrom = \"SkillLevelBase.Edit1\"\nto = \"SkillBase.Edit1\"\n"
             "severity = \"warning\"\n");
  // One record with a key of its own removes the repeated key 3, an error that would make the exit
  // code 1.
  file("CountryMaterial.tbl", tableFile({material(1, 10)}));
  const Result r = tblcli({"check", dir_.path()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "haircolour.tbl: record 1 (key 11) Edit4 费用: 150 is above the maximum 100 "
                "[out-of-range, warning, tblrules.toml:1]",
                "SkillBase.tbl: missing from the folder [missing-table, warning, tblrules.toml:5]",
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
                "SkillLevelBase.tbl: missing from the folder [missing-table, warning, "
                "tblrules.toml:8]",
            }));
}

TEST_F(CliRules, JsonFindingsCarryFileKeySeverityAndRule) {
  const Result r = tblcli({"check", dir_.path(), "--format", "json"});
  EXPECT_EQ(r.code, 1) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  const auto& f = doc.at("findings");
  ASSERT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0].at("kind"), "duplicate-key");
  EXPECT_EQ(f[0].at("file"), "CountryMaterial.tbl");
  EXPECT_EQ(f[0].at("key"), 3);
  EXPECT_EQ(f[0].at("severity"), "error");
  // A repeated key is found without the rules file, so there is no rule to cite.
  EXPECT_TRUE(f[0].at("rule").is_null());
  EXPECT_EQ(f[1].at("kind"), "missing-ref");
  EXPECT_EQ(f[1].at("record"), 1);
  EXPECT_EQ(f[1].at("key"), 2);
  EXPECT_EQ(f[1].at("box"), "Edit2");
  EXPECT_EQ(f[1].at("caption"), "物品ID");
  // The offset counts from the start of the file: 4 bytes of record count, one 16-byte record,
  // then 4 bytes to Edit2, so 24.
  EXPECT_EQ(f[1].at("offset"), 4 + 16 + 4);
  EXPECT_EQ(f[1].at("value"), "5001");
  EXPECT_EQ(f[1].at("rule"), "tblrules.toml:2");
  EXPECT_EQ(f[2].at("severity"), "warning");
  EXPECT_EQ(f[3].at("kind"), "duplicate");
  EXPECT_EQ(f[3].at("first_record"), 0);
  EXPECT_EQ(f[4].at("kind"), "empty");
}

TEST_F(CliRules, UnusableRulesAndWrongWordsAreUsageErrors) {
  const std::string folder = dir_.path();
  const std::string bad = dir_.write("bad.toml", "[[range]]\nbox = \"HairColour.Edit2\"\n");
  const std::string big = dir_.write("big.toml", "");
  std::filesystem::resize_file(fsPath(big), (std::uintmax_t{16} << 20) + 1);
  const std::string fifo = dir_.file("fifo");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  const CommandCase cases[] = {
      {{"check", folder, "--rules", bad}, 2, "bad.toml:2:7: range takes integer boxes"},
      {{"check", folder, "--rules", dir_.file("none.toml")}, 2, "none.toml: No such file"},
      // Not a rules file at all: said at once, not read for good or to the memory's end.
      {{"check", folder, "--rules", folder}, 2, "is a folder"},
      {{"check", folder, "--rules", big}, 2, "big.toml: is 16777217 bytes; at most 16 MiB is read"},
#ifndef _WIN32
      {{"check", folder, "--rules", "/dev/zero"}, 2, "/dev/zero: is not a regular file"},
      {{"check", folder, "--rules", fifo}, 2, "fifo: is not a regular file"},
#endif
      {{"check", folder, "--table", "HairColour.tbl"}, 2, "not a folder's"},
      {{"refs", folder, "Nothing", "1"}, 2, "unknown table 'Nothing'"},
      {{"refs", folder, "HairColour", "1x"}, 2, "KEY must be a 32-bit integer"},
      {{"refs", folder, "HairColour", "10", "--rules", bad}, 2, "bad.toml:2:7"},
  };
  expectEach(cases);
  std::filesystem::remove(fsPath(dir_.file("tblrules.toml")));
  expectEach(std::vector<CommandCase>{{{"refs", folder, "HairColour", "10"}, 2, "no rules file"}});
  // A tblrules.toml that is there but is no file is said, not taken for none.
  std::filesystem::create_directory(fsPath(dir_.file("tblrules.toml")));
  expectEach(std::vector<CommandCase>{{{"check", folder}, 2, "tblrules.toml: is a folder"}});
  std::filesystem::remove(fsPath(dir_.file("tblrules.toml")));
  // With no rules file a folder is checked file by file.
  EXPECT_EQ(lines(tblcli({"check", folder}).out).size(), 1u);
}

// A table's name on something that is no table file (a folder, a FIFO, a
// link that leads round in a loop) is named as unreadable, with exit 3,
// rather than left out and taken for a table missing from the folder.
TEST_F(CliRules, ATableNameOnWhatCannotBeReadIsSaid) {
  const std::string table = dir_.file("CountryMaterial.tbl");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a folder", [&] { std::filesystem::create_directory(fsPath(table)); }, "not a regular file"},
#ifndef _WIN32
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0); }, "not a regular file"},
      {"a link in a loop",
       [&] {
         std::filesystem::create_symlink("loop", fsPath(table));
         std::filesystem::create_symlink("CountryMaterial.tbl", fsPath(dir_.file("loop")));
       },
       "Too many levels of symbolic links"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(fsPath(table));
    std::filesystem::remove_all(fsPath(dir_.file("loop")));
    c.make();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", dir_.path()},
          std::vector<std::string>{"refs", dir_.path(), "HairColour", "10"}}) {
      const Result r = tblcli(args);
      EXPECT_EQ(r.code, kCannotOpen) << r.err;
      EXPECT_NE(r.err.find("CountryMaterial.tbl: " + std::string(c.said)), std::string::npos)
          << r.err;
      EXPECT_EQ(r.out.find("missing"), std::string::npos) << r.out;
    }
  }
}

TEST_F(CliRules, RefsListsEveryReferringRecord) {
  // The table may be given with or without .tbl and in either case.
  Result r = tblcli({"refs", dir_.path(), "haircolour.tbl", "10"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(lines(r.out),
            std::vector<std::string>{"CountryMaterial.tbl: record 0 (key 1) Edit2 物品ID"});
  // Key 12 exists but no record points at it, which gives exit code 1 and no output.
  r = tblcli({"refs", dir_.path(), "HairColour", "12"});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "");
  // Record 2 of CountryMaterial does hold 0 in Edit2, yet it is not listed.
  r = tblcli({"refs", dir_.path(), "HairColour", "0"});  // "no reference"
  EXPECT_EQ(r.code, 1) << r.err;
}

}  // namespace
}  // namespace tbl::cli::test
