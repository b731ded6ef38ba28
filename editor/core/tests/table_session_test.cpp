#include "table_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "catalogue.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;
using test::MemoryFile;
using Op = MemoryFile::Op;

// ObjectUp.tbl: 8-byte records of two int32, the second shown in the list.
const TableLayout& objectUp() {
  return *findTable("ObjectUp.tbl");
}
constexpr std::size_t R = 8;

Bytes objectUpFile(const std::vector<std::pair<int, int>>& records, int header = -1) {
  Bytes b;
  test::putInt32(b, header >= 0 ? header : static_cast<int>(records.size()));
  for (auto [key, value] : records) {
    test::putInt32(b, key);
    test::putInt32(b, value);
  }
  return b;
}

std::vector<int> keys(const TableSession& s) {
  std::vector<int> k;
  for (std::size_t i = 0; i < s.count(); ++i) k.push_back(s.list().key(i));
  return k;
}

class SessionOnFile : public ::testing::Test {
 protected:
  std::string path(const Bytes& content) {
    std::string p = dir_.file("ObjectUp.tbl");
    test::writeFile(p, content);
    return p;
  }
  Bytes bytes() const { return test::readFile(dir_.file("ObjectUp.tbl")); }

  test::TempDir dir_;
  TableSession session_{objectUp()};
};

TEST_F(SessionOnFile, CountsRecordsFromTheLengthNotTheHeader) {
  struct Case {
    Bytes content;
    std::size_t count;
  };
  Bytes stray = objectUpFile({{1, 10}, {2, 20}});
  stray.insert(stray.end(), {9, 9, 9, 9, 9});
  const Case cases[] = {
      {{}, 0},           {{7}, 0},   {{7, 0, 0}, 0},
      {{5, 0, 0, 0}, 0}, {stray, 2}, {objectUpFile({{1, 10}, {2, 20}, {3, 30}}, 7), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.size());
    ASSERT_TRUE(session_.open(path(c.content)));
    EXPECT_EQ(session_.count(), c.count);
    session_.close();
  }
}

TEST_F(SessionOnFile, OpenSelectsAndShowsTheFirstRecord) {
  ASSERT_TRUE(session_.open(path(objectUpFile({{7, -7}, {8, 80}}))));
  EXPECT_EQ(session_.selection(), 0u);
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"7", "-7"}));
  EXPECT_EQ(session_.list().text(0), "-7");
  EXPECT_EQ(session_.list().text(1), "80");
}

TEST_F(SessionOnFile, AddToAnEmptyFileWritesTheFirstRecord) {
  ASSERT_TRUE(session_.open(path({})));
  EXPECT_EQ(session_.count(), 0u);
  EXPECT_EQ(session_.add({"5", "6"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), objectUpFile({{5, 6}}));
  EXPECT_FALSE(session_.selection());
}

TEST_F(SessionOnFile, AddCutsStrayBytesAndWritesTheCount) {
  Bytes content = objectUpFile({{1, 10}, {2, 20}}, 9);
  content.insert(content.end(), {0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  ASSERT_TRUE(session_.open(path(content)));
  EXPECT_EQ(session_.add({"3", "zz"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), objectUpFile({{1, 10}, {2, 20}, {3, 0}}));
  EXPECT_EQ(keys(session_), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(session_.list().text(2), "0");
}

TEST_F(SessionOnFile, AddKeepsTheSelectionSoSaveHitsTheSelectedRecord) {
  ASSERT_TRUE(session_.open(path(objectUpFile({{1, 10}, {2, 20}}))));
  ASSERT_TRUE(session_.select(1));
  EXPECT_EQ(session_.add({"1", "99"}).outcome, Outcome::Done);  // a repeated key is fine
  EXPECT_EQ(session_.selection(), 1u);
  EXPECT_EQ(session_.save({"4", "44"}).outcome, Outcome::Done);
  EXPECT_EQ(bytes(), objectUpFile({{1, 10}, {4, 44}, {1, 99}}));
  EXPECT_EQ(keys(session_), (std::vector<int>{1, 4, 1}));
}

TEST_F(SessionOnFile, DeleteMovesTheTailCutsTheFileAndWritesTheCount) {
  struct Case {
    std::size_t index;
    std::vector<std::pair<int, int>> left;
  };
  const Case cases[] = {
      {0, {{2, 20}, {3, 30}}},
      {1, {{1, 10}, {3, 30}}},
      {2, {{1, 10}, {2, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Bytes content = objectUpFile({{1, 10}, {2, 20}, {3, 30}}, 12);
    content.insert(content.end(), {1, 2, 3});  // stray bytes go too
    ASSERT_TRUE(session_.open(path(content)));
    ASSERT_TRUE(session_.select(c.index));
    EXPECT_EQ(session_.remove().outcome, Outcome::Done);
    EXPECT_EQ(bytes(), objectUpFile(c.left));
    EXPECT_EQ(session_.count(), 2u);
    EXPECT_FALSE(session_.selection());
    session_.close();
  }
}

TEST_F(SessionOnFile, DeleteOfTheOnlyRecordLeavesTheCountAlone) {
  ASSERT_TRUE(session_.open(path(objectUpFile({{1, 10}}))));
  EXPECT_EQ(session_.remove().outcome, Outcome::Done);
  EXPECT_EQ(bytes(), (Bytes{0, 0, 0, 0}));
}

TEST_F(SessionOnFile, WithoutSelectionDeleteAndSaveDoNothing) {
  const Bytes content = objectUpFile({{1, 10}, {2, 20}});
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_EQ(session_.remove().outcome, Outcome::Done);
  EXPECT_EQ(session_.remove().outcome, Outcome::Nothing);
  EXPECT_EQ(session_.save({"9", "9"}).outcome, Outcome::Nothing);
  ASSERT_TRUE(session_.select(std::nullopt));
  EXPECT_EQ(session_.texts(), (std::vector<std::string>{"1", "10"}));  // the buffer is kept
  EXPECT_EQ(bytes(), objectUpFile({{2, 20}}));
}

TEST_F(SessionOnFile, SaveTouchesNeitherLengthNorCount) {
  Bytes content = objectUpFile({{1, 10}, {2, 20}}, 7);
  content.push_back(0x55);
  ASSERT_TRUE(session_.open(path(content)));
  ASSERT_TRUE(session_.select(1));
  EXPECT_EQ(session_.save({"-1", "$FFFFFFFF"}).outcome, Outcome::Done);
  Bytes expected = objectUpFile({{1, 10}, {-1, -1}}, 7);
  expected.push_back(0x55);
  EXPECT_EQ(bytes(), expected);
  EXPECT_EQ(session_.list().key(1), -1);
  EXPECT_EQ(session_.list().text(1), "-1");
}

TEST_F(SessionOnFile, WithoutFileNothingHappens) {
  EXPECT_FALSE(session_.open(dir_.file("missing.tbl")));
  EXPECT_FALSE(session_.hasFile());
  EXPECT_EQ(session_.add({"1", "2"}).outcome, Outcome::Nothing);
  EXPECT_EQ(session_.remove().outcome, Outcome::Nothing);
  EXPECT_EQ(session_.save({"1", "2"}).outcome, Outcome::Nothing);
  EXPECT_FALSE(std::filesystem::exists(test::fsPath(dir_.file("missing.tbl"))))
      << "a file was created";
}

// Texts that do not fit are refused before anything is written.
TEST(SessionRefusal, TooLongTextWritesNothing) {
  test::TempDir dir;
  const TableLayout& layout = *findTable("ObjectBase.tbl");
  std::string p = dir.file("ObjectBase.tbl");
  test::writeFile(p, {});
  TableSession session(layout);
  ASSERT_TRUE(session.open(p));
  std::vector<std::string> texts(layout.editedRows().size());
  texts[1] = std::string(64, 'n');  // the name holds 63 bytes and its zero
  OpResult r = session.add(texts);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  ASSERT_NE(r.refusal(), nullptr) << r.reason();
  EXPECT_EQ(r.refusal()->box, "Edit2");
  EXPECT_EQ(r.refusal()->why, TextRefusal::Why::TooLong);
  EXPECT_EQ(r.refusal()->bytes, 64u);
  EXPECT_EQ(r.refusal()->limit, 63u);
  EXPECT_TRUE(test::readFile(p).empty());
  EXPECT_EQ(session.count(), 0u);

  texts[1] = std::string(63, 'n');
  EXPECT_EQ(session.add(texts).outcome, Outcome::Done);
  EXPECT_EQ(session.list().text(0), std::string(63, 'n'));
}

// Every failing file step stops the operation, reports it and leaves the
// list as it was.
struct FailCase {
  const char* name;
  enum { Add, Save, Delete } operation;
  Op op;
  int nth;
  bool fileUnchanged;  // no step had run before the failure
};

class SessionFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(SessionFailure, StopsAtTheFailingStep) {
  const FailCase& c = GetParam();
  const Bytes original = objectUpFile({{1, 10}, {2, 20}, {3, 30}});
  Bytes content = original;
  auto file = std::make_unique<MemoryFile>(&content);
  MemoryFile* memory = file.get();
  TableSession session(objectUp());
  ASSERT_TRUE(session.open(std::move(file)));
  memory->failAt(c.op, memory->calls(c.op) + c.nth);

  OpResult r;
  switch (c.operation) {
    case FailCase::Add:
      r = session.add({"4", "40"});
      break;
    case FailCase::Save:
      r = session.save({"4", "40"});
      break;
    case FailCase::Delete:
      r = session.remove();
      break;
  }
  EXPECT_EQ(r.outcome, Outcome::Failed);
  ASSERT_NE(r.fileFailure(), nullptr) << r.reason();
  EXPECT_EQ(r.fileFailure()->error, EIO);
  EXPECT_NE(r.reason().find(errorText(EIO)), std::string::npos) << r.reason();
  EXPECT_EQ(keys(session), (std::vector<int>{1, 2, 3}));
  if (c.fileUnchanged) {
    EXPECT_EQ(content, original);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, SessionFailure,
    ::testing::Values(FailCase{"AddSetEnd", FailCase::Add, Op::SetEnd, 1, true},
                      FailCase{"AddRecord", FailCase::Add, Op::Write, 1, false},
                      FailCase{"AddCount", FailCase::Add, Op::Write, 2, false},
                      FailCase{"SaveRecord", FailCase::Save, Op::Write, 1, false},
                      FailCase{"DeleteReadDoomed", FailCase::Delete, Op::Read, 1, true},
                      FailCase{"DeleteReadTail", FailCase::Delete, Op::Read, 2, true},
                      FailCase{"DeleteWriteTail", FailCase::Delete, Op::Write, 1, true},
                      FailCase{"DeleteSetEnd", FailCase::Delete, Op::SetEnd, 1, false},
                      FailCase{"DeleteCount", FailCase::Delete, Op::Write, 2, false}),
    [](const ::testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

TEST(SessionFailure, AddThatFailsAfterExtendingKeepsItsStepsNoRollBack) {
  Bytes content = objectUpFile({{1, 10}});
  auto file = std::make_unique<MemoryFile>(&content);
  file->failAt(Op::Write, 2);  // the count
  TableSession session(objectUp());
  ASSERT_TRUE(session.open(std::move(file)));
  EXPECT_EQ(session.add({"2", "20"}).outcome, Outcome::Failed);
  Bytes expected = objectUpFile({{1, 10}, {2, 20}}, 1);
  expected[0] = 0;  // half of the failed count write landed
  expected[1] = 0;
  EXPECT_EQ(content.size(), expected.size());
  EXPECT_EQ(Bytes(content.begin() + 4, content.end()), Bytes(expected.begin() + 4, expected.end()));
  EXPECT_EQ(session.count(), 1u);
}

// A tail larger than one chunk of the move, failing at several places:
// whatever was moved is put back.
TEST(SessionFailure, DeleteRestoresAPartlyMovedTail) {
  const int n = 1'500'000;  // 12 MB of records: three chunks
  Bytes original;
  test::putInt32(original, n);
  for (int i = 0; i < n; ++i) {
    test::putInt32(original, i);
    test::putInt32(original, -i);
  }
  // Read 1 fetches the deleted record; reads 2.. and writes 1.. move chunks.
  const std::pair<Op, int> failures[] = {{Op::Read, 2},  {Op::Read, 3},  {Op::Read, 4},
                                         {Op::Write, 1}, {Op::Write, 2}, {Op::Write, 3}};
  for (auto [op, nth] : failures) {
    {
      SCOPED_TRACE(testing::Message() << (op == Op::Read ? "read " : "write ") << nth);
      Bytes content = original;
      auto file = std::make_unique<MemoryFile>(&content);
      MemoryFile* memory = file.get();
      TableSession session(objectUp());
      ASSERT_TRUE(session.open(std::move(file)));
      ASSERT_TRUE(session.select(5));
      memory->failAt(op, memory->calls(op) + nth);
      EXPECT_EQ(session.remove().outcome, Outcome::Failed);
      EXPECT_TRUE(content == original);
      EXPECT_EQ(session.count(), static_cast<std::size_t>(n));
    }
  }
}

TEST(SessionFailure, OpenThatCannotReadTheRecordsHasNoFile) {
  Bytes content = objectUpFile({{1, 10}});
  auto file = std::make_unique<MemoryFile>(&content);
  file->failAt(Op::Read, 1);
  TableSession session(objectUp());
  std::string error;
  EXPECT_FALSE(session.open(std::move(file), &error));
  EXPECT_FALSE(session.hasFile());
  EXPECT_EQ(session.count(), 0u);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(session.add({"1", "1"}).outcome, Outcome::Nothing);
}

#ifndef _WIN32
// A real failure from the system: the file-size limit stops Add's extension.
TEST(SessionFailure, FileSizeLimitFailsAdd) {
  test::TempDir dir;
  std::string p = dir.file("ObjectUp.tbl");
  const Bytes original = objectUpFile({{1, 10}});
  test::writeFile(p, original);
  TableSession session(objectUp());
  ASSERT_TRUE(session.open(p));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = original.size();
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  OpResult r = session.add({"2", "20"});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);

  EXPECT_EQ(r.outcome, Outcome::Failed);
  ASSERT_NE(r.fileFailure(), nullptr) << r.reason();
  EXPECT_EQ(r.fileFailure()->error, EFBIG);
  EXPECT_EQ(test::readFile(p), original);
  EXPECT_EQ(session.count(), 1u);
}
#endif

TEST(SessionOpen, RefusesWhatIsNotAWritableRegularTable) {
  test::TempDir dir;
  std::string big = dir.file("big.tbl");
  test::writeFile(big, {});
  std::filesystem::resize_file(test::fsPath(big), std::uintmax_t{1} << 31);  // sparse
  std::vector<std::string> cases = {dir.file("missing.tbl"), dir.path(), big};
#ifndef _WIN32
  std::string fifo = dir.file("fifo.tbl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back(fifo);
#endif
  for (const auto& p : cases) {
    SCOPED_TRACE(p);
    TableSession session(objectUp());
    std::string error;
    EXPECT_FALSE(session.open(p, OpenMode::ReadWrite, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session.hasFile());
  }
}

TEST(SessionOpen, KeepsOtherWritersOutButLetsReadersIn) {
  test::TempDir dir;
  std::string p = dir.file("ObjectUp.tbl");
  test::writeFile(p, objectUpFile({{1, 10}}));
  TableSession writer(objectUp());
  ASSERT_TRUE(writer.open(p));

  TableSession second(objectUp());
  std::string error;
  EXPECT_FALSE(second.open(p, OpenMode::ReadWrite, &error));
  EXPECT_NE(error.find("another writer"), std::string::npos) << error;

  TableSession reader(objectUp());
  EXPECT_TRUE(reader.open(p, OpenMode::ReadOnly));
  EXPECT_EQ(reader.count(), 1u);

  writer.close();
  EXPECT_TRUE(second.open(p));
}

}  // namespace
}  // namespace tbl
