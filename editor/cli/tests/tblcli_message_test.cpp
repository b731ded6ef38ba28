// What a newcomer's mistakes get told: each message names the problem and
// the next step, with the exit status of its kind.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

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

TEST_F(Messages, CountsAreInProperNumber) {
  const std::string hair = file("HairColour.tbl", {});
  ASSERT_EQ(tblcli({"add", hair, "Edit1=1"}).code, kOk);
  const test::Result r = tblcli({"show", hair, "1"});
  EXPECT_NE(r.err.find("(1 record)"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tbl::cli
