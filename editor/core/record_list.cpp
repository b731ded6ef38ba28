#include "record_list.h"

#include "cp936.h"
#include "field_codec.h"

namespace tbl {

RecordList::RecordList(const TableLayout& layout) : field_(&layout.listField()) {}

void RecordList::clear() {
  keys_.clear();
  numbers32_.clear();
  numbers64_.clear();
  texts_.clear();
  pool_.clear();
  poolGarbage_ = 0;
}

void RecordList::reserve(std::size_t n) {
  keys_.reserve(n);
  switch (field_->kind) {
    case FieldKind::Int32:
      numbers32_.reserve(n);
      break;
    case FieldKind::Int64:
      numbers64_.reserve(n);
      break;
    case FieldKind::Text:
      texts_.reserve(n);
      break;
  }
}

RecordList::TextRef RecordList::storeText(std::span<const std::uint8_t> record) {
  std::string_view bytes = textBytes(record.subspan(static_cast<std::size_t>(field_->offset),
                                                    static_cast<std::size_t>(field_->width)));
  TextRef ref{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(bytes.size())};
  pool_.append(bytes);
  return ref;
}

void RecordList::append(std::span<const std::uint8_t> record) {
  appendRecords(record.data(), 1, record.size());
}

void RecordList::appendRecords(const std::uint8_t* records, std::size_t count,
                               std::size_t recordSize) {
  const std::size_t first = keys_.size();
  keys_.resize(first + count);
  std::int32_t* keys = keys_.data() + first;
  const std::size_t at = static_cast<std::size_t>(field_->offset);
  // One pass per kind, key and list field together.
  switch (field_->kind) {
    case FieldKind::Int32: {
      numbers32_.resize(first + count);
      std::int32_t* out = numbers32_.data() + first;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = records + i * recordSize;
        keys[i] = loadInt32(r);
        out[i] = loadInt32(r + at);
      }
      break;
    }
    case FieldKind::Int64: {
      numbers64_.resize(first + count);
      std::int64_t* out = numbers64_.data() + first;
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = records + i * recordSize;
        keys[i] = loadInt32(r);
        out[i] = loadInt64(r + at);
      }
      break;
    }
    case FieldKind::Text:
      texts_.resize(first + count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = records + i * recordSize;
        keys[i] = loadInt32(r);
        texts_[first + i] = storeText(std::span(r, recordSize));
      }
      break;
  }
}

void RecordList::set(std::size_t index, std::span<const std::uint8_t> record) {
  keys_[index] = loadInt32(record.data());
  const std::uint8_t* p = record.data() + field_->offset;
  switch (field_->kind) {
    case FieldKind::Int32:
      numbers32_[index] = loadInt32(p);
      break;
    case FieldKind::Int64:
      numbers64_[index] = loadInt64(p);
      break;
    case FieldKind::Text:
      poolGarbage_ += texts_[index].length;
      texts_[index] = storeText(record);
      compactPool();
      break;
  }
}

void RecordList::erase(std::size_t index) {
  const auto at = static_cast<std::ptrdiff_t>(index);
  keys_.erase(keys_.begin() + at);
  switch (field_->kind) {
    case FieldKind::Int32:
      numbers32_.erase(numbers32_.begin() + at);
      break;
    case FieldKind::Int64:
      numbers64_.erase(numbers64_.begin() + at);
      break;
    case FieldKind::Text:
      poolGarbage_ += texts_[index].length;
      texts_.erase(texts_.begin() + at);
      compactPool();
      break;
  }
}

// Replaced and removed texts leave holes in the pool; rebuild it once the
// holes outweigh the live texts.
void RecordList::compactPool() {
  if (poolGarbage_ < 4096 || poolGarbage_ * 2 < pool_.size()) return;
  std::string fresh;
  fresh.reserve(pool_.size() - poolGarbage_);
  for (TextRef& ref : texts_) {
    std::uint32_t at = static_cast<std::uint32_t>(fresh.size());
    fresh.append(pool_, ref.offset, ref.length);
    ref.offset = at;
  }
  pool_.swap(fresh);
  poolGarbage_ = 0;
}

std::string RecordList::text(std::size_t index) const {
  if (field_->kind == FieldKind::Text) {
    const TextRef& ref = texts_[index];
    return cp936::decode(std::string_view(pool_).substr(ref.offset, ref.length));
  }
  return field_->kind == FieldKind::Int32 ? std::to_string(numbers32_[index])
                                          : std::to_string(numbers64_[index]);
}

std::size_t RecordList::bytesUsed() const {
  return keys_.capacity() * sizeof(std::int32_t) + numbers32_.capacity() * sizeof(std::int32_t) +
         numbers64_.capacity() * sizeof(std::int64_t) + texts_.capacity() * sizeof(TextRef) +
         pool_.capacity();
}

}  // namespace tbl
