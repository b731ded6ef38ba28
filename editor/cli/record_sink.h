#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "file_replace.h"

namespace tbl::cli {

// Records appended to a new file in large writes: each is built in place in a
// buffer of about a mebibyte, which goes out when the next record no longer
// fits. After a failed write, or once the file is abandoned, nothing more is
// written; status() says why a write failed.
class RecordSink {
 public:
  RecordSink(FileReplacement& file, std::size_t recordSize) : file_(file), size_(recordSize) {
    chunk_.reserve(std::max(kChunk, recordSize));
  }

  // Room for the next record, zeroed.
  std::uint8_t* next() {
    if (chunk_.size() + size_ > chunk_.capacity()) flush();
    chunk_.resize(chunk_.size() + size_);
    ++count_;
    return chunk_.data() + chunk_.size() - size_;
  }
  void put(const std::uint8_t* record) { std::memcpy(next(), record, size_); }
  // Takes back the record next() gave last.
  void dropLast() {
    chunk_.resize(chunk_.size() - size_);
    --count_;
  }

  void flush() {
    if (writing_ && status_ && !chunk_.empty()) {
      status_ = file_.write(chunk_.data(), chunk_.size());
    }
    chunk_.clear();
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
  std::vector<std::uint8_t> chunk_;
  std::size_t count_ = 0;
  bool writing_ = true;
  IoStatus status_;
};

}  // namespace tbl::cli
