/*
 * Runs `tblcli diff` on pairs of small table files and compares its whole output and exit code
 * with the expected ones. The first test covers how records are paired by key and how each kind of
 * difference is worded, the second covers integers that no box shows, and the third covers how the
 * table is chosen and which errors stop the command. Files are written afresh from bytes built in
 * memory, so each expected line can be worked out from its case.
 */
#include <gtest/gtest.h>

#include "cli_run.h"
#include "hair_records.h"

namespace tbl::cli {
namespace {

using namespace test;

TEST(CliDiff, RecordsMatchedByKey) {
  struct Case {
    const char* what;
    Bytes a;
    Bytes b;
    std::vector<std::string> lines;  // the summary line last
  };
  // Records pair by key, and equal keys pair by occurrence: with key 5 three times in A and twice
  // in B, x meets x, y meets Y, and z is left as only in A. For either file, the records only in
  // it, the changed and the same add up to its record count, here 1 + 1 + 1 = 3 for A. Order is
  // judged apart from content: key -1 moves from record 0 to record 2 and is still compared box by
  // box. Stray bytes are compared by value too, so "xy" and "xz" differ at equal length.
  const Case cases[] = {
      {"equal",
       tableFile({hair(1, "a"), hair(2, "b")}),
       tableFile({hair(1, "a"), hair(2, "b")}),
       {"A 2 records, B 2 records: 0 only in A, 0 only in B, 0 changed, 2 the same"}},
      {"both empty",
       {},
       {},
       {"A 0 records, B 0 records: 0 only in A, 0 only in B, 0 changed, 0 the same"}},
      {"a box changed",
       tableFile({hair(1, "a", 5), hair(2, "\xD6\xD0")}),
       tableFile({hair(1, "a", 6), hair(2, "\xCE\xC4")}),
       {"changed: key 1, record 0 in A, 0 in B", "  Edit3 颜色: 5 → 6",
        "changed: key 2, record 1 in A, 1 in B", "  Edit2 名称: 中 → 文",
        "A 2 records, B 2 records: 0 only in A, 0 only in B, 2 changed, 0 the same"}},
      {"deleted and added",
       tableFile({hair(1, "a"), hair(2, "b"), hair(3, "c")}),
       tableFile({hair(1, "a"), hair(3, "c"), hair(4, "")}),
       {"only in A: record 1, key 2 b", "only in B: record 2, key 4",
        "A 3 records, B 3 records: 1 only in A, 1 only in B, 0 changed, 2 the same"}},
      {"a key's occurrences pair in file order",
       tableFile({hair(5, "x"), hair(5, "y"), hair(5, "z")}),
       tableFile({hair(5, "x"), hair(5, "Y")}),
       {"changed: key 5, record 1 in A, 1 in B", "  Edit2 名称: y → Y",
        "only in A: record 2, key 5 z",
        "A 3 records, B 2 records: 1 only in A, 0 only in B, 1 changed, 1 the same"}},
      {"escapes",
       tableFile({hair(1, "a\tb\\")}),
       tableFile({hair(1, "\x81\r\n")}),
       {"changed: key 1, record 0 in A, 0 in B", "  Edit2 名称: a\\tb\\\\ → \\x81\\r\\n",
        "A 1 record, B 1 record: 0 only in A, 0 only in B, 1 changed, 0 the same"}},
      {"bytes after a text's zero",
       tableFile({hair(1, std::string("a\0b", 3))}),
       tableFile({hair(1, "a")}),
       {"changed: key 1, record 0 in A, 0 in B",
        "  Edit2 名称: a (the bytes after the text's zero byte differ)",
        "A 1 record, B 1 record: 0 only in A, 0 only in B, 1 changed, 0 the same"}},
      {"another order",
       tableFile({hair(1, "a"), hair(2, "b")}),
       tableFile({hair(2, "b"), hair(1, "a")}),
       {"order: records both files hold stand in another order in B",
        "A 2 records, B 2 records: 0 only in A, 0 only in B, 0 changed, 2 the same, another "
        "order"}},
      {"negative keys in no order",
       tableFile({hair(-1, "a"), hair(3, "b"), hair(-70000, "c")}),
       tableFile({hair(3, "b"), hair(-70000, "c"), hair(-1, "A"), hair(65536, "d")}),
       {"changed: key -1, record 0 in A, 2 in B", "  Edit2 名称: a → A",
        "only in B: record 3, key 65536 d",
        "order: records both files hold stand in another order in B",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
        "A 3 records, B 4 records: 0 only in A, 1 only in B, 1 changed, 2 the same, another "
        "order"}},
      {"count header and stray bytes",
       tableFile({hair(1, "a")}, 9, "xy"),
       tableFile({hair(1, "a")}, {}, "xz"),
       {"count header: 9 → 1", "stray bytes after the last record: 2 → 2 (other bytes)",
        "A 1 record, B 1 record: 0 only in A, 0 only in B, 0 changed, 1 the same"}},
      {"header missing",
       tableFile({}),
       {},
       {"count header: 0 → none",
        "A 0 records, B 0 records: 0 only in A, 0 only in B, 0 changed, 0 the same"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tbl::test::TempDir dir;
    const std::string a = dir.file("HairColour.tbl");
    // Only A's name belongs to a table, and its layout serves for both files.
    const std::string b = dir.file("new.bin");
    tbl::test::writeFile(a, c.a);
    tbl::test::writeFile(b, c.b);
    test::Result r = test::tblcli({"diff", a, b});
    EXPECT_EQ(test::lines(r.out), c.lines);
    // The summary is always printed, so a single line means no difference. A changed header, other
    // stray bytes or another order add a line and so fail the command, even with 0 changed.
    EXPECT_EQ(r.code, c.lines.size() == 1 ? kOk : kFailed) << r.err;
  }
}

TEST(CliDiff, FieldsNoBoxShows) {
  tbl::test::TempDir dir;
  const std::string a = dir.file("CharacterStateBase.tbl");
  const std::string b = dir.file("b.tbl");
  tbl::test::writeFile(a, tableFile({Record(572).i32(0, 1).i32(44, -1)}));
  // The integer at 48 is zero in both files and so is not listed, although check expects -1 there:
  // diff compares the files with each other, not with what Save would write.
  tbl::test::writeFile(b, tableFile({Record(572).i32(0, 1).i32(44, 0).i32(52, 3)}));
  test::Result r = test::tblcli({"diff", a, b});
  EXPECT_EQ(r.code, kFailed);
  // The unboxed integer is named by its byte range within the record, 44-47, while the one at 52
  // has a box and is named by that and its caption.
  EXPECT_EQ(test::lines(r.out),
            (std::vector<std::string>{
                "changed: key 1, record 0 in A, 0 in B", "  bytes 44-47 (no box): -1 → 0",
                "  Edit5 未知3: 0 → 3",
                "A 1 record, B 1 record: 0 only in A, 0 only in B, 1 changed, 0 the same"}));
}

TEST(CliDiff, UsageAndFiles) {
  tbl::test::TempDir dir;
  const std::string hairFile = dir.file("HairColour.tbl");
  const std::string honor = dir.file("HonorBase.tbl");
  // Neither this name nor the one of a missing file belongs to a table, so a command that has only
  // this name to go by cannot choose a layout.
  const std::string plain = dir.file("plain.bin");
  tbl::test::writeFile(hairFile, tableFile({hair(1, "a")}));
  tbl::test::writeFile(honor, tableFile({}));
  // The same bytes as the hair file, so the two runs that compare them must end with kOk.
  tbl::test::writeFile(plain, tableFile({hair(1, "a")}));
  // The wrong-usage cases are one file too few, names of two different tables, and no name that
  // gives a table. The missing file stands once on each side, beside a file whose name settles the
  // table, so the failure to open is what gets reported, with the path in the message.
  const test::CommandCase cases[] = {
      {{"diff", hairFile}, kUsage, "B"},
      {{"diff", hairFile, honor}, kUsage, "different tables"},
      {{"diff", plain, plain}, kUsage, "HairColour.tbl"},  // names the tables that fit
      {{"diff", "--table", "HairColour.tbl", plain, hairFile}, kOk, ""},
      {{"diff", plain, hairFile}, kOk, ""},  // the table of whichever name has one
      {{"diff", hairFile, dir.file("missing.tbl")}, kCannotOpen, "missing.tbl"},
      {{"diff", dir.file("missing.tbl"), hairFile}, kCannotOpen, "missing.tbl"},
  };
  test::expectEach(cases);
}

}  // namespace
}  // namespace tbl::cli
