/*
 * Keeps a compact copy of what a record list shows: each record's key, read from its first four
 * bytes, and the one field that the layout names as list field. The field's kind picks one of
 * three stores, which runs parallel to the keys, so an index means the same record in both and a
 * change to one must be made to the other. Numbers stay integers and texts stay stored bytes; they
 * become display text only when asked for.
 */
#include "record_list.h"

#include "cp936.h"
#include "field_codec.h"

namespace tbl {

// Only the field's address is kept, so the field must outlive the list.
RecordList::RecordList(const TableLayout& layout) : field_(&layout.listField()) {}

void RecordList::clear() {
  // The vectors keep their capacity, so bytesUsed goes on counting it.
  keys_.clear();
  numbers32_.clear();
  numbers64_.clear();
  texts_.clear();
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

std::string_view RecordList::listText(std::span<const std::uint8_t> record) const {
  // The result is a view into the record and lasts no longer than the record's bytes.
  return textBytes(record.subspan(static_cast<std::size_t>(field_->offset),
                                  static_cast<std::size_t>(field_->width)));
}

void RecordList::append(std::span<const std::uint8_t> record) {
  appendRecords(record.data(), 1, record.size());
}

void RecordList::appendRecords(const std::uint8_t* records, std::size_t count,
                               std::size_t recordSize) {
  // New entries go behind those present: with 3 held and a count of 2, the writes land at 3 and 4.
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
        // Records lie back to back, so with a recordSize of 68 the one at i = 2 starts at byte
        // 136.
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
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* r = records + i * recordSize;
        keys[i] = loadInt32(r);
        // Texts differ in length and are added one at a time, while the keys were resized up
        // front; the two match again only when the loop is done.
        texts_.push_back(listText(std::span(r, recordSize)));
      }
      break;
  }
}

void RecordList::set(std::size_t index, std::span<const std::uint8_t> record) {
  // The index must be below the size, as nothing here checks it.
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
      texts_.set(index, listText(record));
      break;
  }
}

void RecordList::erase(std::size_t index) {
  // Later entries move down by one in both stores: after erasing 1 out of 5, the old 2 to 4 are
  // found at 1 to 3.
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
      texts_.erase(index);
      break;
  }
}

std::int64_t RecordList::number(std::size_t index) const {
  switch (field_->kind) {
    case FieldKind::Int32:
      return numbers32_[index];
    case FieldKind::Int64:
      return numbers64_[index];
    case FieldKind::Text:
      break;
  }
  // A text list has no numbers, and this 0 looks the same as a stored 0.
  return 0;
}

std::string RecordList::text(std::size_t index) const {
  switch (field_->kind) {
    case FieldKind::Int32:
    case FieldKind::Int64:
      return printInteger(number(index));
    case FieldKind::Text:
      break;
  }
  return cp936::decode(texts_[index]);
}

std::size_t RecordList::bytesUsed() const {
  // Capacity is counted rather than size, so memory reserved ahead of use is included.
  return keys_.capacity() * sizeof(std::int32_t) + numbers32_.capacity() * sizeof(std::int32_t) +
         numbers64_.capacity() * sizeof(std::int64_t) + texts_.bytesUsed();
}

}  // namespace tbl
