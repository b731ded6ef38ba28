// Many short texts, one per entry, in one pool of bytes rather than one
// allocation each: a million names cost their bytes and eight more each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tbl {

class TextPool {
 public:
  std::size_t size() const { return refs_.size(); }
  void clear();
  void reserve(std::size_t n) { refs_.reserve(n); }

  void push_back(std::string_view text) { refs_.push_back(store(text)); }
  void set(std::size_t index, std::string_view text);
  void erase(std::size_t index);
  void insert(std::size_t index, std::string_view text);

  std::string_view operator[](std::size_t index) const {
    return {pool_.data() + refs_[index].offset, refs_[index].length};
  }
  std::size_t length(std::size_t index) const { return refs_[index].length; }

  // The same texts in the same order, however the pools lie.
  bool operator==(const TextPool& other) const;

  // Bytes held, for memory accounting.
  std::size_t bytesUsed() const { return refs_.capacity() * sizeof(Ref) + pool_.capacity(); }

 private:
  struct Ref {
    std::uint32_t offset;
    std::uint32_t length;
  };
  Ref store(std::string_view text);
  void compact();

  std::vector<Ref> refs_;
  std::string pool_;
  std::size_t garbage_ = 0;
};

}  // namespace tbl
