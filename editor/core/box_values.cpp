/*
 * Keeps the values of one box for all records as a column, so that searches need not go through
 * whole records. The kind of row_ decides which of the three columns is in use, and every method
 * that takes a record reads the field at that row's offset. Indexes are record positions, so set,
 * insert and erase have to follow each change to the records in the same order.
 */
#include "box_values.h"

#include <algorithm>
#include <limits>

#include "field_kind.h"

namespace tbl {
namespace {

template <class T>
void eraseAt(Column<T>& column, std::size_t index) {
  column.erase(column.begin() + static_cast<std::ptrdiff_t>(index));
}

// The first index but skip whose number is value: a plain search on each
// side of skip, which the compiler turns into wide compares.
template <class T>
std::optional<std::size_t> findNumber(const Column<T>& column, std::int64_t value,
                                      std::size_t skip) {
  // Must come before the cast: a 64-bit value outside T would otherwise wrap and could match an
  // unrelated number.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) return {};
  const T wanted = static_cast<T>(value);
  const auto begin = column.begin();
  // A skip at or past the end is clamped to the end, which makes the first search cover the whole
  // column.
  const auto middle = begin + static_cast<std::ptrdiff_t>(std::min(skip, column.size()));
  auto found = std::find(begin, middle, wanted);
  // Reaching middle means the first part had no match, and the search goes on just after the
  // skipped entry. With 5, 7, 5, value 5 and skip 0, the first part is empty and the result is
  // index 2.
  if (found == middle && middle != column.end())
    found = std::find(middle + 1, column.end(), wanted);
  if (found == column.end()) return std::nullopt;
  return static_cast<std::size_t>(found - begin);
}

}  // namespace

std::size_t BoxValues::size() const {
  return visit([](const auto& values) { return values.size(); });
}

std::size_t BoxValues::bytesUsed() const {
  // Counts capacity, not size, so room reserved but not yet filled is included.
  return numbers32_.capacity() * sizeof(std::int32_t) +
         numbers64_.capacity() * sizeof(std::int64_t) + texts_.bytesUsed();
}

void BoxValues::clear() {
  numbers32_.clear();
  numbers64_.clear();
  texts_.clear();
}

void BoxValues::reserve(std::size_t n) {
  switch (row_->kind) {
    case FieldKind::Int32:
      numbers32_.reserve(n);
      return;
    case FieldKind::Int64:
      numbers64_.reserve(n);
      return;
    case FieldKind::Text:
      texts_.reserve(n);
      return;
  }
}

std::int64_t BoxValues::number(const std::uint8_t* record) const {
  return loadInteger(row_->kind, record + row_->offset);
}

std::string_view BoxValues::text(const std::uint8_t* record) const {
  return textBytes({record + row_->offset, static_cast<std::size_t>(row_->width)});
}

void BoxValues::set(std::size_t index, std::span<const std::uint8_t> record) {
  switch (row_->kind) {
    case FieldKind::Int32:
      numbers32_[index] = loadInt32(record.data() + row_->offset);
      return;
    case FieldKind::Int64:
      numbers64_[index] = loadInt64(record.data() + row_->offset);
      return;
    case FieldKind::Text:
      texts_.set(index, text(record.data()));
      return;
  }
}

void BoxValues::erase(std::size_t index) {
  switch (row_->kind) {
    case FieldKind::Int32:
      eraseAt(numbers32_, index);
      return;
    case FieldKind::Int64:
      eraseAt(numbers64_, index);
      return;
    case FieldKind::Text:
      texts_.erase(index);
      return;
  }
}

void BoxValues::insert(std::size_t index, std::span<const std::uint8_t> record) {
  const auto at = static_cast<std::ptrdiff_t>(index);
  switch (row_->kind) {
    case FieldKind::Int32:
      numbers32_.insert(numbers32_.begin() + at, loadInt32(record.data() + row_->offset));
      return;
    case FieldKind::Int64:
      numbers64_.insert(numbers64_.begin() + at, loadInt64(record.data() + row_->offset));
      return;
    case FieldKind::Text:
      texts_.insert(index, text(record.data()));
      return;
  }
}

std::optional<std::size_t> BoxValues::findOther(std::span<const std::uint8_t> record,
                                                std::optional<std::size_t> except) const {
  // Without an exception, skip is one past the last index and so excludes nothing.
  const std::size_t skip = except.value_or(size());
  switch (row_->kind) {
    case FieldKind::Int32:
      return findNumber(numbers32_, number(record.data()), skip);
    case FieldKind::Int64:
      return findNumber(numbers64_, number(record.data()), skip);
    case FieldKind::Text:
      break;
  }
  const std::string_view value = text(record.data());
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    // Comparing lengths first avoids comparing the bytes of texts that cannot be equal.
    if (texts_.length(i) == value.size() && i != skip && texts_[i] == value) return i;
  }
  return std::nullopt;
}

bool BoxValues::holds(std::int64_t value) const {
  switch (row_->kind) {
    case FieldKind::Int32:
      // Passing the size as skip searches every entry.
      return findNumber(numbers32_, value, numbers32_.size()).has_value();
    case FieldKind::Int64:
      return findNumber(numbers64_, value, numbers64_.size()).has_value();
    case FieldKind::Text:
      break;
  }
  // A text column holds no numbers, whatever digits its texts contain.
  return false;
}

}  // namespace tbl
