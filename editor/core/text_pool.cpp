#include "text_pool.h"

namespace tbl {

void TextPool::clear() {
  refs_.clear();
  pool_.clear();
  garbage_ = 0;
}

TextPool::Ref TextPool::store(std::string_view text) {
  const Ref ref{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(text.size())};
  pool_.append(text);
  return ref;
}

// The old length must be counted before the ref is overwritten, since nothing else records that
// hole.
void TextPool::set(std::size_t index, std::string_view text) {
  garbage_ += refs_[index].length;
  refs_[index] = store(text);
  compact();
}

void TextPool::erase(std::size_t index) {
  garbage_ += refs_[index].length;
  refs_.erase(refs_.begin() + static_cast<std::ptrdiff_t>(index));
  compact();
}

void TextPool::insert(std::size_t index, std::string_view text) {
  const Ref ref = store(text);
  refs_.insert(refs_.begin() + static_cast<std::ptrdiff_t>(index), ref);
}

bool TextPool::operator==(const TextPool& other) const {
  if (size() != other.size()) return false;
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

// Replaced and removed texts leave holes in the pool; rebuild it once the
// holes outweigh the live texts.
void TextPool::compact() {
  // With 10000 bytes in the pool, 4999 of garbage stay and 5000 start a rebuild.
  if (garbage_ < 4096 || garbage_ * 2 < pool_.size()) return;
  std::string fresh;
  fresh.reserve(pool_.size() - garbage_);
  for (Ref& ref : refs_) {
    const auto at = static_cast<std::uint32_t>(fresh.size());
    fresh.append(pool_, ref.offset, ref.length);
    ref.offset = at;
  }
  pool_.swap(fresh);
  garbage_ = 0;
}

}  // namespace tbl
