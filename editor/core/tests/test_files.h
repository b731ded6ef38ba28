// Files for session tests: real temporary files, and an in-memory file
// that fails the call a test names.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "table_file.h"

namespace tbl::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh temporary directory, removed with its files at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/tbltest-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    path_ = ::mkdtemp(buf.data());
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void putInt32(Bytes& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

inline std::int32_t int32At(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return static_cast<std::int32_t>(v);
}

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
