// The real tblcli merge as git runs it: set up by tblcli git-setup in a
// temporary repository, through git merge, rebase and cherry-pick; and
// killed while it writes. git, strace and the shell are POSIX only.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cli_run.h"
#include "git_repo_fixture.h"
#include "hair_records.h"

namespace tbl::cli {
namespace {

using namespace test;

using MergeProcess = GitRepoTest;

TEST_F(MergeProcess, GitSetupMarksTablesAndSetsBothDriversOnce) {
  writeText(repo_ + "/.gitattributes", "*.txt text");  // no line end
  std::string said;
  ASSERT_EQ(inRepo(setup_, &said), 0) << said;
  const std::string tblcli = TBLCLI_PATH;  // not the one on PATH: named by its path
  EXPECT_NE(said.find("added *.tbl diff=tbl merge=tbl"), std::string::npos) << said;
  EXPECT_NE(said.find("merge.tbl.driver = " + tblcli + " merge %O %A %B --path %P"),
            std::string::npos)
      << said;
  EXPECT_EQ(config("diff.tbl.textconv"), tblcli + " export --format lines\n");
  EXPECT_EQ(config("merge.tbl.driver"), tblcli + " merge %O %A %B --path %P\n");
  EXPECT_NE(config("merge.tbl.name"), "");
  // Again, from a folder below: nothing to change, nothing written twice.
  ASSERT_EQ(inRepo("cd data && " + setup_, &said), 0) << said;
  EXPECT_EQ(said.find("added"), std::string::npos) << said;
  EXPECT_EQ(said.find(" = "), std::string::npos) << said;
  EXPECT_EQ(readText(repo_ + "/.gitattributes"), "*.txt text\n*.tbl diff=tbl merge=tbl\n");

  // --global: the user's config, not the repository's.
  const std::string global = dir_.file("gitconfig");
  ASSERT_EQ(git("config --unset merge.tbl.driver"), 0);
  ASSERT_EQ(inRepo("GIT_CONFIG_GLOBAL=" + shellQuote(global) + " " + setup_ + " --global", &said),
            0)
      << said;
  EXPECT_EQ(config("merge.tbl.driver"), "");
  EXPECT_NE(readText(global).find("driver = " + tblcli + " merge %O %A %B --path %P"),
            std::string::npos);
  // How git mergetool keeps its files stays the repository's own.
  EXPECT_EQ(readText(global).find("keepBackup"), std::string::npos) << readText(global);
  EXPECT_EQ(config("mergetool.keepBackup"), "false\n");
  EXPECT_EQ(config("merge.tool"), "tbltool\n");

  // Outside a work tree.
  EXPECT_EQ(shell("cd " + shellQuote(dir_.path()) + " && GIT_CEILING_DIRECTORIES=" +
                  shellQuote(dir_.path()) + " " + setup_ + " >/dev/null 2>&1"),
            kUsage);
}

// A .gitattributes that is not a regular file is refused with the reason,
// and nothing is written through it (git reads no linked one); one that
// cannot be written is named with the system's reason.
TEST_F(MergeProcess, GitSetupRefusesAnAttributesFileItCannotUse) {
  const std::string attributes = repo_ + "/.gitattributes";
  const std::string outside = dir_.file("outside.txt");
  writeText(outside, "*.txt text\n");
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* said;
  };
  const Case cases[] = {
      {"a link to a file outside",
       [&] { std::filesystem::create_symlink("../outside.txt", fsPath(attributes)); },
       "is a symbolic link, which git does not read as attributes"},
      {"a folder", [&] { std::filesystem::create_directory(fsPath(attributes)); },
       "is not a regular file"},
      {"a FIFO, which would hold a reader for good",
       [&] { ASSERT_EQ(shell("mkfifo " + shellQuote(attributes)), 0); }, "is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(fsPath(attributes));
    c.make();
    std::string said;
    EXPECT_EQ(inRepo("timeout 60 " + setup_ + " --no-hooks", &said), kFailed) << said;
    EXPECT_NE(said.find(".gitattributes: " + std::string(c.said)), std::string::npos) << said;
    EXPECT_EQ(config("merge.tbl.driver"), "");
  }
  EXPECT_EQ(readText(outside), "*.txt text\n");

  std::filesystem::remove_all(fsPath(attributes));
  writeText(attributes, "*.txt text\n");
  if (shell("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  // The second open of the file is the one that appends.
  std::string said;
  EXPECT_EQ(inRepo("ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -P .gitattributes -e "
                   "trace=openat -e inject=openat:error=EROFS:when=2 " +
                       setup_ + " --no-hooks",
                   &said),
            kFailed)
      << said;
  EXPECT_NE(said.find(".gitattributes: cannot be written: Read-only file system"),
            std::string::npos)
      << said;
  EXPECT_EQ(readText(attributes), "*.txt text\n");
}

// Two branches that change different records and boxes and add records:
// merge, rebase and cherry-pick all go through the driver with no human step.
TEST_F(MergeProcess, GitMergeRebaseAndCherryPickUseTheDriver) {
  ASSERT_EQ(inRepo(setup_), 0);
  commit(tableFile({hair(1, "a", 10), hair(2, "b", 20), hair(3, "c", 30), hair(4, "d", 40)}),
         "base");
  ASSERT_EQ(git("checkout -q -b theirs"), 0);
  commit(tableFile({hair(1, "a", 99), hair(2, "\xC0\xB6", 20), hair(3, "c", 30), hair(8, "h")}),
         "theirs");
  ASSERT_EQ(git("checkout -q main"), 0);
  commit(tableFile({hair(1, "A", 10), hair(2, "b", 20), hair(3, "c", 33), hair(4, "d", 40),
                    hair(5, "e")}),
         "ours");
  const Bytes merged = tableFile(
      {hair(1, "A", 99), hair(2, "\xC0\xB6", 20), hair(3, "c", 33), hair(5, "e"), hair(8, "h")});

  std::string said;
  ASSERT_EQ(git("tag ours"), 0);
  EXPECT_EQ(git("merge -q -m merged theirs", &said), 0) << said;
  EXPECT_EQ(readFile(table_), merged);

  ASSERT_EQ(git("reset -q --hard ours"), 0);
  EXPECT_EQ(git("cherry-pick theirs", &said), 0) << said;
  EXPECT_EQ(readFile(table_), merged);

  // theirs' commit replayed on ours: git's "ours" is then main.
  ASSERT_EQ(git("checkout -q theirs"), 0);
  EXPECT_EQ(git("rebase -q ours", &said), 0) << said;
  EXPECT_EQ(readFile(table_), merged);
}

TEST_F(MergeProcess, ARealConflictStopsTheMergeAndLeavesAFileThatOpens) {
  ASSERT_EQ(inRepo(setup_), 0);
  commit(tableFile({hair(1, "a", 10), hair(2, "b")}), "base");
  ASSERT_EQ(git("checkout -q -b theirs"), 0);
  commit(tableFile({hair(1, "y", 10), hair(2, "b")}), "theirs");
  ASSERT_EQ(git("checkout -q main"), 0);
  commit(tableFile({hair(1, "x", 11), hair(2, "b")}), "ours");

  std::string said;
  EXPECT_NE(git("merge -m merged theirs", &said), 0) << said;
  EXPECT_NE(said.find("tblcli: data/HairColour.tbl: conflict: key 1, Edit2 名称, changed in ours "
                      "and in theirs: base \"a\", ours \"x\", theirs \"y\"; ours kept"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("CONFLICT (content): Merge conflict in data/HairColour.tbl"),
            std::string::npos)
      << said;
  EXPECT_EQ(readFile(table_), tableFile({hair(1, "x", 11), hair(2, "b")}));
  const Result list = tblcliProcess(dir_, {"list", table_});
  EXPECT_EQ(list.code, kOk) << list.err;
  EXPECT_EQ(list.out, "1\tx\n2\tb\n");
}

// A tblcli merge killed by the system as it writes the new file, syncs it,
// or renames it over OURS: OURS is left exactly as it was.
TEST_F(MergeProcess, AMergeKilledWhileItWritesLeavesOurs) {
  if (shell("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string base = dir_.file("base"), ours = dir_.file("HairColour.tbl"),
                    theirs = dir_.file("theirs");
  writeFile(base, tableFile({hair(1, "a"), hair(2, "b")}));
  writeFile(theirs, tableFile({hair(1, "a", 7), hair(3, "c")}));
  const Bytes before = tableFile({hair(1, "A"), hair(2, "b"), hair(4, "d")});
  for (const char* call : {"write", "fsync", "rename"}) {
    SCOPED_TRACE(call);
    writeFile(ours, before);
    std::string command = "strace -f -o /dev/null -e trace=" + std::string(call) +
                          " -e inject=" + call + ":signal=KILL:when=1 ";
    for (const std::string& arg :
         {std::string(TBLCLI_PATH), std::string("merge"), base, ours, theirs}) {
      command += shellQuote(arg) + " ";
    }
    EXPECT_NE(shell(command + ">/dev/null 2>&1"), 0) << "the merge was not killed";
    EXPECT_EQ(readFile(ours), before);
    for (const auto& e : std::filesystem::directory_iterator(fsPath(dir_.path()))) {
      if (e.path().filename().string().starts_with("HairColour.tbl.new-")) {
        std::filesystem::remove(e.path());
      }
    }
  }
  // And the next merge goes through.
  EXPECT_EQ(tblcliProcess(dir_, {"merge", base, ours, theirs}).code, kOk);
  EXPECT_EQ(readFile(ours), tableFile({hair(1, "A", 7), hair(4, "d"), hair(3, "c")}));
}

}  // namespace
}  // namespace tbl::cli

#endif  // !_WIN32
