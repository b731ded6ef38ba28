// One contract for every implementation of the file layer: the platform's
// real files and the in-memory file the session tests inject faults with.
#include "table_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "failure_print.h"
#include "table_file_platform.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

struct RealFile {
  test::TempDir dir;
  std::unique_ptr<TableFile> open(const Bytes& content) {
    std::string p = dir.file("t.tbl");
    test::writeFile(p, content);
    return openTableFile(p, OpenMode::ReadWrite).file;
  }
  Bytes bytes() { return test::readFile(dir.file("t.tbl")); }
};

struct InMemory {
  Bytes content;
  std::unique_ptr<TableFile> open(const Bytes& initial) {
    content = initial;
    return std::make_unique<test::MemoryFile>(&content);
  }
  Bytes bytes() { return content; }
};

template <class Impl>
class TableFileContract : public ::testing::Test {
 protected:
  Impl impl_;
};

using Implementations = ::testing::Types<RealFile, InMemory>;
TYPED_TEST_SUITE(TableFileContract, Implementations);

TYPED_TEST(TableFileContract, ReadsWritesAndSetsTheEnd) {
  auto file = this->impl_.open({1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(file);
  std::int64_t length = 0;
  ASSERT_TRUE(file->length(length));
  EXPECT_EQ(length, 6);

  std::uint8_t two[2] = {};
  ASSERT_TRUE(file->readAt(2, two, 2));
  EXPECT_EQ(two[0], 3);
  EXPECT_FALSE(file->readAt(5, two, 2)) << "a read past the end must fail, not come up short";

  const std::uint8_t nine[2] = {9, 9};
  ASSERT_TRUE(file->writeAt(1, nine, 2));
  ASSERT_TRUE(file->setEnd(8));  // extends with zeros
  EXPECT_EQ(this->impl_.bytes(), (Bytes{1, 9, 9, 4, 5, 6, 0, 0}));
  ASSERT_TRUE(file->setEnd(3));  // cuts
  ASSERT_TRUE(file->length(length));
  EXPECT_EQ(length, 3);
  ASSERT_TRUE(file->writeAt(4, nine, 1));  // writing past the end fills the gap
  EXPECT_TRUE(file->sync());
  file.reset();
  EXPECT_EQ(this->impl_.bytes().size(), 5u);
  EXPECT_EQ(this->impl_.bytes()[4], 9);
}

// The journal's place beside a real table: created empty over a stale one,
// found again, removed (twice is no error), its folder synced.
TEST(JournalPlace, CreatesFindsAndRemovesTheJournalBesideTheTable) {
  test::TempDir dir;
  const std::string table = dir.file("NpcBase.tbl");
  EXPECT_EQ(journalPath(table), table + "-journal");
  auto place = journalPlaceFor(table);

  std::unique_ptr<TableFile> journal;
  bool found = true;
  ASSERT_TRUE(place->open(journal, found));
  EXPECT_FALSE(found);

  test::writeFile(journalPath(table), {1, 2, 3});
  ASSERT_TRUE(place->create(journal));
  std::int64_t length = -1;
  ASSERT_TRUE(journal->length(length));
  EXPECT_EQ(length, 0) << "a stale journal must not survive create()";
  const std::uint8_t bytes[2] = {7, 8};
  ASSERT_TRUE(journal->writeAt(0, bytes, 2));
  ASSERT_TRUE(journal->sync());
  ASSERT_TRUE(place->syncFolder());
  journal.reset();

  ASSERT_TRUE(place->open(journal, found));
  EXPECT_TRUE(found);
  journal.reset();
  EXPECT_EQ(test::readFile(journalPath(table)), (Bytes{7, 8}));

  ASSERT_TRUE(place->remove());
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(table))));
  EXPECT_TRUE(place->remove());
  EXPECT_TRUE(place->syncFolder());
}

// Names outside the system's ANSI code page (a Chinese folder on an English
// Windows) must open as well as plain ones; on POSIX the bytes pass as given.
TEST(TableFileOpen, OpensAPathWithChineseCharacters) {
  test::TempDir dir;
  const std::string folder = dir.file("物品表");
  ASSERT_TRUE(std::filesystem::create_directory(test::fsPath(folder)));
  const std::string p = folder + "/道具.tbl";
  test::writeFile(p, {4, 0, 0, 0});
  for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::ReadOnly}) {
    OpenResult r = openTableFile(p, mode);
    ASSERT_TRUE(r.file) << r.failure;
    std::int64_t length = 0;
    ASSERT_TRUE(r.file->length(length));
    EXPECT_EQ(length, 4);
  }
  const std::string missing = folder + "/缺少.tbl";
  OpenResult r = openTableFile(missing, OpenMode::ReadWrite);
  EXPECT_FALSE(r.file);
  EXPECT_EQ(r.failure.path, missing) << "the failure names the path as given";
}

TEST(TableFileName, IsTheLastPartOfThePath) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"ObjectBase.tbl", "ObjectBase.tbl"},
      {"data/ObjectBase.tbl", "ObjectBase.tbl"},
      {"/srv/表/NpcBase.tbl", "NpcBase.tbl"},
      {"data/", ""},
#ifdef _WIN32
      {"C:\\数据\\ObjectBase.tbl", "ObjectBase.tbl"},
      {"C:ObjectBase.tbl", "ObjectBase.tbl"},
      {"\\\\server\\share/x\\PetBase.tbl", "PetBase.tbl"},
#else
      {"a\\ObjectBase.tbl", "a\\ObjectBase.tbl"},  // a backslash is part of a POSIX name
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(fileNameOf(c.path), c.name) << c.path;
}

#ifndef _WIN32
// The folder whose entry a new journal or a replaced file must be synced in.
TEST(TableFileName, TheFolderSyncedIsTheOneThatHoldsTheFile) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {{"ObjectBase.tbl", "."},
                        {"/ObjectBase.tbl", "/"},
                        {"data/ObjectBase.tbl", "data"},
                        {"/srv/表/NpcBase.tbl", "/srv/表"}};
  for (const Case& c : cases) EXPECT_EQ(folderOf(c.path), c.folder) << c.path;
}
#endif

}  // namespace
}  // namespace tbl
