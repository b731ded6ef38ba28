#include "record_list.h"

#include "cp936.h"
#include "field_codec.h"

namespace tbl {
namespace {

// An entry's list text: an integer in decimal, a text decoded.
struct ShowEntry {
  std::size_t index;
  std::string operator()(const TextPool& texts) const { return cp936::decode(texts[index]); }
  template <class Numbers>
  std::string operator()(const Numbers& numbers) const {
    return printInteger(numbers[index]);
  }
};

}  // namespace

RecordList::RecordList(const TableLayout& layout) : listed_(layout.listField()) {}

void RecordList::clear() {
  keys_.clear();
  listed_.clear();
}

void RecordList::reserve(std::size_t n) {
  keys_.reserve(n);
  listed_.reserve(n);
}

void RecordList::append(std::span<const std::uint8_t> record) {
  appendRecords(record.data(), 1, record.size());
}

void RecordList::appendRecords(const std::uint8_t* records, std::size_t count,
                               std::size_t recordSize) {
  const std::size_t first = keys_.size();
  keys_.resize(first + count);
  std::int32_t* keys = keys_.data() + first;
  listed_.appendRecords(records, count, recordSize,
                        [keys](std::size_t i, const std::uint8_t* r) { keys[i] = loadInt32(r); });
}

void RecordList::set(std::size_t index, std::span<const std::uint8_t> record) {
  keys_[index] = loadInt32(record.data());
  listed_.set(index, record);
}

void RecordList::erase(std::size_t index) {
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
  listed_.erase(index);
}

void RecordList::insert(std::size_t index, std::span<const std::uint8_t> record) {
  keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(index), loadInt32(record.data()));
  listed_.insert(index, record);
}

std::string RecordList::text(std::size_t index) const {
  return listed_.visit(ShowEntry{index});
}

std::size_t RecordList::bytesUsed() const {
  return keys_.capacity() * sizeof(std::int32_t) + listed_.bytesUsed();
}

}  // namespace tbl
