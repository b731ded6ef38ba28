// The grid's filters and sorting over the values of one box across every
// record (BoxValues): a text box's filter keeps the records whose text
// contains what was typed; an integer box's keeps those equal to, below,
// above or within a range of a number. Sorting is by value: integers as
// numbers, texts by their code page 936 bytes; records of equal values
// keep their file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "box_values.h"
#include "layout.h"
#include "table_session.h"

namespace tbl {

struct ColumnFilter {
  enum class Kind { Contains, Equal, Less, LessOrEqual, Greater, GreaterOrEqual, Between };
  Kind kind = Kind::Contains;
  std::string needle;     // Contains: UTF-8 as typed
  std::string bytes;      // Contains: the needle in code page 936
  std::int64_t low = 0;   // Equal, Greater..., Between
  std::int64_t high = 0;  // Less..., Between

  // Whether the record at index of values passes.
  bool keeps(const BoxValues& values, std::size_t index) const;
};

// Why a filter's text cannot be used.
enum class FilterProblem {
  None,
  NotANumber,   // an integer box's filter that is none of the forms below
  Unencodable,  // a text box's filter no stored text can hold
};

// A box's filter from its text; nullopt for an empty text (no filter) or
// one that cannot be used (problem says why). An integer box takes "5" or
// "=5", "<5", "<=5", ">5", ">=5", and a range "5..10" or "5~10" (both ends
// in it); the numbers follow the box's integer rule.
std::optional<ColumnFilter> parseFilter(const FieldRow& row, std::string_view text,
                                        FilterProblem* problem = nullptr);

// The values of row's box over every record of the session, read from its
// file in pieces.
std::optional<BoxValues> readBoxValues(TableSession& session, const FieldRow& row);

// The records of [0, count) that pass every filter (each with the values
// of its box), in file order.
std::vector<std::uint32_t> filteredRecords(
    std::size_t count,
    const std::vector<std::pair<const ColumnFilter*, const BoxValues*>>& filters);

// Sorts records by values, ascending or descending, equal values in the
// order they came.
void sortRecords(std::vector<std::uint32_t>& records, const BoxValues& values, bool descending);

}  // namespace tbl
