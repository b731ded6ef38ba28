/*
 * Checks the command line by passing argument lists to tblcli() and comparing the exit code, the
 * printed text and, where a file matters, its bytes; the first test calls the escape functions
 * directly instead. Tables start from bytes given to file(), often none, and are then filled by
 * add, so within a test the later commands depend on the records the earlier ones left. Refused
 * commands are checked for their message and also for leaving the file as it was.
 */
#include <gtest/gtest.h>

#include <random>

#include "catalogue.h"
#include "cli_run.h"
#include "failure_words.h"
#include "field_codec.h"
#include "table_file.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using test::Bytes;
using test::lines;
using test::Result;
using test::tblcli;

TEST(TextEscape, RoundTripsEveryEscape) {
  // Holds one of each thing escapeText rewrites, and 中 as an ordinary character that must come
  // through unchanged.
  const std::string text =
      "a\\b\tc\rd\ne\xEF\x9E\x81"
      " 中";  // U+F781: the raw byte 0x81
  const std::string printed = escapeText(text);
  EXPECT_EQ(printed, "a\\\\b\\tc\\rd\\ne\\x81 中");
  std::string back;
  EXPECT_FALSE(unescapeInto(printed, back));
  EXPECT_EQ(back, text);
  // Below 0x80 the hex form gives the plain byte, not a raw-byte character, so 41 becomes A and 0a
  // a line break.
  EXPECT_FALSE(unescapeInto("\\x41\\x0a", back));
  EXPECT_EQ(back, "A\n");
  const struct {
    const char* typed;
    const char* says;
  } bad[] = {
      {"tail\\", "a text ends with a lone backslash (write \\\\ for one)"},
      {"\\q", "unknown escape \\q (use \\\\, \\t, \\r, \\n or \\xHH)"},
      {"\\x4", "\\x needs two hexadecimal digits"},
      {"\\xZZ", "\\x needs two hexadecimal digits"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.typed);
    const std::optional<BadEscape> why = unescapeInto(c.typed, back);
    ASSERT_TRUE(why);
    EXPECT_EQ(describe(*why), c.says);
  }
}

using Cli = test::FolderTest;

TEST_F(Cli, TablesListsTheCatalogueInLauncherOrder) {
  Result r = tblcli({"tables"});
  EXPECT_EQ(r.code, kOk);
  auto l = lines(r.out);
  ASSERT_EQ(l.size(), 26u);
  // The columns are file name, record size in bytes, number of boxes and type name. For
  // ObjectBase.tbl the 2352 and 44 are the same numbers the file size and box checks in later
  // tests expect.
  EXPECT_EQ(l[0], "BlueObjectBase.tbl\t2568\t47\tTBlueObjectBase");
  EXPECT_EQ(l[15], "ObjectBase.tbl\t2352\t44\tTObjectBase");
  EXPECT_EQ(l[25], "ZhuanGoldObjectBase.tbl\t2568\t47\tTZhuanGoldObjectBase");
}

// The box names BOX=TEXT takes, as show names them, for a file that need
// not exist; --table for a name that names no table.
TEST_F(Cli, BoxesNamesTheTablesBoxesWithoutReadingTheFile) {
  const std::string missing = dir_.file("none/ObjectBase.tbl");
  Result r = tblcli({"boxes", missing});
  EXPECT_EQ(r.code, kOk) << r.err;
  const auto boxes = lines(r.out);
  ASSERT_EQ(boxes.size(), 44u);
  EXPECT_EQ(boxes[1], "Edit2\t名称");
  EXPECT_EQ(boxes[34], "Edit35\t爆蓝装几率");
  EXPECT_EQ(tblcli({"boxes", "x.bin", "--table", "ObjectBase.tbl"}).out, r.out);
  // Neither the file name nor an option names a table here, so there is no layout to list boxes
  // from.
  EXPECT_EQ(tblcli({"boxes", "x.bin"}).code, kUsage);
  const Result version = tblcli({"--version"});
  EXPECT_EQ(version.code, kOk);
  // A search with rfind from position 0 can match only at the start, so this tests the prefix and
  // accepts any version after it.
  EXPECT_EQ(version.out.rfind("tblcli ", 0), 0u) << version.out;
}

TEST_F(Cli, AddShowSaveDeleteAndList) {
  // An empty file is accepted as a table without records; the first add gives it its contents.
  std::string p = file("ObjectBase.tbl", {});
  EXPECT_EQ(tblcli({"add", p, "Edit1=1001", "Edit2=青铜剑", "Edit35=-1"}).out, "增加成功\n");
  EXPECT_EQ(tblcli({"add", p, "Edit1=1002", "Edit2=铁剑"}).code, kOk);
  EXPECT_EQ(tblcli({"list", p}).out, "1001\t青铜剑\n1002\t铁剑\n");

  auto shown = lines(tblcli({"show", p, "0"}).out);
  ASSERT_EQ(shown.size(), 44u);
  EXPECT_EQ(shown[1], "Edit2\t名称\t青铜剑");
  EXPECT_EQ(shown[34], "Edit35\t爆蓝装几率\t-1");

  EXPECT_EQ(tblcli({"save", p, "1", "Edit2=钢剑"}).out, "保存成功\n");
  EXPECT_EQ(tblcli({"list", p}).out, "1001\t青铜剑\n1002\t钢剑\n");
  EXPECT_EQ(tblcli({"delete", p, "0"}).out, "删除成功\n");
  EXPECT_EQ(tblcli({"list", p}).out, "1002\t钢剑\n");
  // Four bytes of record count, then the single record left after two adds and one delete.
  EXPECT_EQ(test::readFile(p).size(), 4u + 2352u);
}

// A record named by its key instead of its place in the file.
TEST_F(Cli, ShowAndSaveTakeAKey) {
  std::string p = file("HairColour.tbl", {});
  // Key 7 is unique and key 3 is held twice, which gives the cases below both a key that finds its
  // record and one that is ambiguous.
  for (const char* key : {"Edit1=7", "Edit1=3", "Edit1=3"}) {
    ASSERT_EQ(tblcli({"add", p, key, "Edit2=a"}).code, kOk);
  }
  EXPECT_EQ(tblcli({"save", p, "--key", "7", "Edit2=七", "Edit3=2"}).out, "保存成功\n");
  EXPECT_EQ(lines(tblcli({"show", p, "--key", "7"}).out)[1], "Edit2\t名称\t七");
  EXPECT_EQ(tblcli({"list", p}).out, "7\t七\n3\ta\n3\ta\n");
  const test::CommandCase refused[] = {
      {{"show", p, "--key", "9"}, kUsage, "key 9 is no record's"},
      {{"save", p, "--key", "3", "Edit2=x"}, kUsage, "is held by 2 records"},
      {{"show", p, "0", "--key", "7"}, kUsage, "INDEX or --key, not both"},
      {{"show", p}, kUsage, "INDEX is required"},
      {{"show", p, "--key", "x"}, kUsage, "KEY must be a 32-bit integer"},
  };
  test::expectEach(refused);
  EXPECT_EQ(tblcli({"list", p}).out, "7\t七\n3\ta\n3\ta\n");
}

TEST_F(Cli, ExitCodesAndTheOrderOfChecks) {
  // A count of 2, then the records (1, 10) and (2, 20), each number 32 bits wide: 20 bytes in all.
  const Bytes two = [] {
    Bytes b;
    for (int v : {2, 1, 10, 2, 20}) test::putInt32(b, v);
    return b;
  }();
  std::string p = file("ObjectUp.tbl", two);
  // The same bytes under a name that is no table's, so the list command fails without --table and
  // succeeds with it.
  std::string renamed = file("backup.bin", two);
  const std::string missingFolder = errorText(test::kMissingFolder);
  const test::CommandCase cases[] = {
      {{"frobnicate"}, kUsage, ""},
      {{"show", p}, kUsage, ""},
      {{"show", p, "x"}, kUsage, "INDEX"},
      {{"show", p, "2"}, kUsage, "not a record"},
      {{"delete", p, "-1"}, kUsage, ""},
      {{"add", p, "Edit3=1"}, kUsage, "no box 'Edit3' in ObjectUp.tbl; its boxes: Edit1 Edit2"},
      {{"add", p, "Edit1=1", "Edit1=2"}, kUsage, "twice"},
      {{"add", p, "Edit1"}, kUsage, "BOX=TEXT"},
      {{"add", p, "Edit2=\\q"}, kUsage, "escape"},
      {{"list", renamed}, kUsage, "ObjectUp.tbl"},
      {{"list", "--table", "NoSuch.tbl", p}, kUsage, "unknown table"},
      // A bad word wins over a missing file; a missing file wins over a bad index.
      {{"add", dir_.file("ObjectUp.tbl.missing"), "--table", "ObjectUp.tbl", "Edit9=1"},
       kUsage,
       "Edit9"},
      {{"show", dir_.file("missing/ObjectUp.tbl"), "99"}, kCannotOpen, missingFolder.c_str()},
      {{"list", dir_.path(), "--table", "ObjectUp.tbl"}, kCannotOpen, "not a regular file"},
      {{"list", "--table", "objectup.TBL", renamed}, kOk, ""},
      {{"--help"}, kOk, ""},
      {{"save", "--help"}, kOk, ""},
  };
  test::expectEach(cases);
  // Several of the cases above are add and delete commands, so equal bytes show that their refusal
  // came before any write.
  EXPECT_EQ(test::readFile(p), two) << "a refused command touched the file";
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(dir_.file("ObjectUp.tbl.missing"))))
      << "a file was created";
}

TEST_F(Cli, RefusalsPrintTheFailureMessageAndTheReason) {
  std::string p = file("ObjectBase.tbl", {});
  // The field is 64 bytes wide but takes at most 63 bytes of text, so 64 is the shortest text that
  // must be refused.
  Result r = tblcli({"add", p, "Edit2=" + std::string(64, 'x')});
  EXPECT_EQ(r.code, kFailed);
  // The failure line goes to standard output, as the success line does; only the reason goes to
  // standard error.
  EXPECT_EQ(r.out, "增加失败\n");
  EXPECT_NE(r.err.find("63"), std::string::npos);
  // The escape itself is well formed, so this passes the usage checks and is refused as a value:
  // kFailed, not kUsage.
  r = tblcli({"add", p, "Edit2=a\\x00b"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("zero byte"), std::string::npos);
  EXPECT_TRUE(test::readFile(p).empty());
}

// \xHH is the byte HH whatever follows it, so a script can write every byte
// of a field as an escape.
TEST_F(Cli, ByteEscapesStoreTheirBytes) {
  const struct {
    const char* typed;
    Bytes stored;
  } cases[] = {
      {"\\xD6\\xD0", {0xD6, 0xD0}},             // the bytes of 中
      {"\\xD6\\xD0\\xD6", {0xD6, 0xD0, 0xD6}},  // and a lone lead byte
      {"\\x81A", {0x81, 0x41}},                 // 81 41 is a character too
      {"中\\xFF\\x80", {0xD6, 0xD0, 0xFF, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string p = file("ObjectBase.tbl", {});
    ASSERT_EQ(tblcli({"add", p, "Edit1=1", std::string("Edit2=") + c.typed}).code, kOk);
    const Bytes after = test::readFile(p);
    // Skips the four-byte count and the four bytes of Edit1 to reach the 64 bytes of Edit2.
    Bytes field(after.begin() + 4 + 4, after.begin() + 4 + 4 + 64);
    Bytes expected = c.stored;
    // Compares the whole field, so the bytes after the text must be zero as well.
    expected.resize(64, 0);
    EXPECT_EQ(field, expected);
  }
}

}  // namespace
}  // namespace tbl::cli
