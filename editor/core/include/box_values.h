// The values one box holds over every record of a table, in file order: the
// list's second column, and the kept boxes of the checks that hold one
// record against all the others (no two records alike, a value some record
// holds). An integer box's value is its number, in a column as wide as the
// field; a text box's is its bytes up to the first zero byte. The session
// keeps them beside its list, so they follow Add, Save and Delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "column.h"
#include "field_kind.h"
#include "layout.h"
#include "text_pool.h"

namespace tbl {

class BoxValues {
 public:
  explicit BoxValues(const FieldRow& row) : row_(&row) {}

  const FieldRow& row() const { return *row_; }
  std::size_t size() const;
  void clear();
  void reserve(std::size_t n);

  // Adds the values of count packed records, handing each record in the
  // same pass to also(i, record): the list takes its keys there, so the
  // records are read once at open.
  template <class Also>
  void appendRecords(const std::uint8_t* records, std::size_t count, std::size_t recordSize,
                     Also also);
  void appendRecords(const std::uint8_t* records, std::size_t count, std::size_t recordSize) {
    appendRecords(records, count, recordSize, [](std::size_t, const std::uint8_t*) {});
  }
  void set(std::size_t index, std::span<const std::uint8_t> record);
  void erase(std::size_t index);
  // The values of a record put in at index (the ones from index on move up).
  void insert(std::size_t index, std::span<const std::uint8_t> record);

  // The first record other than except whose value is the one record holds;
  // none when no other record holds it.
  std::optional<std::size_t> findOther(std::span<const std::uint8_t> record,
                                       std::optional<std::size_t> except) const;
  // Whether some record holds the integer value (an integer box only).
  bool holds(std::int64_t value) const;

  // Hands use the column that holds the values and returns what it returns:
  // a Column<int32_t> or Column<int64_t> for an integer box, the TextPool
  // for a text box.
  template <class Use>
  decltype(auto) visit(Use&& use) const {
    switch (row_->kind) {
      case FieldKind::Int32:
        return use(numbers32_);
      case FieldKind::Int64:
        return use(numbers64_);
      case FieldKind::Text:
        break;
    }
    return use(texts_);
  }

  // Bytes held, for memory accounting.
  std::size_t bytesUsed() const;

  bool operator==(const BoxValues& other) const = default;

 private:
  template <class T, class Load, class Also>
  static void appendNumbers(Column<T>& column, const std::uint8_t* records, std::size_t count,
                            std::size_t recordSize, std::size_t offset, Load load, Also& also);

  std::int64_t number(const std::uint8_t* record) const;
  std::string_view text(const std::uint8_t* record) const;

  const FieldRow* row_;
  // One of these, by the box's kind.
  Column<std::int32_t> numbers32_;
  Column<std::int64_t> numbers64_;
  TextPool texts_;
};

// The offset and the column's end are held in locals: read through the
// members, any store could change them, and they would be read again for
// every record.
template <class T, class Load, class Also>
void BoxValues::appendNumbers(Column<T>& column, const std::uint8_t* records, std::size_t count,
                              std::size_t recordSize, std::size_t offset, Load load, Also& also) {
  const std::size_t first = column.size();
  column.resize(first + count);
  T* out = column.data() + first;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = records + i * recordSize;
    also(i, record);
    out[i] = load(record + offset);
  }
}

template <class Also>
void BoxValues::appendRecords(const std::uint8_t* records, std::size_t count,
                              std::size_t recordSize, Also also) {
  const auto offset = static_cast<std::size_t>(row_->offset);
  switch (row_->kind) {
    case FieldKind::Int32:
      appendNumbers(numbers32_, records, count, recordSize, offset, loadInt32, also);
      return;
    case FieldKind::Int64:
      appendNumbers(numbers64_, records, count, recordSize, offset, loadInt64, also);
      return;
    case FieldKind::Text:
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* record = records + i * recordSize;
        also(i, record);
        texts_.push_back(text(record));
      }
      return;
  }
}

}  // namespace tbl
