/*
 * Turns a table into a value-to-name lookup, so that a number in a ref box can be shown with the
 * name of the record it stands for. The constructor sorts the records by value, keeps one record
 * for each value and pools its list text; nameOf then finds a value by binary search without going
 * back to the table. The layout is still read at each query, so it must outlive the object.
 */
#include "record_names.h"

#include <algorithm>

#include "cp936.h"
#include "field_kind.h"
#include "record_codec.h"

namespace tbl::rules {

RecordNames::RecordNames(const FieldRow& to, const TableView& table) : layout_(table.layout) {
  const std::size_t n = table.count();
  std::vector<std::pair<std::int64_t, std::uint32_t>> all;
  all.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    all.emplace_back(integerValue(to, table.record(i)), static_cast<std::uint32_t>(i));
  // The first record of each value names it.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique keeps the first of each run, and the stable sort left runs in record order: (7,0),
  // (3,1), (7,2) becomes (3,1), (7,0).
  all.erase(std::unique(all.begin(), all.end(),
                        [](const auto& a, const auto& b) { return a.first == b.first; }),
            all.end());
  const FieldRow& listed = layout_->listField();
  names_.reserve(all.size());
  byValue_.reserve(all.size());
  for (const auto& [value, record] : all) {
    const std::span<const std::uint8_t> bytes = table.record(record);
    // The size before the push is the place the next text gets.
    byValue_.emplace_back(value, static_cast<std::uint32_t>(names_.size()));
    if (isInteger(listed.kind))
      names_.push_back(fieldText(listed, bytes));
    else
      names_.push_back(textValue(listed, bytes));  // code page 936, decoded when asked
  }
}

std::optional<std::string> RecordNames::nameOf(std::int64_t value) const {
  const auto it =
      std::lower_bound(byValue_.begin(), byValue_.end(), value,
                       [](const auto& entry, std::int64_t v) { return entry.first < v; });
  // lower_bound stops at the first value not below the one asked for, so an absent value lands on
  // a larger entry or the end.
  if (it == byValue_.end() || it->first != value) return std::nullopt;
  const std::string_view stored = names_[it->second];
  if (isInteger(layout_->listField().kind)) return std::string(stored);
  return cp936::decode(stored);
}

}  // namespace tbl::rules
