// Holding tables to their rules: the findings of every rule over the tables
// of a folder, the records that refer to a key, and the checks of one
// record the editor shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "box_values.h"
#include "layout.h"
#include "rules.h"
#include "table_image.h"
#include "value_index.h"

namespace tbl::rules {

// The tables at hand, by layout; a table whose file is missing is absent.
using Tables = std::map<const TableLayout*, TableView>;

// An integer box's value, a text box's bytes up to the first zero byte.
std::int64_t integerValue(const FieldRow& row, std::span<const std::uint8_t> record);
std::string_view textValue(const FieldRow& row, std::span<const std::uint8_t> record);
// The value as its box shows it (UTF-8).
std::string shownValue(const FieldRow& row, std::span<const std::uint8_t> record);

// The values one integer box holds over a table, for membership: a bitmap
// when they lie close together, else a hash set sized once.
class ValueSet {
 public:
  ValueSet(const FieldRow& row, const TableView& table);
  bool contains(std::int64_t v) const;
  // Readies the lookup of v (see HashSlots::prefetch).
  void prefetch(std::int64_t v) const;

 private:
  std::int64_t low_ = 0;
  std::int64_t high_ = -1;  // empty: nothing in low_..high_
  std::vector<std::uint64_t> bits_;
  std::optional<HashSlots<std::uint32_t, NoPayload>> narrow_;  // every value fits 32 bits
  std::optional<HashSlots<std::uint64_t, NoPayload>> wide_;
};

enum class Code { MissingRef, OutOfRange, NotInSet, Duplicate, Empty, MissingTable };
std::string_view codeName(Code code);  // "missing-ref", ...

struct RuleFinding {
  Code code = Code::MissingRef;
  const Rule* rule = nullptr;
  const TableLayout* table = nullptr;  // where it was found (the missing table)
  std::optional<std::size_t> record;   // none for missing-table
  std::int32_t key = 0;
  const FieldRow* row = nullptr;
  std::string value;                 // as the box shows it
  std::optional<std::size_t> first;  // duplicate: the first record holding the value
  std::int32_t firstKey = 0;
};

using RuleSink = std::function<void(const RuleFinding&)>;

// Every finding of every rule, rule by rule in the file's order, each rule's
// by record, each handed to found as it is found. A table a rule names that
// is missing is one missing-table finding, at the first rule that names it;
// that rule's other checks wait.
void checkRules(const Rules& rules, const Tables& tables, const RuleSink& found);
// The same, gathered.
std::vector<RuleFinding> checkRules(const Rules& rules, const Tables& tables);

// What one record is held against besides itself: the values of its own
// table's boxes, and the values ref rules from its boxes point at in other
// tables. A rule whose values are not at hand is not checked.
struct Neighbours {
  std::optional<std::size_t> index;  // the record's place in its table
  // The values a box of the record's table holds over every record; null
  // when not at hand.
  std::function<const BoxValues*(const FieldRow&)> values;
  // The key of a record of the record's table.
  std::function<std::int32_t(std::size_t)> key;
  // By ref rule to another table: the values its `to` box holds there.
  const std::map<const Rule*, ValueSet>* targets = nullptr;

  const BoxValues* valuesOf(const FieldRow& row) const { return values ? values(row) : nullptr; }
};

// The checks of table's rules for one record: range, set and required by
// the record alone; with neighbours, ref and unique too (a duplicate names
// the first other record holding the value).
std::vector<RuleFinding> checkRecord(const Rules& rules, const TableLayout& table,
                                     std::span<const std::uint8_t> record,
                                     const Neighbours* neighbours = nullptr);

// The ref rules whose target is table's key box.
std::vector<const Rule*> rulesTo(const Rules& rules, const TableLayout& table);

// A record that refers to a key.
struct Reference {
  const Rule* rule = nullptr;
  const TableLayout* table = nullptr;
  std::size_t record = 0;
  std::int32_t key = 0;  // the referring record's own key
  const FieldRow* row = nullptr;
};

// Every record of tables whose box refers to key of table by a ref rule to
// table's key box that does not count key as "no reference"; by rule, then
// by record. A box named by two such rules is listed once.
std::vector<Reference> findReferences(const Rules& rules, const TableLayout& table,
                                      std::int32_t key, const Tables& tables);

}  // namespace tbl::rules
