#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "file_replace.h"

namespace tbl::cli {

// Records appended to a new file in large writes: each is built in place in a
// buffer of about a mebibyte, which goes out when the next record no longer
// fits. After a failed write, or once the file is abandoned, nothing more is
// written; status() says why a write failed.
class RecordSink {
 public:
  RecordSink(FileReplacement& file, std::size_t recordSize)
      : file_(file),
        size_(recordSize),
        capacity_(std::max(kChunk / recordSize, std::size_t{1}) * recordSize),
        chunk_(std::make_unique<std::uint8_t[]>(capacity_)) {}

  // Room for the next record, zeroed. The buffer is zeroed once per write,
  // not once per record: a call per record cost import a few percent.
  std::uint8_t* next() {
    if (used_ + size_ > capacity_) flush();
    std::uint8_t* room = chunk_.get() + used_;
    used_ += size_;
    ++count_;
    return room;
  }
  void put(const std::uint8_t* record) { std::memcpy(next(), record, size_); }
  // Takes back the record next() gave last.
  void dropLast() {
    used_ -= size_;
    std::memset(chunk_.get() + used_, 0, size_);
    --count_;
  }

  void flush() {
    if (writing_ && status_ && used_ != 0) status_ = file_.write(chunk_.get(), used_);
    std::memset(chunk_.get(), 0, used_);
    used_ = 0;
  }
  // The new file is going to be thrown away: records are still built, to be
  // looked at, but no more of them are written.
  void abandon() { writing_ = false; }

  std::size_t count() const { return count_; }
  IoStatus status() const { return status_; }

 private:
  static constexpr std::size_t kChunk = std::size_t{1} << 20;

  FileReplacement& file_;
  std::size_t size_;
  std::size_t capacity_;  // whole records
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  bool writing_ = true;
  IoStatus status_;
};

}  // namespace tbl::cli
