// export and import: round trips over every table, the refused rows of
// import with their places, the lock, and a writer killed before its rename.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <random>

#include "catalogue.h"
#include "cli_run.h"
#include "failure_words.h"
#include "record_codec.h"
#include "table_file.h"

namespace tbl::cli {
namespace {

using test::Bytes;
using test::Result;
using test::tblcli;
using test::writeText;

bool exists(const std::string& path) {
  return std::filesystem::exists(test::fsPath(path));
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(test::fsPath(folder)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A table file of n records as Save writes them: random bytes, each text
// ended within its field, then rebuilt from its texts so the bytes no box
// shows hold what Save puts there.
Bytes canonicalFile(const TableLayout& layout, std::size_t n, std::mt19937& rng) {
  const auto size = static_cast<std::size_t>(layout.recordSize);
  Bytes file;
  test::putInt32(file, static_cast<std::int32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    Bytes record(size);
    for (auto& b : record) {
      // Many high bytes (characters and raw bytes), and the CSV's own
      // specials: comma, quote, CR, LF, backslash.
      static const std::uint8_t specials[] = {',', '"', '\r', '\n', '\\', ' '};
      const auto pick = rng() % 8;
      b = pick == 0 ? specials[rng() % 6]
                    : static_cast<std::uint8_t>(rng() | (pick < 5 ? 0x80 : 0));
    }
    for (const FieldRow& row : layout.rows) {
      if (row.kind == FieldKind::Text) record[row.offset + rng() % row.width] = 0;
    }
    Bytes canonical(size, 0);
    auto refusal = textsToRecord(layout, recordToTexts(layout, record), canonical);
    EXPECT_FALSE(refusal) << describe(*refusal);
    file.insert(file.end(), canonical.begin(), canonical.end());
  }
  return file;
}

using Io = test::FolderTest;

TEST_F(Io, ExportThenImportGivesTheSameBytesForEveryTable) {
  std::mt19937 rng(20261216);
  for (const TableLayout* layout : catalogue()) {
    const std::string name(layout->fileName);
    SCOPED_TRACE(name);
    const Bytes original = canonicalFile(*layout, 6, rng);
    const std::string source = file("source/" + name, original);
    for (const char* format : {"csv", "json"}) {
      SCOPED_TRACE(format);
      const std::string exported = dir_.file(name + "." + format);
      Result r = tblcli({"export", source, "-o", exported});
      ASSERT_EQ(r.code, kOk) << r.err;
      const std::string target = dir_.file(std::string(format) + "/" + name);
      std::filesystem::create_directories(dir_.file(format));
      r = tblcli({"import", target, exported});
      ASSERT_EQ(r.code, kOk) << r.err;
      EXPECT_TRUE(test::readFile(target) == original);
      // Appended, the same rows give the records twice over.
      r = tblcli({"import", target, exported, "--append"});
      ASSERT_EQ(r.code, kOk) << r.err;
      Bytes twice;
      test::putInt32(twice, 12);
      for (int i = 0; i < 2; ++i) twice.insert(twice.end(), original.begin() + 4, original.end());
      EXPECT_TRUE(test::readFile(target) == twice);
    }
  }
}

TEST_F(Io, ExportWritesHeadedCsvAndJson) {
  std::string p = file("ObjectUp.tbl", {});
  ASSERT_EQ(tblcli({"add", p, "Edit1=7", "Edit2=-2"}).code, kOk);
  EXPECT_EQ(tblcli({"export", p}).out, "Edit1 编号,Edit2 名称\r\n7,-2\r\n");
  EXPECT_EQ(tblcli({"export", p, "--bom"}).out,
            "\xEF\xBB\xBF"
            "Edit1 编号,Edit2 名称\r\n7,-2\r\n");
  EXPECT_EQ(tblcli({"export", p, "--format", "json"}).out,
            "[\n{\"Edit1\":\"7\",\"Edit2\":\"-2\"}\n]\n");
  std::string empty = file("empty/ObjectUp.tbl", {});
  EXPECT_EQ(tblcli({"export", empty, "--format", "json"}).out, "[]\n");
  // Memo line breaks, commas and quotes stay on one CSV line, escaped.
  std::string q = file("CharacterStateBase.tbl", {});
  ASSERT_EQ(tblcli({"add", q, "Edit1=1", "Edit2=a,\"b\"", "Memo1=x\\r\\ny"}).code, kOk);
  const std::string csv = tblcli({"export", q}).out;
  EXPECT_NE(csv.find("\r\n1,\"a,\"\"b\"\"\","), std::string::npos) << csv;
  EXPECT_NE(csv.find("x\\r\\ny"), std::string::npos) << csv;

  const std::string missingFolder = errorText(test::kMissingFolder);
  const std::string out = dir_.file("missing/out.csv");
  const std::string cannotWrite = "tblcli: cannot write " + out + ": ";
  const test::CommandCase cases[] = {
      {{"export", p, "--format", "json", "--bom"}, kUsage, "--bom"},
      {{"export", p, "--format", "xml"}, kUsage, ""},
      {{"export", dir_.file("missing/ObjectUp.tbl")}, kCannotOpen, missingFolder.c_str()},
      {{"export", p, "-o", out}, kFailed, cannotWrite.c_str()},
  };
  test::expectEach(cases);
}

// Each refused row is named by its line, column and box; nothing is written.
TEST_F(Io, ImportRefusesEveryBadRowWithItsPlace) {
  const std::string heading = "Edit2 名称,Edit1 编号\r\n";
  struct Case {
    const char* name;
    std::string source;  // CSV unless it starts with [
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"too long",
       heading + "ok,1\r\n" + std::string(64, 'x') + ",2\r\n",
       {"line 3, column 1 (Edit2 名称): text is 64 bytes in code page 936, the field holds at "
        "most 63"}},
      {"no code page 936 form",
       heading + "\xF0\x9F\x98\x80,1\r\n",
       {"line 2, column 1 (Edit2 名称): character U+1F600 has no code page 936 form"}},
      {"zero byte",
       heading + "a\\x00b,1\r\n",
       {"line 2, column 1 (Edit2 名称): a text cannot hold a zero byte"}},
      {"bad escape", heading + "1,\\q\r\n", {"line 2, column 2 (Edit1 编号): unknown escape \\q"}},
      {"unknown column", "Edit1 编号,Edit99 x\r\n1,2\r\n", {"line 1, column 2: no box 'Edit99'"}},
      {"a box twice", "Edit1,Edit1 编号\r\n", {"line 1, column 2 (Edit1 编号): a second column"}},
      {"short row", heading + "a\r\nb,2\r\n", {"line 2: the row has 1 fields, the heading 2"}},
      {"unclosed quote",
       heading + "a,1\r\n\"b,2\r\n",
       {"line 3, column 1 (Edit2 名称): a quoted field is not closed"}},
      {"every problem of a file",
       heading + std::string(70, 'y') + ",1\r\n" + "ok,2\r\n\xF0\x9F\x98\x80,\\x\r\n",
       {"line 2, column 1 (Edit2 名称): text is 70 bytes",
        "line 4, column 2 (Edit1 编号): \\x needs",
        "line 4, column 1 (Edit2 名称): character U+1F600"}},
      {"empty source", "", {"line 1: no heading row"}},
      // Refused as it is read, before copies of it take the memory.
      {"a field no box could hold",
       heading + "ok,1\r\n\"" + std::string(1 << 20, 'x') + "\",2\r\n",
       {"line 3, column 1 (Edit2 名称): a field of more than"}},
      {"json: a text no box could hold",
       "[{\"Edit1\": 1,\n \"Edit2\": \"" + std::string(1 << 20, 'x') + "\"}]",
       {"line 2, column 11: a text or value of more than"}},
      {"json: too long",
       "[{\"Edit1\": 1, \"Edit2\": \"" + std::string(64, 'x') + "\"}]",
       {"record 0, key \"Edit2\" (Edit2 名称): text is 64 bytes"}},
      {"json: unknown key",
       "[{\"Edit1\": \"1\"}, {\"Nope\": \"1\"}]",
       {"record 1, key \"Nope\": no box 'Nope'"}},
      {"json: not a text",
       "[{\"Edit2\": [1]}]",
       {"record 0, key \"Edit2\" (Edit2 名称): must be a text"}},
      {"json: not an object", "[{\"Edit1\": \"1\"}, 5]", {"record 1: must be an object"}},
      {"json: malformed", "[\n{\"Edit1\": \"1\",}]", {"line 2, column 15: not valid JSON"}},
      {"json: not an array", "{\"Edit1\": \"1\"}", {"must be an array"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool json = c.source.starts_with("[") || c.source.starts_with("{");
    const std::string source = dir_.file(json ? "rows.json" : "rows.csv");
    writeText(source, c.source);
    const std::string target = dir_.file("ObjectBase.tbl");
    Result r = tblcli({"import", target, source});
    EXPECT_EQ(r.code, kFailed) << r.err;
    for (const std::string& e : c.errors) EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(target)) << "a refused import created the file";
  }
}

TEST_F(Io, ImportBuildsRecordsAsAddDoes) {
  // Columns in any order, boxes left out empty, the integer rule's default
  // stored (and reported) for a text that breaks it.
  std::string added = file("add/ObjectBase.tbl", {});
  ASSERT_EQ(tblcli({"add", added, "Edit1=$10", "Edit2=剑", "Edit35=oops"}).code, kOk);
  const std::string source = dir_.file("rows.csv");
  writeText(source,
            "\xEF\xBB\xBF"
            "Edit35 x,Edit2,Edit1 编号\nOops,剑,$10\n");
  const std::string imported = dir_.file("ObjectBase.tbl");
  Result r = tblcli({"import", imported, source});
  ASSERT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(r.out, "imported 1 record into " + imported + " (1 in all)\n");
  EXPECT_NE(r.err.find("line 2, column 1: Edit35: \"Oops\" is not an integer"), std::string::npos)
      << r.err;
  EXPECT_TRUE(test::readFile(imported) == test::readFile(added));
}

TEST_F(Io, ImportRefusesAHeldFileAMissingAppendTargetAndAGoneTablesJournal) {
  const Bytes one = [] {
    Bytes b;
    for (int v : {1, 5, 6}) test::putInt32(b, v);
    return b;
  }();
  const std::string p = file("ObjectUp.tbl", one);
  const std::string source = dir_.file("rows.csv");
  writeText(source, "Edit1,Edit2\r\n1,2\r\n");

  {
    OpenResult held = openTableFile(p, OpenMode::ReadWrite);  // as the editor holds it
    ASSERT_TRUE(held.file);
    Result r = tblcli({"import", p, source});
    EXPECT_EQ(r.code, kCannotOpen);
    EXPECT_NE(r.err.find("held by another writer"), std::string::npos) << r.err;
  }
  Result r = tblcli({"import", dir_.file("new/ObjectUp.tbl"), source, "--append"});
  EXPECT_EQ(r.code, kCannotOpen);
  EXPECT_FALSE(exists(dir_.file("new/ObjectUp.tbl")));
  r = tblcli({"import", dir_.file("nowhere/ObjectUp.tbl"), source});
  EXPECT_EQ(r.code, kCannotOpen);
  r = tblcli({"import", p, dir_.file("missing.csv")});
  EXPECT_EQ(r.code, kCannotOpen);

  // A journal beside a missing target is a gone table's: it would be
  // rolled back into the new file.
  const std::string gone = dir_.file("gone/ObjectUp.tbl");
  std::filesystem::create_directories(test::fsPath(dir_.file("gone")));
  writeText(journalPath(gone), "");
  r = tblcli({"import", gone, source});
  EXPECT_EQ(r.code, kCannotOpen);
  EXPECT_NE(r.err.find("the journal of a table that is no longer there"), std::string::npos)
      << r.err;
  EXPECT_FALSE(exists(gone));
  std::filesystem::remove_all(test::fsPath(dir_.file("gone")));

  EXPECT_TRUE(test::readFile(p) == one);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"ObjectUp.tbl", "rows.csv"}));

  // Beside an existing target, import opens it as every writer does: an
  // incomplete journal goes, and the import is made.
  writeText(journalPath(p), "");
  r = tblcli({"import", p, source});
  EXPECT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"ObjectUp.tbl", "rows.csv"}));
}

#ifndef _WIN32
TEST_F(Io, ReplacingKeepsTheFilesPermissionsAndLeavesNoTemporaryFile) {
  const std::string p = file("ObjectUp.tbl", {});
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  const std::string source = dir_.file("rows.csv");
  writeText(source, "Edit1,Edit2\r\n1,2\r\n");
  ASSERT_EQ(tblcli({"import", p, source}).code, kOk);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"ObjectUp.tbl", "rows.csv"}));
}

// A real tblcli process killed by the system as it renames the new file
// over the old one: the old file is left exactly as it was.
TEST_F(Io, AWriterKilledBeforeItsRenameLeavesTheOldFile) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const Bytes one = [] {
    Bytes b;
    for (int v : {1, 5, 6}) test::putInt32(b, v);
    return b;
  }();
  for (const char* mode : {"replace", "append"}) {
    SCOPED_TRACE(mode);
    const std::string p = file("ObjectUp.tbl", one);
    const std::string source = dir_.file("rows.csv");
    writeText(source, "Edit1,Edit2\r\n1,2\r\n3,4\r\n");
    std::string command =
        "strace -f -o /dev/null -e trace=rename,renameat,renameat2 "
        "-e inject=rename,renameat,renameat2:signal=KILL ";
    for (const std::string& arg : {std::string(TBLCLI_PATH), std::string("import"), p, source}) {
      command += test::shellQuote(arg);
      command += ' ';
    }
    if (std::string(mode) == "append") command += "--append ";
    command += ">/dev/null 2>&1";
    const int status = test::shell(command);
    ASSERT_NE(status, -1) << "the shell did not exit";
    EXPECT_NE(status, 0) << "the writer was not killed";
    EXPECT_TRUE(test::readFile(p) == one);
    // The new file was written in full beside it before the rename.
    bool sawNewFile = false;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("ObjectUp.tbl.new-")) {
        sawNewFile = true;
        EXPECT_EQ(test::readFile(e.path().string()).size(),
                  4u + 8u * (std::string(mode) == "append" ? 3 : 2));
        std::filesystem::remove(e.path());
      }
    }
    EXPECT_TRUE(sawNewFile);
    // And the next import goes through.
    EXPECT_EQ(tblcli({"import", p, source}).code, kOk);
  }
}

// An export that fails part way (a record read or a write of the output
// failing) leaves the file that was at -o as it was, and no other file; one
// that succeeds replaces it and keeps who may read it.
TEST_F(Io, AnExportThatFailsLeavesTheOldOutput) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  Bytes one;
  for (int v : {1, 5, 6}) test::putInt32(one, v);
  const std::string p = file("ObjectUp.tbl", one);
  const std::string out = dir_.file("out.csv");
  const std::string old = "what an earlier export wrote\n";
  struct Case {
    const char* before;  // what the shell runs tblcli under
    int code;
  };
  const Case cases[] = {
      // The table's reads fail, not the loader's. LeakSanitizer cannot run
      // under ptrace.
      {"ASAN_OPTIONS=detect_leaks=0 strace -f -o /dev/null -P {table} -e inject=pread64:error=EIO",
       kCannotOpen},
      // Every write to a file fails (EFBIG): the output's first.
      {"ulimit -f 0; trap '' XFSZ;", kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    writeText(out, old);
    ::chmod(out.c_str(), 0640);
    std::string command = c.before;
    if (const auto at = command.find("{table}"); at != std::string::npos)
      command.replace(at, 7, test::shellQuote(p));
    command += ' ';
    for (const std::string& arg :
         {std::string(TBLCLI_PATH), std::string("export"), p, std::string("-o"), out}) {
      command += test::shellQuote(arg);
      command += ' ';
    }
    command += ">/dev/null 2>&1";
    const int status = test::shell(command);
    ASSERT_NE(status, -1) << "the shell did not exit";
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(test::readText(out), old);
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"ObjectUp.tbl", "out.csv"}));
  }
  ASSERT_EQ(tblcli({"export", p, "-o", out}).code, kOk);
  EXPECT_EQ(test::readText(out), "Edit1 编号,Edit2 名称\r\n5,6\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"ObjectUp.tbl", "out.csv"}));
}
#endif  // !_WIN32: POSIX permissions, strace

}  // namespace
}  // namespace tbl::cli
