// The values one box holds over every record of a table, in file order, for
// the checks that hold one record against all the others (no two records
// alike, a value some record holds). An integer box's value is its number;
// a text box's is its bytes up to the first zero byte. The session keeps
// them beside its list, so they follow Add, Save and Delete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "column.h"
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

  // Adds the values of count packed records.
  void appendRecords(const std::uint8_t* records, std::size_t count, std::size_t recordSize);
  void set(std::size_t index, std::span<const std::uint8_t> record);
  void erase(std::size_t index);

  // The first record other than except whose value is the one record holds;
  // none when no other record holds it.
  std::optional<std::size_t> findOther(std::span<const std::uint8_t> record,
                                       std::optional<std::size_t> except) const;
  // Whether some record holds the integer value (an integer box only).
  bool holds(std::int64_t value) const;

  bool operator==(const BoxValues& other) const = default;

 private:
  std::int64_t number(const std::uint8_t* record) const;
  std::string_view text(const std::uint8_t* record) const;

  const FieldRow* row_;
  // One of these, by the box's kind.
  Column<std::int32_t> numbers32_;
  Column<std::int64_t> numbers64_;
  TextPool texts_;
};

}  // namespace tbl
