// Which record a reference names: the list text (what the record list's
// second column shows) of the first record of a table whose box holds a
// value. A ref cell or box shows it beside the number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout.h"
#include "rule_check.h"
#include "text_pool.h"

namespace tbl::rules {

class RecordNames {
 public:
  // The names of table's records by the values of its box to (an integer
  // box), read once.
  RecordNames(const FieldRow& to, const TableView& table);

  // The list text (UTF-8) of the first record whose box holds value; none
  // when no record holds it.
  std::optional<std::string> nameOf(std::int64_t value) const;

 private:
  const TableLayout* layout_;
  std::vector<std::pair<std::int64_t, std::uint32_t>> byValue_;  // value, place in names_
  TextPool names_;  // list field bytes, or the number's digits
};

}  // namespace tbl::rules
