// Conflicts as state in a real repository set up by git-setup: recorded by
// the merge driver, listed by conflicts, refused by the hooks, resolved by
// key and box; each scenario ends with the exact bytes committed.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_run.h"
#include "git_repo_fixture.h"
#include "hair_records.h"

namespace tbl::cli {
namespace {

using namespace test;

class Conflicts : public GitRepoTest {
 protected:
  // base, then theirs on branch wang, then ours on main; main checked out.
  void branches(const Bytes& base, const Bytes& theirs, const Bytes& ours) {
    ASSERT_EQ(inRepo(setup_), 0);
    commit(base, "base");
    ASSERT_EQ(git("checkout -q -b wang"), 0);
    commit(theirs, "Wang's change");
    ASSERT_EQ(git("checkout -q main"), 0);
    commit(ours, "Li's change");
  }
  bool recordsLeft() {
    std::error_code ec;
    const auto folder = std::filesystem::path(fsPath(repo_)) / ".git" / "tbl-conflicts";
    if (!std::filesystem::exists(folder, ec)) return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      if (e.is_regular_file()) return true;
    }
    return false;
  }
};

// Both changed key 1's name; each changed something else too.
TEST_F(Conflicts, RecordedRefusedAtCommitResolvedByBoxThenCommitted) {
  branches(tableFile({hair(1, "a", 10), hair(2, "b", 20)}),
           tableFile({hair(1, "y", 10), hair(2, "b", 21), hair(3, "c")}),
           tableFile({hair(1, "x", 11), hair(2, "b", 20)}));
  std::string said;
  EXPECT_NE(git("merge -m merged wang", &said), 0) << said;

  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed) << said;
  EXPECT_EQ(said,
            "tblcli: data/HairColour.tbl: conflict: key 1, Edit2 名称, changed in ours and in "
            "theirs: base \"a\", ours \"x\", theirs \"y\"; ours kept\n");
  ASSERT_EQ(tblcliIn("conflicts data/HairColour.tbl --format json", &said), kFailed) << said;
  const auto listed = nlohmann::json::parse(said)["files"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["path"], "data/HairColour.tbl");
  EXPECT_EQ(listed[0]["ours"], "main");
  EXPECT_EQ(listed[0]["theirs"], "wang");
  EXPECT_EQ(listed[0]["conflicts"][0]["theirs"], "y");

  // git add is not enough: the hook names file, key and box.
  ASSERT_EQ(git("add data/HairColour.tbl"), 0);
  EXPECT_NE(git("commit -q -m merged", &said), 0) << said;
  EXPECT_NE(said.find("data/HairColour.tbl: 1 unresolved conflict: key 1 Edit2"), std::string::npos)
      << said;
  EXPECT_NE(git("merge --continue", &said), 0) << said;

  // From the table's folder: the file named from there.
  ASSERT_EQ(
      inRepo("cd data && " + shellQuote(TBLCLI_PATH) + " resolve HairColour.tbl 1 Edit2 --theirs",
             &said),
      kOk)
      << said;
  EXPECT_EQ(said, "HairColour.tbl: 1 conflict resolved; none left, staged (git add)\n");
  EXPECT_FALSE(recordsLeft());
  ASSERT_EQ(git("commit -q -m merged", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "y", 11), hair(2, "b", 21), hair(3, "c")}));
  EXPECT_EQ(readFile(table_), committed());
  EXPECT_EQ(tblcliIn("conflicts", &said), kOk);
  EXPECT_EQ(said, "no conflicts\n");
}

// In a rebase git's "ours" is the upstream: the messages say so, and
// taking theirs keeps the user's own commit.
TEST_F(Conflicts, ARebaseNamesTheUpstreamAndTheCommitBeingApplied) {
  branches(tableFile({hair(1, "a", 10)}), tableFile({hair(1, "y", 10)}),
           tableFile({hair(1, "x", 10)}));
  ASSERT_EQ(git("checkout -q wang"), 0);
  std::string said;
  EXPECT_NE(git("rebase main", &said), 0) << said;
  std::string shortId;
  git("rev-parse --short wang", &shortId);
  shortId.pop_back();
  EXPECT_NE(said.find("tblcli: data/HairColour.tbl: rebase: ours is the upstream main"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("theirs is your commit " + shortId + " \"Wang's change\", being applied"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("ours (the upstream) \"x\", theirs (your commit) \"y\"; ours kept (the "
                      "upstream)"),
            std::string::npos)
      << said;
  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed);
  EXPECT_NE(said.find("ours (the upstream) \"x\", theirs (your commit) \"y\""), std::string::npos)
      << said;

  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl --theirs", &said), kOk) << said;
  ASSERT_EQ(git("rebase --continue", &said), 0) << said;
  std::string log;
  git("log --format=%s", &log);
  EXPECT_EQ(log, "Wang's change\nLi's change\nbase\n");
  EXPECT_EQ(committed(), tableFile({hair(1, "y", 10)}));
  EXPECT_FALSE(recordsLeft());
}

// A pull merges or rebases onto what it fetched: the sides are named by
// the remote's branch, not by a bare commit id or the remote's HEAD.
TEST_F(Conflicts, APullNamesTheRemotesBranch) {
  ASSERT_EQ(inRepo(setup_), 0);
  commit(tableFile({hair(1, "a")}), "base");
  const std::string origin = dir_.file("origin.git"), other = dir_.file("other");
  ASSERT_EQ(git("init -q --bare -b main " + shellQuote(origin)), 0);
  ASSERT_EQ(git("remote add origin " + shellQuote(origin)), 0);
  ASSERT_EQ(git("push -q -u origin main"), 0);
  ASSERT_EQ(git("clone -q " + shellQuote(origin) + " " + shellQuote(other)), 0);
  writeFile(other + "/data/HairColour.tbl", tableFile({hair(1, "y")}));
  const std::string inOther = "-C " + shellQuote(other) + " ";
  std::string said;
  ASSERT_EQ(git(inOther + "commit -q -a -m 'Wang: y'", &said), 0) << said;
  ASSERT_EQ(git(inOther + "push -q origin main"), 0);
  std::string fetched;
  ASSERT_EQ(git(inOther + "rev-parse --short HEAD", &fetched), 0);
  fetched.pop_back();
  commit(tableFile({hair(1, "x")}), "Li: x");

  EXPECT_NE(git("pull -q --no-rebase origin main", &said), 0) << said;
  ASSERT_EQ(tblcliIn("conflicts --format json", &said), kFailed) << said;
  EXPECT_EQ(nlohmann::json::parse(said)["files"][0]["theirs"], "origin/main (" + fetched + ")");
  ASSERT_EQ(git("merge --abort"), 0);

  EXPECT_NE(git("pull --rebase origin main", &said), 0) << said;
  EXPECT_NE(said.find("rebase: ours is the upstream origin/main (" + fetched + ")"),
            std::string::npos)
      << said;
}

// git commits a rebase's resolved step without the commit hooks: the
// reference-transaction hook refuses a step that would commit the merge
// as it was left, and lets a skipped one go.
TEST_F(Conflicts, ARebaseCannotGoOnWithAConflictStagedUnresolved) {
  branches(tableFile({hair(1, "a")}), tableFile({hair(1, "y", 4)}), tableFile({hair(1, "x")}));
  ASSERT_EQ(git("checkout -q wang"), 0);
  std::string said;
  EXPECT_NE(git("rebase main", &said), 0) << said;
  ASSERT_EQ(git("add data/HairColour.tbl"), 0);
  EXPECT_NE(git("rebase --continue", &said), 0) << said;
  EXPECT_NE(said.find("data/HairColour.tbl: 1 unresolved conflict would be committed"),
            std::string::npos)
      << said;
  std::string log;
  git("log --format=%s", &log);
  EXPECT_EQ(log, "Li's change\nbase\n");  // still replaying, nothing committed
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl 1 Edit2 --theirs", &said), kOk) << said;
  ASSERT_EQ(git("rebase --continue", &said), 0) << said;
  git("log --format=%s", &log);
  EXPECT_EQ(log, "Wang's change\nLi's change\nbase\n");
  EXPECT_EQ(committed(), tableFile({hair(1, "y", 4)}));

  // A step skipped on purpose goes.
  ASSERT_EQ(git("checkout -q -b again HEAD~2"), 0);  // base
  commit(tableFile({hair(1, "z")}), "Another change");
  EXPECT_NE(git("rebase main", &said), 0) << said;
  ASSERT_EQ(git("rebase --skip", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "x")}));
}

// A stash applied over a change of the same box: git keeps no state of
// that merge, yet the conflict stays until resolved, even once staged.
TEST_F(Conflicts, AStashAppliedOverAChangeKeepsItsConflictUntilResolved) {
  ASSERT_EQ(inRepo(setup_), 0);
  commit(tableFile({hair(1, "a", 1)}), "base");
  writeFile(table_, tableFile({hair(1, "mine", 1), hair(2, "b")}));
  ASSERT_EQ(git("stash -q"), 0);
  commit(tableFile({hair(1, "other", 2)}), "other");
  std::string said;
  EXPECT_NE(git("stash pop", &said), 0) << said;
  ASSERT_EQ(git("add data/HairColour.tbl"), 0);
  EXPECT_NE(git("commit -q -m popped", &said), 0) << said;
  EXPECT_NE(said.find("1 unresolved conflict: key 1 Edit2"), std::string::npos) << said;
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl 1 Edit2 --theirs", &said), kOk) << said;
  ASSERT_EQ(git("commit -q -m popped", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "mine", 2), hair(2, "b")}));
}

// A cherry-pick names the branch and the commit picked.
TEST_F(Conflicts, ACherryPickNamesTheCommitPicked) {
  branches(tableFile({hair(1, "a")}), tableFile({hair(1, "y")}), tableFile({hair(1, "x")}));
  std::string said;
  EXPECT_NE(git("cherry-pick wang", &said), 0) << said;
  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed);
  EXPECT_NE(said.find("cherry-pick: ours is main, theirs is commit "), std::string::npos) << said;
  EXPECT_NE(said.find("\"Wang's change\""), std::string::npos) << said;
  EXPECT_NE(said.find("ours (main) \"x\", theirs (the commit picked) \"y\"; ours kept (main)"),
            std::string::npos)
      << said;
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl --theirs", &said), kOk) << said;
  ASSERT_EQ(git("cherry-pick --continue", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "y")}));
}

// A revert's theirs is the table before the commit reverted, not that commit.
TEST_F(Conflicts, ARevertNamesTheTableBeforeTheCommitReverted) {
  ASSERT_EQ(inRepo(setup_), 0);
  commit(tableFile({hair(1, "a")}), "base");
  commit(tableFile({hair(1, "b")}), "To b");
  commit(tableFile({hair(1, "c")}), "To c");
  std::string reverted;
  git("rev-parse --short HEAD~1", &reverted);
  reverted.pop_back();
  std::string said;
  EXPECT_NE(git("revert --no-edit HEAD~1", &said), 0) << said;
  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed);
  EXPECT_NE(said.find("revert: ours is main, theirs is the table before commit " + reverted +
                      " \"To b\", the commit reverted"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("base \"b\", ours (main) \"c\", theirs (before the commit reverted) \"a\""),
            std::string::npos)
      << said;
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl --theirs", &said), kOk) << said;
  ASSERT_EQ(git("revert --continue", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "a")}));
}

// A merge given up leaves no conflicts behind; one made again records anew.
TEST_F(Conflicts, AnAbortedMergeLeavesNoConflicts) {
  branches(tableFile({hair(1, "a")}), tableFile({hair(1, "y")}), tableFile({hair(1, "x")}));
  std::string said;
  EXPECT_NE(git("merge -m merged wang"), 0);
  EXPECT_TRUE(recordsLeft());
  ASSERT_EQ(git("merge --abort"), 0);
  EXPECT_EQ(tblcliIn("conflicts", &said), kOk) << said;
  EXPECT_FALSE(recordsLeft());
  EXPECT_EQ(readFile(table_), tableFile({hair(1, "x")}));
}

// Both added key 3: both records kept, theirs under a new key, and a typed value.
TEST_F(Conflicts, BothRecordsOfAKeyBothAddedAndATypedValue) {
  branches(tableFile({hair(1, "a", 1)}), tableFile({hair(1, "a", 3), hair(3, "wang", 5)}),
           tableFile({hair(1, "a", 2), hair(3, "li", 5)}));
  std::string said;
  EXPECT_NE(git("merge -m merged wang"), 0);
  const Bytes merged = readFile(table_);
  // Refused choices write nothing.
  EXPECT_EQ(tblcliIn("resolve data/HairColour.tbl 3 --base", &said), kFailed) << said;
  EXPECT_NE(said.find("both sides added it"), std::string::npos) << said;
  EXPECT_EQ(tblcliIn("resolve data/HairColour.tbl 3 --both 1", &said), kFailed) << said;
  EXPECT_EQ(tblcliIn("resolve data/HairColour.tbl 1 Edit3 --value 9999999999", &said), kOk)
      << said;  // an integer box stores its default for a text that is no int32
  EXPECT_EQ(readFile(table_), tableFile({hair(1, "a", 0), hair(3, "li", 5)}));
  EXPECT_EQ(tblcliIn("resolve data/HairColour.tbl 9 --ours", &said), kFailed) << said;
  EXPECT_NE(merged, readFile(table_));

  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl 3 --both 4", &said), kOk) << said;
  EXPECT_NE(said.find("none left, staged"), std::string::npos) << said;
  ASSERT_EQ(git("commit -q --no-edit"), 0);
  EXPECT_EQ(committed(), tableFile({hair(1, "a", 0), hair(3, "li", 5), hair(4, "wang", 5)}));
}

// A clone whose config lacks the drivers .gitattributes names merges the
// table as a binary file: conflicts says why and merges again from git's
// stages, and resolve writes that merge before the choice.
TEST_F(Conflicts, AMergeMadeWithoutTheDriverIsMergedAgainFromTheStages) {
  writeText(repo_ + "/.gitattributes", "*.tbl diff=tbl merge=tbl\n");
  commit(tableFile({hair(1, "a", 1), hair(2, "b")}), "base");
  ASSERT_EQ(git("checkout -q -b wang"), 0);
  commit(tableFile({hair(1, "y", 1), hair(2, "b", 7)}), "Wang's change");
  ASSERT_EQ(git("checkout -q main"), 0);
  commit(tableFile({hair(1, "x", 2), hair(2, "b")}), "Li's change");
  std::string said;
  EXPECT_NE(git("merge -m merged wang", &said), 0) << said;
  EXPECT_EQ(readFile(table_), tableFile({hair(1, "x", 2), hair(2, "b")}));  // git kept ours

  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed) << said;
  EXPECT_NE(said.find("merge.tbl.driver"), std::string::npos) << said;
  EXPECT_NE(said.find("tblcli git-setup --global"), std::string::npos) << said;
  EXPECT_NE(said.find("merged again from git's stages"), std::string::npos) << said;
  EXPECT_NE(said.find("key 1, Edit2 名称, changed in ours and in theirs: base \"a\", ours \"x\", "
                      "theirs \"y\""),
            std::string::npos)
      << said;

  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl 1 Edit2 --theirs", &said), kOk) << said;
  ASSERT_EQ(git("commit -q --no-edit"), 0);
  EXPECT_EQ(committed(), tableFile({hair(1, "y", 2), hair(2, "b", 7)}));
}

// Without the driver git stops on a table whose sides changed different
// records, leaving ours' bytes: conflicts lists it although the merge from
// the stages has no conflict, and resolve with no choice writes that merge.
TEST_F(Conflicts, ACleanMergeGitMadeAsABinaryFileIsListedAndWrittenByResolve) {
  writeText(repo_ + "/.gitattributes", "*.tbl diff=tbl merge=tbl\n");
  commit(tableFile({hair(1, "a", 1), hair(2, "b")}), "base");
  ASSERT_EQ(git("checkout -q -b wang"), 0);
  commit(tableFile({hair(1, "y", 1), hair(2, "b")}), "Wang's change");
  ASSERT_EQ(git("checkout -q main"), 0);
  commit(tableFile({hair(1, "a", 1), hair(2, "b", 7)}), "Li's change");
  std::string said;
  EXPECT_NE(git("merge -m merged wang", &said), 0) << said;
  EXPECT_EQ(readFile(table_), tableFile({hair(1, "a", 1), hair(2, "b", 7)}));  // ours alone

  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed) << said;
  EXPECT_NE(said.find("data/HairColour.tbl: git left it unmerged, merged as a binary file"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("'tblcli resolve data/HairColour.tbl' writes that merge"), std::string::npos)
      << said;
  EXPECT_EQ(said.find("no conflicts\n"), std::string::npos) << said;
  ASSERT_EQ(tblcliIn("conflicts --format json", &said), kFailed) << said;
  // The advice on the unset drivers goes to stderr, on its own line.
  const auto json = said.substr(said.find('{'), said.rfind('}') + 1 - said.find('{'));
  const auto listed = nlohmann::json::parse(json)["files"];
  ASSERT_EQ(listed.size(), 1u) << said;
  EXPECT_EQ(listed[0]["recorded"], false);
  EXPECT_TRUE(listed[0]["conflicts"].empty());

  EXPECT_EQ(tblcliIn("resolve data/HairColour.tbl 1", &said), kUsage) << said;
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl", &said), kOk) << said;
  EXPECT_NE(said.find("none left, staged (git add)"), std::string::npos) << said;
  ASSERT_EQ(git("commit -q --no-edit", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(1, "y", 1), hair(2, "b", 7)}));
  EXPECT_EQ(tblcliIn("conflicts", &said), kOk) << said;
}

// A rekey on one branch and an edit of the record on the other: one record
// under the new key with the edit. A reference the other branch added to
// the old key is what the merge cannot follow: the hook stops the merge's
// commit on it.
TEST_F(Conflicts, ARenamedKeyKeepsTheOtherSidesEditAndTheHookCatchesTheOldReference) {
  ASSERT_EQ(inRepo(setup_), 0);
  writeText(repo_ + "/data/tblrules.toml",
            "[[ref]]\nfrom = \"HairStyle.Edit6\"\nto = \"HairColour.Edit1\"\n");
  const std::string style = repo_ + "/data/HairStyle.tbl";
  const auto hairStyle = [](std::int32_t key, std::int32_t colour) {
    return Record(52).i32(0, key).raw(4, "s").i32(48, colour);
  };
  writeFile(style, tableFile({hairStyle(10, 1)}));
  commit(tableFile({hair(1, "a", 5), hair(2, "b")}), "base");
  ASSERT_EQ(git("checkout -q -b wang"), 0);
  std::string said;
  ASSERT_EQ(tblcliIn("rekey data HairColour 1 7", &said), kOk) << said;
  ASSERT_EQ(git("commit -q -a -m rekey"), 0);
  ASSERT_EQ(git("checkout -q main"), 0);
  writeFile(table_, tableFile({hair(1, "y", 5), hair(2, "b")}));
  writeFile(style, tableFile({hairStyle(10, 1), hairStyle(11, 1)}));
  ASSERT_EQ(git("commit -q -a -m edit"), 0);

  EXPECT_NE(git("merge -m merged wang", &said), 0) << said;
  EXPECT_EQ(readFile(table_), tableFile({hair(7, "y", 5), hair(2, "b")}));
  EXPECT_EQ(readFile(style), tableFile({hairStyle(10, 7), hairStyle(11, 1)}));
  EXPECT_NE(said.find("data/HairStyle.tbl: record 1 (key 11) Edit6"), std::string::npos) << said;
  std::string log;
  git("log -1 --format=%s", &log);
  EXPECT_EQ(log, "edit\n");  // no merge commit

  writeFile(style, tableFile({hairStyle(10, 7), hairStyle(11, 7)}));
  ASSERT_EQ(git("commit -q -a --no-edit", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(7, "y", 5), hair(2, "b")}));
}

// Both branches rekeyed one record, each to a key of its own: the merge
// stops on its key box instead of committing the record twice, and theirs
// is taken by the key the file holds.
TEST_F(Conflicts, AKeyRekeyedOnBothBranchesIsAConflictOfItsKeyBox) {
  ASSERT_EQ(inRepo(setup_), 0);
  writeText(repo_ + "/data/tblrules.toml", "");
  commit(tableFile({hair(1, "a", 5), hair(2, "b")}), "base");
  ASSERT_EQ(git("checkout -q -b wang"), 0);
  std::string said;
  ASSERT_EQ(tblcliIn("rekey data HairColour 1 8", &said), kOk) << said;
  ASSERT_EQ(git("commit -q -a -m 'Wang: 8'"), 0);
  ASSERT_EQ(git("checkout -q main"), 0);
  ASSERT_EQ(tblcliIn("rekey data HairColour 1 7", &said), kOk) << said;
  ASSERT_EQ(git("commit -q -a -m 'Li: 7'"), 0);

  EXPECT_NE(git("merge -m merged wang", &said), 0) << said;
  EXPECT_EQ(readFile(table_), tableFile({hair(7, "a", 5), hair(2, "b")}));
  ASSERT_EQ(tblcliIn("conflicts", &said), kFailed) << said;
  EXPECT_EQ(said,
            "tblcli: data/HairColour.tbl: conflict: key 7, Edit1 编号, changed in ours and in "
            "theirs: base \"1\", ours \"7\", theirs \"8\"; ours kept\n");
  ASSERT_EQ(tblcliIn("resolve data/HairColour.tbl 7 Edit1 --theirs", &said), kOk) << said;
  ASSERT_EQ(git("commit -q --no-edit", &said), 0) << said;
  EXPECT_EQ(committed(), tableFile({hair(8, "a", 5), hair(2, "b")}));
}

// The hook holds what is staged to the rules, not what the work tree holds.
TEST_F(Conflicts, TheHookRefusesABrokenReferenceStagedButNotInTheWorkTree) {
  ASSERT_EQ(inRepo(setup_), 0);
  writeText(repo_ + "/data/tblrules.toml",
            "[[ref]]\nfrom = \"HairStyle.Edit6\"\nto = \"HairColour.Edit1\"\n");
  const std::string style = repo_ + "/data/HairStyle.tbl";
  // HairStyle.tbl: 52 bytes, Edit6 (here a HairColour key) at 48.
  const auto hairStyle = [](std::int32_t key, std::int32_t colour) {
    return Record(52).i32(0, key).raw(4, "s").i32(48, colour);
  };
  writeFile(style, tableFile({hairStyle(7, 1)}));
  commit(tableFile({hair(1, "a")}), "base");

  writeFile(style, tableFile({hairStyle(7, 99)}));
  ASSERT_EQ(git("add data/HairStyle.tbl"), 0);
  writeFile(style, tableFile({hairStyle(7, 1)}));  // the work tree is fine again
  std::string said;
  EXPECT_EQ(tblcliIn("check data", &said), kOk) << said;
  EXPECT_NE(git("commit -q -m broken", &said), 0) << said;
  EXPECT_NE(said.find("data/HairStyle.tbl: record 0 (key 7) Edit6"), std::string::npos) << said;
  EXPECT_NE(said.find("99 is no HairColour.tbl Edit1"), std::string::npos) << said;
  std::string log;
  git("log --format=%s", &log);
  EXPECT_EQ(log, "base\n");
  // Staged as the work tree holds it, the check lets the commit go.
  ASSERT_EQ(git("add data/HairStyle.tbl"), 0);
  EXPECT_EQ(tblcliIn("check-staged", &said), kOk) << said;
  // Committed past the hook, it is what CI's --all finds in the commit.
  writeFile(style, tableFile({hairStyle(7, 98)}));
  ASSERT_EQ(git("commit -q --no-verify -a -m broken"), 0);
  EXPECT_EQ(tblcliIn("check-staged", &said), kOk) << said;
  EXPECT_EQ(tblcliIn("check-staged --all", &said), kFailed) << said;
  EXPECT_NE(said.find("98 is no HairColour.tbl Edit1"), std::string::npos) << said;
}

// Hooks the repository had keep running, first; none is written over.
TEST_F(Conflicts, GitSetupChainsTheHooksThereWere) {
  const std::string hook = repo_ + "/.git/hooks/pre-commit";
  writeText(hook, "#!/bin/sh\necho own hook >&2\nexit 1\n");
  std::filesystem::permissions(fsPath(hook), std::filesystem::perms::owner_all);
  std::string said;
  ASSERT_EQ(inRepo(setup_, &said), 0) << said;
  EXPECT_EQ(readText(hook + ".before-tblcli"), "#!/bin/sh\necho own hook >&2\nexit 1\n");
  writeFile(table_, tableFile({hair(1, "a")}));
  ASSERT_EQ(git("add -A"), 0);
  EXPECT_NE(git("commit -q -m first", &said), 0);
  EXPECT_NE(said.find("own hook"), std::string::npos) << said;
  // Run again: the chain stays as it is.
  ASSERT_EQ(inRepo(setup_, &said), 0) << said;
  EXPECT_NE(said.find("already runs tblcli check-staged"), std::string::npos) << said;
  EXPECT_EQ(readText(hook + ".before-tblcli"), "#!/bin/sh\necho own hook >&2\nexit 1\n");
  // --no-hooks in a fresh repository installs none.
  ASSERT_EQ(shell("git init -q " + shellQuote(dir_.file("other"))), 0);
  ASSERT_EQ(
      shell("cd " + shellQuote(dir_.file("other")) + " && " + setup_ + " --no-hooks >/dev/null"),
      0);
  EXPECT_FALSE(std::filesystem::exists(fsPath(dir_.file("other") + "/.git/hooks/pre-commit")));
}

// A hook that is a link, even to nothing, is chained as the link it is:
// nothing is written through it to a file outside the git folder.
TEST_F(Conflicts, GitSetupWritesNoHookThroughALink) {
  const std::string hook = repo_ + "/.git/hooks/pre-commit";
  const std::string outside = dir_.file("outside-hook");
  std::filesystem::remove(fsPath(hook));
  std::filesystem::create_symlink(fsPath(outside), fsPath(hook));
  std::string said;
  ASSERT_EQ(inRepo(setup_, &said), 0) << said;
  EXPECT_FALSE(std::filesystem::exists(fsPath(outside)));
  EXPECT_TRUE(std::filesystem::is_symlink(fsPath(hook + ".before-tblcli")));
  EXPECT_FALSE(std::filesystem::is_symlink(fsPath(hook)));
  EXPECT_NE(readText(hook).find("check-staged"), std::string::npos);
}

}  // namespace
}  // namespace tbl::cli

#endif  // !_WIN32
