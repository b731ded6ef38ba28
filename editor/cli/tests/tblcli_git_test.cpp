// `git diff` of table files made readable by a textconv driver that runs
// tblcli export, as the README sets it up, in a real temporary repository.
// The setup runs through the POSIX shell.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "hair_records.h"

namespace tbl::cli {
namespace {

using test::hair;
using test::shellQuote;
using test::tableFile;

TEST(CliGit, TextconvMakesTableDiffsReadable) {
  tbl::test::TempDir dir;
  const std::string repo = dir.file("repo");
  const std::string git =
      "git -C " + shellQuote(repo) + " -c user.name=tester -c user.email=tester@example.invalid ";
  auto gitOut = [&](const std::string& args) {
    const std::string out = dir.file("git.out");
    EXPECT_EQ(test::shell(git + args + " >" + shellQuote(out) + " 2>&1"), 0) << args;
    return test::readText(out);
  };
  ASSERT_EQ(test::shell("git init -q " + shellQuote(repo)), 0);
  gitOut("config diff.tbl.textconv " + shellQuote(shellQuote(TBLCLI_PATH) + " export"));
  test::writeText(repo + "/.gitattributes", "*.tbl diff=tbl\n");
  const std::string table = repo + "/HairColour.tbl";
  tbl::test::writeFile(table, tableFile({hair(1, "\xC7\xE0\xCD\xAD"), hair(2, "b", 5)}));
  gitOut("add -A");
  gitOut("commit -q -m first");

  ASSERT_EQ(test::tblcli({"save", table, "1", "Edit3=6"}).code, kOk);
  ASSERT_EQ(test::tblcli({"add", table, "Edit1=3", "Edit2=新"}).code, kOk);
  // The work tree against the index, then two commits (git hands the
  // driver temporary copies that keep the file's name).
  const std::string worktree = gitOut("diff");
  gitOut("commit -q -a -m second");
  const std::string commits = gitOut("diff HEAD~1 HEAD");
  for (const std::string& shown : {worktree, commits}) {
    EXPECT_NE(shown.find(" 1,青铜,0,0\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n-2,b,5,0\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n+2,b,6,0\r\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n+3,新,0,0\r\n"), std::string::npos) << shown;
  }
  // Without the driver the same change is only "binary".
  EXPECT_NE(gitOut("diff --no-textconv HEAD~1 HEAD").find("Binary files"), std::string::npos);
}

// As git-setup sets it up: each changed value is a line of its own that
// names key, box and caption.
TEST(CliGit, GitSetupsDiffNamesEachChangedValue) {
  tbl::test::TempDir dir;
  const std::string repo = dir.file("repo");
  const std::string git = "cd " + shellQuote(repo) +
                          " && git -c user.name=tester -c user.email=tester@example.invalid ";
  const auto run = [&](const std::string& command) {
    const std::string out = dir.file("git.out");
    EXPECT_EQ(test::shell(command + " >" + shellQuote(out) + " 2>&1"), 0) << command;
    return test::readText(out);
  };
  ASSERT_EQ(test::shell("git init -q " + shellQuote(repo)), 0);
  run("cd " + shellQuote(repo) + " && " + shellQuote(TBLCLI_PATH) + " git-setup --no-hooks");
  const std::string table = repo + "/HairColour.tbl";
  tbl::test::writeFile(table, tableFile({hair(1, "a", 4), hair(2, "b", 5)}));
  run(git + "add -A");
  run(git + "commit -q -m first");
  ASSERT_EQ(test::tblcli({"save", table, "1", "Edit2=新", "Edit3=6"}).code, kOk);
  const std::string shown = run(git + "diff");
  EXPECT_NE(shown.find("\n 2\tEdit1 编号\t2\n-2\tEdit2 名称\tb\n-2\tEdit3 颜色\t5\n+2\tEdit2 "
                       "名称\t新\n+2\tEdit3 颜色\t6\n 2\tEdit4 费用\t0\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Edit2 名称\ta"), shown.rfind("Edit2 名称\ta")) << shown;  // context once
}

// --global is once per machine, wherever it is run: outside a work tree it
// makes the user's settings alone, and a repository is not needed.
TEST(CliGit, GitSetupGlobalRunsOutsideARepository) {
  tbl::test::TempDir dir;
  const std::string home = dir.file("home");
  std::filesystem::create_directories(tbl::test::fsPath(home));
  const std::string env =
      "cd " + shellQuote(home) + " && HOME=" + shellQuote(home) +
      " XDG_CONFIG_HOME=" + shellQuote(home + "/.config") +
      " GIT_CONFIG_NOSYSTEM=1 GIT_CEILING_DIRECTORIES=" + shellQuote(dir.path());
  const std::string out = dir.file("out");
  EXPECT_EQ(test::shell(env + " " + shellQuote(TBLCLI_PATH) + " git-setup --global >" +
                        shellQuote(out) + " 2>&1"),
            0)
      << test::readText(out);
  EXPECT_NE(test::readText(out).find("the user's settings only"), std::string::npos);
  EXPECT_EQ(test::shell(env + " git config --global --get merge.tbl.driver >" + shellQuote(out)),
            0);
  EXPECT_NE(test::readText(out).find("merge %O %A %B --path %P"), std::string::npos);
  // Without --global a repository is still needed.
  EXPECT_EQ(test::shell(env + " " + shellQuote(TBLCLI_PATH) + " git-setup >/dev/null 2>&1"), 2);
}

}  // namespace
}  // namespace tbl::cli

#endif  // !_WIN32
