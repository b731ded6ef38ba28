// tblcli merge: named scenarios of a three-way merge, each run as given and
// again with OURS and THEIRS swapped; the report's texts; usage and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli_run.h"
#include "hair_records.h"

namespace tbl::cli {
namespace {

using namespace test;

// One conflict, either written by hand in a scenario or read back from the JSON report by
// reported(), so both can be compared member by member.
struct Expected {
  std::int32_t key;
  int occurrence;    // from 1
  std::string box;   // "-" for the bytes no box covers, "" for the whole record
  std::string kind;  // as the report names it
  bool operator==(const Expected&) const = default;
  // Orders by all four members, which keeps it consistent with ==. The order has no meaning for
  // the merge; it lines up two lists of conflicts before they are compared in the swapped run.
  bool operator<(const Expected& o) const {
    return std::tie(key, occurrence, box, kind) < std::tie(o.key, o.occurrence, o.box, o.kind);
  }
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected. A failure then prints {5 #2 Edit2 both-changed} instead of raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << "{" << e.key << " #" << e.occurrence << " " << e.box << " " << e.kind << "}";
}

// An aggregate filled by position: the order of the members is the order of the braces in
// kScenarios. The members with defaults come last, so a plain row can end after its conflicts.
struct Scenario {
  const char* name;
  Bytes base, ours, theirs;
  Bytes merged;  // the file the merge leaves as given
  // In the order of the report and with kinds seen from ours as given; the swapped run mirrors and
  // sorts them itself.
  std::vector<Expected> conflicts;
  // Swapped, where a conflict keeps the other side's bytes: the records
  // (in any order); else the records of merged.
  std::optional<Bytes> mergedSwapped = std::nullopt;
  int code = -1;  // -1: 0 without conflicts, 1 with
  // A part of the error output, looked for in both directions, so it must hold whichever side the
  // file is on. The empty default is found in any text and so checks nothing.
  const char* errorHas = "";
};

// CharacterStateBase.tbl (572 bytes): Edit1 key, Edit2 name at 4, no box
// shows bytes 44-51, Edit5 at 52.
Record character(std::int32_t key, const std::string& name, std::int32_t hidden,
                 std::int32_t edit5 = 0) {
  // The hidden value fills bytes 44-47, half of the range that no box shows, so two records can
  // differ there while all their boxes read the same.
  return Record(572).i32(0, key).raw(4, name).i32(44, hidden).i32(52, edit5);
}

// Turns a table file into a sorted list of its records, so two files compare equal when they hold
// the same records in any order, repeated ones counted. The 4-byte count and a tail shorter than
// one record take no part in the comparison.
std::vector<Bytes> recordsOf(const Bytes& file, std::size_t size) {
  std::vector<Bytes> records;
  // Starts behind the count header. Two 44-byte records make 92 bytes: they are cut at 4 and 48,
  // and the next start, 92, leaves no room for a third.
  for (std::size_t at = 4; at + size <= file.size(); at += size) {
    records.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                         file.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  std::sort(records.begin(), records.end());
  return records;
}

// Reads the report in its own order, which the run as given compares too. Text that is not JSON,
// or a member of another type, throws and so fails the test.
std::vector<Expected> reported(const std::string& path) {
  std::vector<Expected> list;
  for (const auto& c : nlohmann::json::parse(readText(path))) {
    // A null box stands for the whole record and becomes "", as Expected writes it; the "-" of the
    // uncovered bytes comes through unchanged.
    list.push_back({c["key"].get<std::int32_t>(), c["occurrence"].get<int>(),
                    c["box"].is_null() ? "" : c["box"].get<std::string>(),
                    c["kind"].get<std::string>()});
  }
  return list;
}

// The kind names what ours did first, then theirs, so swapping the sides turns changed-deleted
// into deleted-changed. Kinds such as both-changed and both-added read the same from either side.
std::string mirrored(const std::string& kind) {
  if (kind == "changed-deleted") return "deleted-changed";
  if (kind == "deleted-changed") return "changed-deleted";
  return kind;
}

// Each row gives base, ours, theirs, the merged file and the conflicts. In "the same box changed
// differently", both sides rename key 1, so ours' "x" stays and is reported, while the 6 that only
// theirs set is taken without a conflict. Swapped, "y" stays instead, hence the separate
// mergedSwapped. In rows that expect kUsage the merged file is not compared, but its length still
// chooses the table.
const Scenario kScenarios[] = {
    {"different records changed",
     tableFile({hair(1, "a"), hair(2, "b"), hair(3, "c")}),
     tableFile({hair(1, "A"), hair(2, "b"), hair(3, "c")}),
     tableFile({hair(1, "a"), hair(2, "b"), hair(3, "C")}),
     tableFile({hair(1, "A"), hair(2, "b"), hair(3, "C")}),
     {}},
    {"a renamed key whose bytes another added record shares stays a deletion",
     tableFile({hair(1, "a")}),
     tableFile({hair(7, "a"), hair(8, "a")}),
     tableFile({hair(1, "y")}),
     tableFile({hair(7, "a"), hair(8, "a"), hair(1, "y")}),
     {{1, 1, "", "deleted-changed"}},
     tableFile({hair(1, "y"), hair(7, "a"), hair(8, "a")})},
    {"a key renamed on one side and deleted on the other is a record changed and deleted",
     tableFile({hair(1, "a"), hair(5, "e", 5)}),
     tableFile({hair(1, "a"), hair(50, "e", 5)}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a"), hair(50, "e", 5)}),
     {{50, 1, "", "changed-deleted"}}},
    {"different boxes of one record",
     tableFile({hair(1, "a", 5)}),
     tableFile({hair(1, "\xC7\xE0\xCD\xAD", 5)}),
     tableFile({hair(1, "a", 6)}),
     tableFile({hair(1, "\xC7\xE0\xCD\xAD", 6)}),
     {}},
    {"the same box changed the same way",
     tableFile({hair(1, "a", 5)}),
     tableFile({hair(1, "x", 5)}),
     tableFile({hair(1, "x", 6)}),
     tableFile({hair(1, "x", 6)}),
     {}},
    {"the same box changed differently",
     tableFile({hair(1, "a", 5), hair(2, "b")}),
     tableFile({hair(1, "x", 5), hair(2, "b")}),
     tableFile({hair(1, "y", 6), hair(2, "B")}),
     tableFile({hair(1, "x", 6), hair(2, "B")}),
     {{1, 1, "Edit2", "both-changed"}},
     tableFile({hair(1, "y", 6), hair(2, "B")})},
    {"the bytes no box covers",
     tableFile({character(1, "a", -1), character(2, "b", -1)}),
     tableFile({character(1, "a", 0), character(2, "b", 0, 3)}),
     tableFile({character(1, "A", -1), character(2, "b", 5)}),
     tableFile({character(1, "A", 0), character(2, "b", 0, 3)}),
     {{2, 1, "-", "both-changed"}},
     tableFile({character(1, "A", 0), character(2, "b", 5, 3)})},
    {"deleted in theirs, unchanged in ours",
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a")}),
     {}},
    {"deleted in theirs, changed in ours",
     tableFile({hair(1, "a"), hair(2, "b"), hair(3, "c")}),
     tableFile({hair(1, "a"), hair(2, "B"), hair(3, "c")}),
     tableFile({hair(1, "a"), hair(3, "c")}),
     tableFile({hair(1, "a"), hair(2, "B"), hair(3, "c")}),
     {{2, 1, "", "changed-deleted"}}},
    {"deleted on both sides",
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a")}),
     {}},
    {"added on both sides, equal",
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a"), hair(5, "x", 1)}),
     tableFile({hair(5, "x", 1), hair(1, "a")}),
     tableFile({hair(1, "a"), hair(5, "x", 1)}),
     {}},
    {"added on both sides, different",
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a"), hair(5, "x", 1)}),
     tableFile({hair(1, "a"), hair(5, "y", 1)}),
     tableFile({hair(1, "a"), hair(5, "x", 1)}),
     {{5, 1, "Edit2", "both-added"}},
     tableFile({hair(1, "a"), hair(5, "y", 1)})},
    {"added on each side: ours' order, then theirs'",
     tableFile({hair(1, "a")}),
     tableFile({hair(3, "c"), hair(1, "a")}),
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(3, "c"), hair(1, "a"), hair(2, "b")}),
     {}},
    {"a changed key is a deletion and an addition",
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a"), hair(7, "b")}),
     tableFile({hair(1, "A"), hair(2, "b")}),
     tableFile({hair(1, "A"), hair(7, "b")}),
     {}},
    // What rekey leaves: the record itself under another key. The other
    // side's change lands on it instead of bringing the old key back.
    {"a changed key against a change of the record",
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a"), hair(7, "b")}),
     tableFile({hair(1, "a", 4), hair(2, "B")}),
     tableFile({hair(1, "a", 4), hair(7, "B")}),
     {}},
    {"a repeated key pairs its occurrences in file order",
     tableFile({hair(5, "x"), hair(5, "y"), hair(5, "z")}),
     tableFile({hair(5, "x"), hair(5, "Y"), hair(5, "z")}),
     tableFile({hair(5, "X"), hair(5, "y")}),
     tableFile({hair(5, "X"), hair(5, "Y")}),
     {},
     std::nullopt,
     -1,
     "note: key 5 is held by 2 records"},
    {"a conflict names the occurrence",
     tableFile({hair(5, "x"), hair(5, "y")}),
     tableFile({hair(5, "x"), hair(5, "p")}),
     tableFile({hair(5, "x"), hair(5, "q")}),
     tableFile({hair(5, "x"), hair(5, "p")}),
     {{5, 2, "Edit2", "both-changed"}},
     tableFile({hair(5, "x"), hair(5, "q")})},
    {"a key changed into one that is there: held twice, no conflict",
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a"), hair(1, "b")}),
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(1, "a"), hair(1, "b")}),
     {},
     std::nullopt,
     -1,
     "note: key 1 is held by 2 records of the merged file"},
    {"an empty base: both sides added the file",
     {},
     tableFile({hair(1, "a"), hair(2, "b")}),
     tableFile({hair(2, "b"), hair(3, "c")}),
     tableFile({hair(1, "a"), hair(2, "b"), hair(3, "c")}),
     {}},
    {"a file that does not fit is refused",
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "b")}, {}, "xy"),
     tableFile({hair(1, "a")}),
     {},
     std::nullopt,
     kUsage,
     "is 50 bytes: not a 4-byte count and whole HairColour.tbl records"},
    {"a file whose count disagrees with its length is refused: another table's, most likely",
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "a")}),
     tableFile({hair(1, "b"), hair(2, "c")}, 7),
     tableFile({hair(1, "a")}),
     {},
     std::nullopt,
     kUsage,
     "holds 2 HairColour.tbl records by its length, but its count header says 7: most likely "
     "another table's file; nothing written"},
    {"a base of no records that says it holds some is refused",
     tableFile({}, 3),
     tableFile({hair(1, "a")}),
     tableFile({hair(2, "b")}),
     tableFile({hair(1, "a")}),
     {},
     std::nullopt,
     kUsage,
     "count header says 3"},
};

// Runs each row in both directions and checks it in one of three ways: a refusal must leave the
// files alone, the run as given must match byte for byte, and the swapped run must match apart
// from order.
TEST(CliMerge, ScenariosBothWays) {
  for (const Scenario& s : kScenarios) {
    for (const bool swapped : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (swapped ? ", swapped" : ""));
      // A new folder for each run, so that no report or merged file of an earlier run can satisfy
      // or upset the checks.
      TempDir dir;
      const std::string base = dir.file("base"), ours = dir.file("ours"),
                        theirs = dir.file("theirs"), report = dir.file("report.json");
      writeFile(base, s.base);
      writeFile(ours, swapped ? s.theirs : s.ours);
      writeFile(theirs, swapped ? s.ours : s.theirs);
      // The table follows from the length of merged: two character records give 4 + 1144 bytes,
      // and 1144 is a multiple of 572. The test for more than 4 bytes keeps an empty table out,
      // since 0 is a multiple too. Thirteen 44-byte hair records are also 572 bytes, so the number
      // of hair records in a row's merged file must not be a multiple of 13.
      const std::string table = s.merged.size() > 4 && (s.merged.size() - 4) % 572 == 0
                                    ? "CharacterStateBase.tbl"
                                    : "HairColour.tbl";
      // The files are called base, ours and theirs, which says nothing of their table, so --path
      // names it. Without -o the result is written over ours.
      const Result r =
          tblcli({"merge", base, ours, theirs, "--path", "data/" + table, "--report", report});
      // One expected code serves both directions: a conflict stays a conflict when the sides are
      // swapped, though its kind may change.
      const int code = s.code >= 0 ? s.code : s.conflicts.empty() ? kOk : kFailed;
      EXPECT_EQ(r.code, code) << r.err;
      EXPECT_NE(r.err.find(s.errorHas), std::string::npos) << r.err;
      // A refused merge must have written nothing: ours still holds its input, and there is no
      // report to read, so the checks below are skipped.
      if (code == kUsage) {
        EXPECT_TRUE(readFile(ours) == (swapped ? s.theirs : s.ours));
        EXPECT_FALSE(std::filesystem::exists(fsPath(report)));
        continue;
      }
      const std::size_t size = table == "HairColour.tbl" ? 44 : 572;
      // As given, the order counts as well: that of the records in the file and that of the
      // conflicts in the report.
      if (!swapped) {
        EXPECT_EQ(readFile(ours), s.merged);
        EXPECT_EQ(reported(report), s.conflicts);
        continue;
      }
      // Swapped, the added records can come in another order, because the order of the side that
      // is now ours leads. Both files are therefore compared as sorted records.
      EXPECT_EQ(recordsOf(readFile(ours), size),
                recordsOf(s.mergedSwapped.value_or(s.merged), size));
      std::vector<Expected> expected = s.conflicts;
      // Mirrored before the sort below, because the kind is part of the sort order.
      for (Expected& e : expected) e.kind = mirrored(e.kind);
      std::vector<Expected> got = reported(report);
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, expected);
    }
  }
}

// A key both sides renamed, each to a key of its own (rekey on both
// branches): one record, its key box a conflict, never the record twice.
TEST(CliMerge, AKeyRenamedOnBothSidesIsOneRecordWithItsKeyInConflict) {
  const Bytes base = tableFile({hair(1, "a"), hair(5, "e", 5)});
  // The second run exchanges the two new keys, so the expected key is once the smaller and once
  // the larger. This shows that the side decides which key is kept, not its value.
  for (const auto& [ours, theirs, oursKey] : {std::tuple{50, 55, 50}, std::tuple{55, 50, 55}}) {
    SCOPED_TRACE(ours);
    TempDir dir;
    const std::string b = dir.file("base"), o = dir.file("ours"), t = dir.file("theirs"),
                      report = dir.file("report.json");
    writeFile(b, base);
    writeFile(o, tableFile({hair(1, "a"), hair(ours, "e", 5)}));
    writeFile(t, tableFile({hair(1, "a"), hair(theirs, "e", 5)}));
    const Result r =
        tblcli({"merge", b, o, t, "--path", "data/HairColour.tbl", "--report", report});
    EXPECT_EQ(r.code, kFailed) << r.err;
    EXPECT_EQ(readFile(o), tableFile({hair(1, "a"), hair(oursKey, "e", 5)}));
    // The conflict is listed under the key that ours gave the record, not under the base's key 5,
    // and its box is the key box itself.
    EXPECT_EQ(reported(report), (std::vector<Expected>{{oursKey, 1, "Edit1", "both-changed"}}));
  }
}

// What the user reads: one line per conflict naming key, box and the three
// texts, then the summary; the JSON report holds the texts as show prints them.
TEST(CliMerge, ConflictsNameKeyBoxAndTheThreeTexts) {
  TempDir dir;
  // There is no --path here: the table is known from the file name of ours, and that file's full
  // path begins each message.
  const std::string base = dir.file("b"), ours = dir.file("HairColour.tbl"), theirs = dir.file("t"),
                    report = dir.file("r.json");
  // Key 1 has its name changed on both sides, a conflict, and its number by theirs alone, which is
  // taken. Key 2 is changed in ours and deleted in theirs, a conflict that keeps it. Key 3 is
  // deleted in ours and untouched in theirs, so it goes without a message. Key 4 is added by
  // theirs.
  writeFile(base, tableFile({hair(1, "a\tb", 5), hair(2, "c"), hair(3, "d")}));
  writeFile(ours, tableFile({hair(1, "\xC7\xE0\xCD\xAD", 5), hair(2, "C")}));
  // In code page 936 the byte 81 is the first half of a two-byte character. Alone it has no text,
  // so the messages show it as an escape.
  writeFile(theirs, tableFile({hair(1, "\x81", 6), hair(3, "d"), hair(4, "e")}));
  const Result r = tblcli({"merge", base, ours, theirs, "--report", report});
  EXPECT_EQ(r.code, kFailed);
  // The whole error output is compared, so an extra line fails too. The 3 records are keys 1, 2
  // and 4; the 2 taken from theirs are the change in key 1 and the new key 4. Nothing counts as
  // deleted by theirs, because key 2 was kept.
  EXPECT_EQ(lines(r.err),
            (std::vector<std::string>{
                "tblcli: " + ours +
                    ": conflict: key 1, Edit2 名称, changed in ours and in theirs: base "
                    "\"a\\tb\", ours \"青铜\", theirs \"\\x81\"; ours kept",
                "tblcli: " + ours +
                    ": conflict: key 2, the whole record, changed in ours, deleted in theirs: "
                    "base Edit1=2 Edit2=c Edit3=0 Edit4=0, ours Edit1=2 Edit2=C Edit3=0 Edit4=0, "
                    "theirs none; ours' record kept",
                "tblcli: " + ours +
                    ": merged 3 records: 2 taken from theirs, 0 deleted by theirs, 2 conflicts"}));
  EXPECT_EQ(readFile(ours),
            tableFile({hair(1, "\xC7\xE0\xCD\xAD", 6), hair(2, "C"), hair(4, "e")}));
  const auto json = nlohmann::json::parse(readText(report));
  // The raw string leaves the backslashes to the JSON parser: \\x81 becomes a backslash followed
  // by x81, while \t between the columns becomes a real tab. The order of members within an object
  // does not matter to this comparison, but the order of the conflicts does.
  EXPECT_EQ(json, nlohmann::json::parse(R"([
    {"key": 1, "occurrence": 1, "box": "Edit2", "caption": "名称", "kind": "both-changed",
     "base": "a\\tb", "ours": "青铜", "theirs": "\\x81"},
    {"key": 2, "occurrence": 1, "box": null, "caption": null, "kind": "changed-deleted",
     "base": "Edit1\t编号\t2\nEdit2\t名称\tc\nEdit3\t颜色\t0\nEdit4\t费用\t0\n",
     "ours": "Edit1\t编号\t2\nEdit2\t名称\tC\nEdit3\t颜色\t0\nEdit4\t费用\t0\n",
     "theirs": null}])"));
  // The whole record's text is what show prints.
  EXPECT_EQ(tblcli({"show", ours, "1"}).out, json[1]["ours"].get<std::string>());
}

// All files that exist here hold the same one record, so no case can meet a conflict and the
// results depend on the arguments, names and paths alone.
TEST(CliMerge, UsageAndFiles) {
  TempDir dir;
  const std::string hairFile = dir.file("HairColour.tbl");
  // The same bytes under a name that belongs to no table, so the merge has to be told the table by
  // --path or --table when this file is OURS.
  const std::string plain = dir.file("plain");
  const std::string missing = dir.file("missing.tbl");
  writeFile(hairFile, tableFile({hair(1, "a")}));
  writeFile(plain, tableFile({hair(1, "a")}));
  // The successful cases write over plain, but merging three equal files gives the same bytes
  // again, so the cases do not depend on their order.
  const CommandCase cases[] = {
      {{"merge", plain, hairFile}, kUsage, "THEIRS"},
      {{"merge", plain, plain, plain}, kUsage, "HairColour.tbl"},  // names the tables that fit
      {{"merge", plain, plain, plain, "--path", "x/Unknown.tbl"}, kUsage, "Unknown.tbl"},
      {{"merge", plain, plain, plain, "--path", "x/HairColour.tbl"}, kOk, ""},
      {{"merge", "--table", "HairColour.tbl", plain, plain, plain}, kOk, ""},
      {{"merge", missing, hairFile, plain}, kCannotOpen, "missing.tbl"},
      {{"merge", plain, hairFile, plain, "-o", dir.file("no/such/folder/out")}, kCannotOpen, "out"},
      {{"merge", plain, hairFile, plain, "--report", dir.file("no/such/r.json")},
       kCannotOpen,
       "r.json"},
  };
  expectEach(cases);
}

// A report that cannot be written leaves OURS as it was, and is no usage
// of OURS' own name.
TEST(CliMerge, AReportThatCannotBeWrittenLeavesOurs) {
  TempDir dir;
  const std::string base = dir.file("base"), ours = dir.file("HairColour.tbl"),
                    theirs = dir.file("theirs"), folder = dir.file("folder");
  // A folder in the report's place exists but cannot be written as a file, which makes the report
  // fail while the merge itself has no conflict.
  std::filesystem::create_directories(fsPath(folder));
  writeFile(base, tableFile({hair(1, "a")}));
  writeFile(ours, tableFile({hair(1, "a")}));
  // Theirs differs from ours, so a merge that went through would turn "a" into "b" in ours; that
  // gives the check after the cases something to catch.
  writeFile(theirs, tableFile({hair(1, "b")}));
  const CommandCase cases[] = {
      {{"merge", base, ours, theirs, "--report", folder}, kCannotOpen, "is as it was"},
      {{"merge", base, ours, theirs, "--report", ours}, kUsage, "over the merged file"},
  };
  expectEach(cases);
  // Checked once after both cases: neither the failed report nor the refused one may have touched
  // ours, and the folder must not have been replaced by a file.
  EXPECT_EQ(readFile(ours), tableFile({hair(1, "a")}));
  EXPECT_TRUE(std::filesystem::is_directory(fsPath(folder)));
}

// With -o the result goes to another file, and ours serves as input only.
TEST(CliMerge, OutputLeavesOursAlone) {
  TempDir dir;
  const std::string base = dir.file("base"), ours = dir.file("HairColour.tbl"),
                    theirs = dir.file("theirs"), out = dir.file("merged");
  // Ours adds key 2 and theirs changes key 1, so the merged file differs from each of the three
  // inputs and a mere copy of one could not pass.
  writeFile(base, tableFile({hair(1, "a")}));
  writeFile(ours, tableFile({hair(1, "a"), hair(2, "b")}));
  writeFile(theirs, tableFile({hair(1, "A")}));
  EXPECT_EQ(tblcli({"merge", base, ours, theirs, "-o", out}).code, kOk);
  EXPECT_EQ(readFile(out), tableFile({hair(1, "A"), hair(2, "b")}));
  EXPECT_EQ(readFile(ours), tableFile({hair(1, "a"), hair(2, "b")}));
}

}  // namespace
}  // namespace tbl::cli
