// What a newcomer's mistakes get told: each message names the problem and
// the next step, with the exit status of its kind.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tbl::cli {
namespace {

using Messages = test::FolderTest;
using test::tblcli;

TEST_F(Messages, EachMistakeIsNamedWithWhatToDo) {
  const std::string hair = file("HairColour.tbl", {});
  const std::string renamed = file("colours.bin", {});
  const std::string folder = dir_.file("d");
  std::filesystem::create_directories(test::fsPath(folder));
  const std::string missing = dir_.file("ObjectBase.tbl");
  const test::CommandCase cases[] = {
      {{"frob", hair}, kUsage, "unknown command 'frob'; the commands:\n  Records: list show"},
      {{}, kUsage, "no command given; the commands:"},
      {{"--table", "HairColour.tbl", "frob"}, kUsage, "unknown command 'frob'"},
      // A command's missing or unexpected word: which command, and its help.
      {{"show", hair}, kUsage, "tblcli: show: INDEX is required\n'tblcli show --help' lists"},
      {{"list", hair, hair}, kUsage, "tblcli: list: The following argument was not expected"},
      // The table as 'tblcli tables' lists it, with or without its .tbl.
      {{"list", "--table", "HairColour", renamed}, kOk, ""},
      {{"list", "--table", "haircolour", renamed}, kOk, ""},
      {{"list", "--table", "Hair", renamed}, kUsage, "unknown table 'Hair'"},
      {{"list", folder}, kCannotOpen, "d: a folder, not a table file"},
      {{"export", folder}, kCannotOpen, "a folder"},
      {{"add", missing, "Edit1=1"}, kCannotOpen, "start an empty one with ': > "},
      {{"add", missing, "Edit1=1"}, kCannotOpen, "'tblcli import "},
  };
  test::expectEach(cases);
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(missing)));
}

// Import's source and target: said once, with the way out, and nothing written.
TEST_F(Messages, ImportSaysWhatIsWrongWithItsSourceAndTarget) {
  const std::string hair = file("HairColour.tbl", {});
  const auto bytes = [](const std::string& text) { return test::Bytes(text.begin(), text.end()); };
  const std::string heading = "Edit1 编号,Edit2 名称\r\n";
  // A spreadsheet's CSV in GBK: 红 is BA EC, twice.
  const std::string gbk = file("gbk.csv", bytes(heading + "1,\xBA\xEC\r\n2,\xBA\xEC\r\n"));
  const std::string json = file("rows.txt", bytes("[{\"Edit1\": \"1\"}]\n"));
  const std::string folder = dir_.file("rows");
  std::filesystem::create_directories(test::fsPath(folder));
  const std::string inMissingFolder = dir_.file("nf/HairColour.tbl");
  const std::string fifo = dir_.file("fifo");
  const std::string folderSaid = "cannot open " + folder + ": is a folder";
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
  const std::string noFolder = "the folder " + dir_.file("nf") + " does not exist";
  const test::CommandCase cases[] = {
      {{"import", hair, gbk}, kFailed, "gbk.csv: not UTF-8 (byte BA at line 2, column 3)"},
      {{"import", hair, gbk}, kFailed, "iconv -f GBK -t UTF-8"},
      {{"import", hair, json}, kFailed, "looks like JSON, but was read as CSV"},
      {{"import", hair, json, "--format", "json"}, kOk, ""},
      {{"import", hair, folder}, kCannotOpen, folderSaid.c_str()},
#ifndef _WIN32
      // Refused at once: a FIFO would wait for a writer, /dev/zero never ends.
      {{"import", hair, fifo}, kCannotOpen, "fifo: is not a regular file"},
      {{"import", hair, "/dev/zero"}, kCannotOpen, "/dev/zero: is not a regular file"},
#endif
      {{"import", dir_.file("new.tbl"), dir_.path(), "--table", "HairColour.tbl"},
       kCannotOpen,
       "a folder"},
      {{"import", inMissingFolder, json, "--format", "json"}, kCannotOpen, noFolder.c_str()},
  };
  test::expectEach(cases);
  const test::Result r = tblcli({"import", hair, gbk});
  EXPECT_EQ(test::lines(r.err).size(), 2u) << "said once:\n" << r.err;
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(dir_.file("nf"))));
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(dir_.file("new.tbl"))));
}

// A file named with a leading '-' is taken for an option: the way to name
// it is said; a mistyped option gets no such word.
TEST_F(Messages, AFileBeginningWithADashIsShownTheWayToNameIt) {
  const std::string hair = file("HairColour.tbl", {});
  const test::CommandCase cases[] = {
      {{"list", "-dash/HonorBase.tbl"}, kUsage, "list: FILE is required"},
      {{"list", "-dash/HonorBase.tbl"},
       kUsage,
       "'-dash/HonorBase.tbl' begins with '-' and was taken for an option; to name a file so, "
       "write ./-dash/HonorBase.tbl or put -- before it"},
      {{"show", "-d.tbl", "0"}, kUsage, "write ./-d.tbl"},
  };
  test::expectEach(cases);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", hair, "--bogus"},
        std::vector<std::string>{"list", "--table", "HairColour", hair, "-5"}}) {
    const test::Result r = tblcli(args);
    EXPECT_EQ(r.code, kUsage);
    EXPECT_EQ(r.err.find("begins with '-'"), std::string::npos) << r.err;
  }
}

TEST_F(Messages, CountsAreInProperNumber) {
  const std::string hair = file("HairColour.tbl", {});
  ASSERT_EQ(tblcli({"add", hair, "Edit1=1"}).code, kOk);
  const test::Result r = tblcli({"show", hair, "1"});
  EXPECT_NE(r.err.find("(1 record)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tbl::cli
