#include "box_values.h"

#include <algorithm>

#include "field_codec.h"

namespace tbl {

std::size_t BoxValues::size() const {
  return isText() ? texts_.size() : numbers_.size();
}

void BoxValues::clear() {
  numbers_.clear();
  texts_.clear();
}

void BoxValues::reserve(std::size_t n) {
  if (isText())
    texts_.reserve(n);
  else
    numbers_.reserve(n);
}

std::int64_t BoxValues::number(const std::uint8_t* record) const {
  return loadInteger(row_->kind, record + row_->offset);
}

std::string_view BoxValues::text(const std::uint8_t* record) const {
  return textBytes({record + row_->offset, static_cast<std::size_t>(row_->width)});
}

void BoxValues::appendRecords(const std::uint8_t* records, std::size_t count,
                              std::size_t recordSize) {
  if (isText()) {
    for (std::size_t i = 0; i < count; ++i) texts_.push_back(text(records + i * recordSize));
    return;
  }
  const std::size_t first = numbers_.size();
  numbers_.resize(first + count);
  for (std::size_t i = 0; i < count; ++i) numbers_[first + i] = number(records + i * recordSize);
}

void BoxValues::set(std::size_t index, std::span<const std::uint8_t> record) {
  if (isText())
    texts_.set(index, text(record.data()));
  else
    numbers_[index] = number(record.data());
}

void BoxValues::erase(std::size_t index) {
  if (isText())
    texts_.erase(index);
  else
    numbers_.erase(numbers_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<std::size_t> BoxValues::findOther(std::span<const std::uint8_t> record,
                                                std::optional<std::size_t> except) const {
  const std::size_t skip = except.value_or(size());
  if (!isText()) {
    const std::int64_t value = number(record.data());
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
      if (numbers_[i] == value && i != skip) return i;
    }
    return std::nullopt;
  }
  const std::string_view value = text(record.data());
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (texts_.length(i) == value.size() && i != skip && texts_[i] == value) return i;
  }
  return std::nullopt;
}

bool BoxValues::holds(std::int64_t value) const {
  return std::find(numbers_.begin(), numbers_.end(), value) != numbers_.end();
}

}  // namespace tbl
