// Records against the last commit, paired by key and occurrence: the n-th
// record of a key now with the n-th committed one.
#include "committed_changes.h"

#include <gtest/gtest.h>

#include "catalogue.h"
#include "table_bytes.h"

namespace tbl::team {
namespace {

using test::Record;
using test::tableFile;

// HonorBase: level, experience.
Record honor(int level, int exp) {
  return Record(8).i32(0, level).i32(4, exp);
}

TEST(CommittedChanges, EachRecordAddedChangedOrTheSame) {
  const TableLayout& layout = *findTable("HonorBase.tbl");
  const auto committed =
      tableFile({honor(1, 100), honor(2, 500), honor(2, 600), honor(3, 900), honor(4, 1000)});
  // 1 the same; the first 2 changed, the second the same; 3 deleted; 4
  // moved and the same; 5 and a third 2 added.
  const auto now = tableFile(
      {honor(1, 100), honor(4, 1000), honor(2, 550), honor(2, 600), honor(5, 1500), honor(2, 700)});
  const CommittedChanges changes = compareWithCommitted(committed, now, layout);
  using enum RecordChange;
  EXPECT_EQ(changes.change, (std::vector{Same, Same, Changed, Same, Added, Added}));
  EXPECT_EQ(changes.was[2], 1u);
  EXPECT_EQ(changes.count(Added), 2u);
  EXPECT_EQ(changes.committed.count(), 5u);
}

TEST(CommittedChanges, AnEmptyOrNewTableIsAllAdded) {
  const TableLayout& layout = *findTable("HonorBase.tbl");
  const auto now = tableFile({honor(1, 100), honor(2, 500)});
  const CommittedChanges changes = compareWithCommitted({}, now, layout);
  EXPECT_EQ(changes.change, (std::vector{RecordChange::Added, RecordChange::Added}));
}

}  // namespace
}  // namespace tbl::team
