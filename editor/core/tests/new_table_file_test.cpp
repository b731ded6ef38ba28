// The one writer of whole table files: the count header and the records as
// they came, the table's own records first for an append, and every way the
// new file cannot be completed (a write, the count, the 2 GiB limit) as a
// failure that leaves the table as it was.
#include "new_table_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "failure_print.h"
#include "files.h"
#include "table_format.h"
#include "temp_dir.h"

namespace tbl {
namespace {

TEST(CountHeader, IsTheCountAsALittleEndianInt32) {
  const struct {
    std::int64_t count;
    format::CountHeader bytes;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0, 0, 0}},
      {0x01020304, {4, 3, 2, 1}},
      {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(format::encodeCount(c.count), c.bytes);
    EXPECT_EQ(format::decodeCount(c.bytes), c.count);
  }
  // A stored count is what the file says, however wrong: -1 stays -1.
  const format::CountHeader minusOne = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(format::decodeCount(minusOne), -1);
  // Only the first four bytes count; fewer hold no header.
  const std::uint8_t longer[] = {2, 0, 0, 0, 9, 9};
  EXPECT_EQ(format::decodeCount(longer), 2);
  const std::uint8_t shorter[] = {2, 0, 0};
  EXPECT_EQ(format::decodeCount(shorter), std::nullopt);
}

// A replacement that keeps what is written in memory (or only counts it,
// for files too large to keep) and fails where the test says.
class MemoryReplacement final : public FileReplacement {
 public:
  explicit MemoryReplacement(test::Bytes* bytes) : bytes_(bytes) {}

  int failWrite = 0;  // the n-th write fails (from 1), 0: none
  bool failWriteAt = false;
  std::int64_t size = 0;

  TableFile* current() override { return nullptr; }
  IoStatus write(const void* data, std::size_t n) override {
    if (++writes_ == failWrite) return {ENOSPC};
    if (bytes_)
      bytes_->insert(bytes_->end(), static_cast<const std::uint8_t*>(data),
                     static_cast<const std::uint8_t*>(data) + n);
    size += static_cast<std::int64_t>(n);
    return {};
  }
  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t n) override {
    if (failWriteAt) return {EIO};
    if (bytes_) std::memcpy(bytes_->data() + offset, data, n);
    return {};
  }
  std::optional<FileFailure> commit() override {
    committed_ = true;
    return std::nullopt;
  }
  bool committed() const override { return committed_; }

 private:
  test::Bytes* bytes_;
  int writes_ = 0;
  bool committed_ = false;
};

// count records of size bytes, record i filled with the byte i.
void addRecords(NewTableFile& file, std::size_t count, std::size_t size) {
  for (std::size_t i = 0; i < count; ++i) std::memset(file.next(), static_cast<int>(i), size);
}

TEST(NewTableFile, WritesTheCountThenTheRecordsAsTheyCame) {
  test::Bytes bytes;
  auto owned = std::make_unique<MemoryReplacement>(&bytes);
  MemoryReplacement& replacement = *owned;
  NewTableFile file(std::move(owned), 3);
  addRecords(file, 2, 3);
  std::memset(file.next(), 9, 3);
  file.dropLast();  // taken back: never written
  std::memset(file.next(), 5, 3);
  EXPECT_EQ(file.commit(), std::nullopt);
  EXPECT_TRUE(replacement.committed());
  EXPECT_EQ(bytes, (test::Bytes{3, 0, 0, 0, 0, 0, 0, 1, 1, 1, 5, 5, 5}));
  EXPECT_EQ(file.count(), 3u);
}

TEST(NewTableFile, AFailedWriteOrCountIsNeverCommitted) {
  const struct {
    const char* name;
    int failWrite;
    bool failWriteAt;
    FileFailure expected;
  } cases[] = {
      {"header", 1, false, {FileStep::WriteRecord, ENOSPC}},
      {"records", 2, false, {FileStep::WriteRecord, ENOSPC}},
      {"count", 0, true, {FileStep::WriteCount, EIO}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<MemoryReplacement>(nullptr);
    MemoryReplacement& replacement = *owned;
    replacement.failWrite = c.failWrite;
    replacement.failWriteAt = c.failWriteAt;
    NewTableFile file(std::move(owned), 4);
    addRecords(file, 3, 4);
    EXPECT_EQ(file.commit(), c.expected);
    EXPECT_FALSE(replacement.committed());
  }
}

// Records of 1027996 bytes: 2088 of them and the header stay below 2 GiB,
// 2089 make exactly 2 GiB, which a table file never reaches; the file stops
// growing there.
TEST(NewTableFile, TwoGibibytesAreNeverReached) {
  constexpr std::size_t kRecord = 1027996;
  static_assert(format::recordOffset(2089, kRecord) == format::kMaxFileSize);
  for (const std::size_t count : {2088u, 2089u, 2100u}) {
    SCOPED_TRACE(count);
    auto owned = std::make_unique<MemoryReplacement>(nullptr);
    MemoryReplacement& replacement = *owned;
    NewTableFile file(std::move(owned), kRecord);
    for (std::size_t i = 0; i < count; ++i) file.next();
    const std::optional<FileFailure> failure = file.commit();
    if (count < 2089) {
      EXPECT_EQ(failure, std::nullopt);
      EXPECT_TRUE(replacement.committed());
    } else {
      EXPECT_EQ(failure, FileFailure{FileStep::SizeLimit});
      EXPECT_FALSE(replacement.committed());
    }
    EXPECT_LT(replacement.size, format::kMaxFileSize);
  }
}

TEST(NewTableFile, AnAppendCopiesTheTablesRecordsFirst) {
  test::TempDir dir;
  const std::string path = dir.file("Pair.tbl");
  // Two records of 2 bytes and a stray byte, which the new file leaves out.
  test::writeFile(path, {2, 0, 0, 0, 1, 1, 2, 2, 7});
  NewTableStart start = beginNewTable(path, 2, false);
  ASSERT_TRUE(start.file) << start.failure;
  start.file->copyCurrentRecords(2);
  std::memset(start.file->next(), 3, 2);
  EXPECT_EQ(start.file->commit(), std::nullopt);
  EXPECT_EQ(test::readFile(path), (test::Bytes{3, 0, 0, 0, 1, 1, 2, 2, 3, 3}));

  // A table that is not there is made only when asked.
  const std::string missing = dir.file("New.tbl");
  EXPECT_FALSE(beginNewTable(missing, 2, false).file);
  NewTableStart made = beginNewTable(missing, 2, true);
  ASSERT_TRUE(made.file) << made.failure;
  EXPECT_EQ(made.file->commit(), std::nullopt);
  EXPECT_EQ(test::readFile(missing), (test::Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tbl
