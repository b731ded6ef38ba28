// Whole-file replacement's first step on real files: a missing target is
// refused unless it may be created, an existing one is opened and locked
// as a writer would, and a target another writer holds is named so.
#include "file_replace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "failure_print.h"
#include "files.h"
#include "temp_dir.h"

namespace tbl {
namespace {

const test::Bytes kOld = {1, 0, 0, 0, 7, 0, 0, 0};
// Shorter than kOld and different from it, so any remainder of the old file would show when the
// target is read back.
const test::Bytes kNew = {0, 0, 0, 0};

class Replace : public ::testing::Test {
 protected:
  bool exists(const std::string& path) const { return std::filesystem::exists(test::fsPath(path)); }
  // Returns an empty string on success and the reason otherwise, so a test that compares with ""
  // prints why it failed.
  std::string commitNew(FileReplacement& replacement) {
    // A failed write returns before the commit, so incomplete content is not put in the target's
    // place.
    if (IoStatus s = replacement.write(kNew.data(), kNew.size()); !s) return errorText(s.error);
    const std::optional<FileFailure> failure = replacement.commit();
    std::ostringstream why;
    if (failure) why << *failure;
    return why.str();
  }

  test::TempDir dir_;
  // Its initialiser calls dir_, so it must stay declared after it.
  std::string table_ = dir_.file("Pair.tbl");
};

TEST_F(Replace, AMissingTargetIsRefusedUnlessItMayBeCreated) {
  ReplacementStart refused = beginReplacement(table_, false);
  EXPECT_FALSE(refused.replacement);
  EXPECT_EQ(refused.failure.problem, OpenProblem::Missing);
  EXPECT_EQ(refused.failure.path, table_) << refused.failure;

  ReplacementStart created = beginReplacement(table_, true);
  ASSERT_TRUE(created.replacement) << created.failure;
  // There is no old file to hand out, so current() is null; for an existing target it is not.
  EXPECT_EQ(created.replacement->current(), nullptr);
  EXPECT_EQ(commitNew(*created.replacement), "");
  EXPECT_EQ(test::readFile(table_), kNew);
}

// It would be rolled back into the new file: the journal is named, to be
// removed by hand.
TEST_F(Replace, AJournalBesideAMissingTargetIsRefused) {
  // An empty journal is enough: its presence alone causes the refusal, even though creation is
  // allowed.
  ASSERT_TRUE(test::writeFile(journalPath(table_), {}));
  ReplacementStart start = beginReplacement(table_, true);
  EXPECT_FALSE(start.replacement);
  EXPECT_EQ(start.failure.step, OpenStep::StrayJournal) << start.failure;
  EXPECT_EQ(start.failure.otherPath, journalPath(table_));
  EXPECT_FALSE(exists(table_));
}

TEST_F(Replace, NoFolderIsCreated) {
  const std::string inMissingFolder = dir_.file("new/Pair.tbl");
  // Permission to create covers the file only. The failure names the missing folder, not the
  // table's path.
  ReplacementStart start = beginReplacement(inMissingFolder, true);
  EXPECT_FALSE(start.replacement);
  EXPECT_EQ(start.failure.step, OpenStep::MissingFolder) << start.failure;
  EXPECT_EQ(start.failure.otherPath, dir_.file("new"));
  EXPECT_FALSE(exists(dir_.file("new")));
}

TEST_F(Replace, AnExistingTargetIsHeldUntilTheNewFileTakesItsPlace) {
  ASSERT_TRUE(test::writeFile(table_, kOld));
  ReplacementStart start = beginReplacement(table_, false);
  ASSERT_TRUE(start.replacement) << start.failure;
  ASSERT_NE(start.replacement->current(), nullptr);
  // The first replacement is still alive, so a second start on the same table meets its lock and
  // is told that a writer holds the file.
  EXPECT_EQ(beginReplacement(table_, false).failure.problem, OpenProblem::HeldByWriter);
  EXPECT_EQ(commitNew(*start.replacement), "");
  EXPECT_EQ(test::readFile(table_), kNew);
}

TEST_F(Replace, ATargetAWriterHoldsIsRefused) {
  ASSERT_TRUE(test::writeFile(table_, kOld));
  OpenResult writer = openTableFile(table_, OpenMode::ReadWrite);
  ASSERT_TRUE(writer.file);
  ReplacementStart start = beginReplacement(table_, false);
  EXPECT_FALSE(start.replacement);
  EXPECT_EQ(start.failure.problem, OpenProblem::HeldByWriter);
  // The writer lets go before the file is read back, which shows that the refused start changed
  // nothing.
  writer.file.reset();
  EXPECT_EQ(test::readFile(table_), kOld);
}

}  // namespace
}  // namespace tbl
