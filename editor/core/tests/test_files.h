// Files for session tests: real temporary files (from the shared test
// support), and an in-memory file that fails the call a test names.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "files.h"
#include "table_bytes.h"
#include "table_file.h"
#include "temp_dir.h"

namespace tbl::test {

// An in-memory table file whose calls can be made to fail: the n-th call
// (counting from 1) of an operation returns the given error.
class MemoryFile final : public TableFile {
 public:
  enum class Op { Length, Read, Write, SetEnd, Sync };

  explicit MemoryFile(Bytes* bytes) : bytes_(bytes) {}

  void failAt(Op op, int nth, int error = EIO) { failures_[op] = {nth, error}; }
  int calls(Op op) const {
    auto it = counts_.find(op);
    return it == counts_.end() ? 0 : it->second;
  }

  IoStatus length(std::int64_t& out) override {
    if (int e = tick(Op::Length)) return {e};
    out = static_cast<std::int64_t>(bytes_->size());
    return {};
  }
  IoStatus readAt(std::int64_t offset, void* data, std::size_t size) override {
    if (int e = tick(Op::Read)) return {e};
    if (static_cast<std::size_t>(offset) + size > bytes_->size()) return {EIO};
    std::memcpy(data, bytes_->data() + offset, size);
    return {};
  }
  IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) override {
    if (int e = tick(Op::Write)) {
      // A failing write may still have written part of its bytes.
      std::size_t half = size / 2;
      if (static_cast<std::size_t>(offset) + half > bytes_->size()) bytes_->resize(offset + half);
      std::memcpy(bytes_->data() + offset, data, half);
      return {e};
    }
    if (static_cast<std::size_t>(offset) + size > bytes_->size()) bytes_->resize(offset + size);
    std::memcpy(bytes_->data() + offset, data, size);
    return {};
  }
  IoStatus setEnd(std::int64_t length) override {
    if (int e = tick(Op::SetEnd)) return {e};
    bytes_->resize(static_cast<std::size_t>(length));
    return {};
  }
  IoStatus sync() override {
    if (int e = tick(Op::Sync)) return {e};
    return {};
  }

 private:
  int tick(Op op) {
    int n = ++counts_[op];
    auto it = failures_.find(op);
    return it != failures_.end() && it->second.first == n ? it->second.second : 0;
  }

  Bytes* bytes_;
  std::map<Op, std::pair<int, int>> failures_;
  std::map<Op, int> counts_;
};

}  // namespace tbl::test
