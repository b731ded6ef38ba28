#include "new_table_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "file_chunks.h"
#include "table_format.h"

namespace tbl {
namespace {

constexpr std::size_t kWriteSize = std::size_t{1} << 20;

}  // namespace

NewTableFile::NewTableFile(std::unique_ptr<FileReplacement> replacement, std::size_t recordSize)
    : replacement_(std::move(replacement)),
      size_(recordSize),
      capacity_(std::max(kWriteSize / recordSize, std::size_t{1}) * recordSize),
      chunk_(std::make_unique<std::uint8_t[]>(capacity_)) {}

void NewTableFile::dropLast() {
  used_ -= size_;
  std::memset(chunk_.get() + used_, 0, size_);
  --count_;
}

void NewTableFile::fail(FileFailure failure) {
  if (!failure_) failure_ = failure;
  writing_ = false;
}

void NewTableFile::flush() {
  const std::size_t records = used_ / size_;
  if (writing_ && format::recordOffset(static_cast<std::int64_t>(written_ + records),
                                       static_cast<std::int64_t>(size_)) >= format::kMaxFileSize) {
    fail(FileFailure{FileStep::SizeLimit});
  }
  if (writing_ && !headerWritten_) {
    const format::CountHeader header{};  // the count goes in last
    if (IoStatus s = replacement_->write(header.data(), header.size()); !s) {
      fail(stepFailed(FileStep::WriteRecord, s));
    }
    headerWritten_ = true;
  }
  if (writing_ && used_ != 0) {
    if (IoStatus s = replacement_->write(chunk_.get(), used_); !s) {
      fail(stepFailed(FileStep::WriteRecord, s));
    }
  }
  written_ += records;
  std::memset(chunk_.get(), 0, used_);
  used_ = 0;
}

void NewTableFile::copyCurrentRecords(std::size_t count) {
  TableFile* from = replacement_->current();
  if (!from || count == 0) return;
  flush();
  std::vector<std::uint8_t> buffer;
  const std::optional<FileFailure> failed = readInChunks(
      *from, format::kHeaderSize, static_cast<std::int64_t>(count * size_), FileStep::ReadRecords,
      buffer,
      [&](std::int64_t, const std::uint8_t* data, std::size_t n) -> std::optional<FileFailure> {
        if (!writing_) return std::nullopt;
        if (IoStatus s = replacement_->write(data, n); !s) {
          return stepFailed(FileStep::WriteRecord, s);
        }
        return std::nullopt;
      });
  if (failed) fail(*failed);
  written_ += count;
  count_ += count;
}

std::optional<FileFailure> NewTableFile::complete() {
  if (completed_) return failure_;
  completed_ = true;
  flush();
  if (failure_) return failure_;
  if (!writing_) return FileFailure{FileStep::WriteRecord};  // abandoned: never to be completed
  const format::CountHeader header = format::encodeCount(static_cast<std::int64_t>(count_));
  if (IoStatus s = replacement_->writeAt(0, header.data(), header.size()); !s) {
    fail(stepFailed(FileStep::WriteCount, s));
  }
  return failure_;
}

std::optional<FileFailure> NewTableFile::commit() {
  if (std::optional<FileFailure> failure = complete()) return failure;
  return replacement_->commit();
}

NewTableStart beginNewTable(const std::string& path, std::size_t recordSize, bool create) {
  ReplacementStart start = beginReplacement(path, create);
  if (!start.replacement) return {nullptr, std::move(start.failure)};
  return {std::make_unique<NewTableFile>(std::move(start.replacement), recordSize), {}};
}

}  // namespace tbl
