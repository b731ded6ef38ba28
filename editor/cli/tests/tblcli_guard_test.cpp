// What tblcli guards around the operations themselves: writes through a
// --table that does not fit the file, integer texts that store the default,
// and output that cannot be written.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli_run.h"

namespace tbl::cli {
namespace {

using tbl::test::Bytes;
using test::Result;
using test::tblcli;
#ifndef _WIN32
using test::tblcliProcess;
#endif

Bytes tableBytes(std::int32_t count, std::size_t records, std::size_t recordSize,
                 std::size_t stray = 0) {
  Bytes b;
  tbl::test::putInt32(b, count);
  for (std::size_t i = 0; i < records * recordSize + stray; ++i)
    b.push_back(static_cast<std::uint8_t>(i % recordSize == 0 ? 1 + i / recordSize : 0));
  return b;
}

// HairColour.tbl records are 44 bytes, HonorBase.tbl and ObjectUp.tbl ones 8.
TEST(CliGuard, WritesThroughATableThatDoesNotFitAreRefused) {
  struct Case {
    const char* name;
    Bytes content;
    std::vector<std::string> args;  // FILE is appended
    int code;
    const char* errorHas;
  };
  const Bytes hair = tableBytes(3, 3, 44);  // 132 bytes of records: 16.5 of 8
  const Bytes hairStray = tableBytes(3, 3, 44, 5);
  const Case cases[] = {
      // The file is HairColour.tbl by name; HonorBase's 8 bytes leave 4 over.
      {"HairColour.tbl",
       hair,
       {"delete", "--table", "HonorBase.tbl", "0"},
       kUsage,
       "HairColour.tbl"},
      {"HairColour.tbl", hair, {"add", "--table", "HonorBase.tbl", "Edit1=5"}, kUsage, "--force"},
      {"HairColour.tbl", hair, {"save", "--table", "HonorBase.tbl", "0"}, kUsage, "8 bytes"},
      {"data.bin", hair, {"delete", "--table", "HonorBase.tbl", "0"}, kUsage, "HairColour.tbl"},
      // Reading shifts nothing; --force writes anyway; a table that fits is fine.
      {"HairColour.tbl", hair, {"list", "--table", "HonorBase.tbl"}, kOk, ""},
      {"HairColour.tbl", hair, {"delete", "--force", "--table", "HonorBase.tbl", "0"}, kOk, ""},
      {"HonorBase.tbl", tableBytes(2, 2, 8), {"delete", "--table", "ObjectUp.tbl", "0"}, kOk, ""},
      // The file's own stray bytes keep their treatment, named or not.
      {"HairColour.tbl", hairStray, {"add", "Edit1=5"}, kOk, ""},
      {"HairColour.tbl", hairStray, {"add", "--table", "hairCOLOUR.tbl", "Edit1=5"}, kOk, ""},
      // An empty file holds no records of any table.
      {"new.bin", {}, {"add", "--table", "HonorBase.tbl", "Edit1=5"}, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (" " + testing::PrintToString(c.args)));
    tbl::test::TempDir dir;
    const std::string p = dir.file(c.name);
    tbl::test::writeFile(p, c.content);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, p);
    Result r = tblcli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
    if (c.code != kOk) {
      EXPECT_EQ(tbl::test::readFile(p), c.content) << "a refusal wrote";
    }
  }
}

TEST(CliGuard, AnIntegerTextThatBreaksTheRuleIsStoredAsTheDefaultAndSaid) {
  struct Case {
    const char* typed;
    const char* warning;  // empty: none
  };
  // CharacterStateBase.tbl's Edit3 defaults to -1.
  const Case cases[] = {
      {"12abc", "Edit3: \"12abc\" is not an integer; stored -1\n"},
      {"", "Edit3: \"\" is not an integer; stored -1\n"},
      {"12 ", "Edit3: \"12 \" is not an integer; stored -1\n"},
      {"a\\tb", "Edit3: \"a\\tb\" is not an integer; stored -1\n"},
      {"2147483648", "Edit3: \"2147483648\" is not an integer; stored -1\n"},
      {"  $ff", ""},
      {"-2147483648", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    tbl::test::TempDir dir;
    const std::string p = dir.file("CharacterStateBase.tbl");
    tbl::test::writeFile(p, {});
    Result r = tblcli({"add", p, "Edit1=7", std::string("Edit3=") + c.typed});
    EXPECT_EQ(r.code, kOk);
    EXPECT_EQ(r.err, c.warning);
    r = tblcli({"save", p, "0", std::string("Edit3=") + c.typed, "Edit4=x"});
    EXPECT_EQ(r.code, kOk);
    EXPECT_EQ(r.err, c.warning + std::string("Edit4: \"x\" is not an integer; stored -1\n"));
  }
  // Nothing stored, nothing said about storing; boxes left out say nothing.
  tbl::test::TempDir dir;
  const std::string p = dir.file("CharacterStateBase.tbl");
  tbl::test::writeFile(p, {});
  Result r = tblcli({"add", p, "Edit3=x", "Edit2=" + std::string(40, 'n')});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_EQ(r.err.find("integer"), std::string::npos) << r.err;
  r = tblcli({"add", p, "Edit1=3"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::lines(tblcli({"show", p, "0"}).out)[2], "Edit3\t未知1\t-1");
}

#ifndef _WIN32
// Standard streams pointed at full devices and closed descriptors.
class CliOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.file("ObjectUp.tbl");
    // Enough records that the listing outgrows every buffer on the way.
    tbl::test::writeFile(table_, tableBytes(20000, 20000, 8));
  }
  tbl::test::TempDir dir_;
  std::string table_;
};

TEST_F(CliOutput, OutputThatCannotBeWrittenIsAFailureWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* outTo;
    const char* errTo;
    int code;
    const char* errorHas;  // in what reached stderr
  };
  const Case cases[] = {
      {{"list", "FILE"}, "> /dev/full", "", kFailed, "cannot write standard output: No space"},
      {{"show", "FILE", "0"}, "> /dev/full", "", kFailed, "No space left on device"},
      {{"tables"}, ">&-", "", kFailed, "Bad file descriptor"},
      {{"--help"}, "> /dev/full", "", kFailed, "standard output"},
      // The record is added; only the message is lost, and stderr says so.
      {{"add", "FILE", "Edit1=1"}, "> /dev/full", "", kFailed, "the command itself succeeded"},
      // Nothing to say on stderr: a full stderr does not matter.
      {{"list", "FILE"}, "> /dev/null", "2> /dev/full", kOk, ""},
      // A warning that cannot be written.
      {{"add", "FILE", "Edit2=x"}, "> /dev/null", "2> /dev/full", kFailed, ""},
      // A failing command keeps its own status.
      {{"show", "FILE", "999999"}, "> /dev/null", "2> /dev/full", kUsage, ""},
      {{"show", "FILE", "0"}, "", "", kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " " + c.outTo + " " + c.errTo);
    std::vector<std::string> args = c.args;
    for (auto& a : args) a = a == "FILE" ? table_ : a;
    Result r = tblcliProcess(dir_, args, c.outTo, c.errTo);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
  }
}

// A reader that stops early (| head) ends tblcli by SIGPIPE, quietly, as it
// ends other Unix tools; the shell sees 128 + SIGPIPE.
TEST_F(CliOutput, AReaderThatGoesAwayEndsItBySigpipe) {
  // What the test's own runner does with SIGPIPE is handed down; the shell
  // cannot undo an ignored one.
  const auto before = ::signal(SIGPIPE, SIG_DFL);
  const std::string status = dir_.file("status"), err = dir_.file("err");
  const int head =
      test::shell("{ " + test::shellQuote(TBLCLI_PATH) + " export " + test::shellQuote(table_) +
                  " 2>" + test::shellQuote(err) + "; echo $? >" + test::shellQuote(status) +
                  "; } | head -c 10 >/dev/null");
  ::signal(SIGPIPE, before);
  EXPECT_EQ(head, 0);
  EXPECT_EQ(test::readText(status), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(test::readText(err), "");
}

// A file system that fills up half way through a listing.
TEST_F(CliOutput, AFullFileSystemCutsTheListingAndFailsIt) {
  const std::string mountPoint = dir_.file("small");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  const std::string listing = mountPoint + "/list.txt";
  Result r = tblcliProcess(dir_, {"list", table_}, "> " + test::shellQuote(listing));
  const auto written = tbl::test::readFile(listing).size();
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, tblcli({"list", table_}).out.size());
}
#endif  // !_WIN32

}  // namespace
}  // namespace tbl::cli
