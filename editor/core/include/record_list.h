// The list of an open table: one compact entry per record, in file order.
// Keys are kept as numbers, and the list field's values as any box's are
// (numbers, or raw field bytes in one pool), so a million records cost a
// few bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "box_values.h"
#include "column.h"
#include "layout.h"

namespace tbl {

class RecordList {
 public:
  explicit RecordList(const TableLayout& layout);

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  void clear();
  void reserve(std::size_t n);

  // Adds the entry of a whole record.
  void append(std::span<const std::uint8_t> record);
  // Adds the entries of count packed records in one pass.
  void appendRecords(const std::uint8_t* records, std::size_t count, std::size_t recordSize);
  void set(std::size_t index, std::span<const std::uint8_t> record);
  void erase(std::size_t index);
  // The entry of a record put in at index; the entries from index on move up.
  void insert(std::size_t index, std::span<const std::uint8_t> record);

  std::int32_t key(std::size_t index) const { return keys_[index]; }
  // The second column's text, UTF-8.
  std::string text(std::size_t index) const;

  // The first entry at or after `from`, going round to the start, whose list
  // text contains needle (UTF-8); none for an empty needle. Texts are
  // compared in their stored bytes, so no text is made per entry.
  std::optional<std::size_t> find(std::string_view needle, std::size_t from) const;

  // Bytes held per entry, for memory accounting.
  std::size_t bytesUsed() const;

 private:
  Column<std::int32_t> keys_;
  BoxValues listed_;  // the list field's
};

}  // namespace tbl
