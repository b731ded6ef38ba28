/*
 * Checks records against rules in two settings: whole tables, where RuleChecker goes through the
 * rule list and hands each finding to a callback, and a single record, where checkRecord relies on
 * values its caller has at hand. Both use RuleChecker::breaks for rules that a record settles by
 * itself. Over whole tables a ref rule first gathers the target box's values in a ValueSet and
 * then looks up each referring record, while a unique rule looks for repeats by hashing, by place
 * or, for text, by sorting. Findings point into the rules and layouts, which must outlive them.
 */
#include "rule_check.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "field_codec.h"
#include "record_codec.h"
#include "table_format.h"

namespace tbl::rules {
namespace {

std::span<const std::uint8_t> field(const FieldRow& row, std::span<const std::uint8_t> record) {
  return record.subspan(static_cast<std::size_t>(row.offset), static_cast<std::size_t>(row.width));
}

// Marks a record that repeats no earlier one in textDuplicates.
constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;

// Keeps references to its arguments, so they must live until run returns.
class RuleChecker {
 public:
  RuleChecker(const Rules& rules, const Tables& tables, const RuleSink& found)
      : rules_(rules), tables_(tables), found_(found) {}

  void run() {
    for (const Rule& rule : rules_.list) {
      const TableView* from = present(rule, rule.box.table);
      // Other kinds reuse from, so one null test serves all. Both lookups come before that test,
      // so a ref rule with two missing tables reports both.
      const TableView* to = rule.kind == Kind::Ref ? present(rule, rule.to.table) : from;
      if (!from || !to) continue;
      switch (rule.kind) {
        case Kind::Ref:
          checkRef(rule, *from, *to);
          break;
        case Kind::Range:
        case Kind::Set:
        case Kind::Required:
          for (std::size_t i = 0, n = from->count(); i < n; ++i) checkOne(rule, *from, i);
          break;
        case Kind::Unique:
          checkUnique(rule, *from);
          break;
      }
    }
  }

  // The table's bytes; a missing table is reported at the first rule naming it.
  const TableView* present(const Rule& rule, const TableLayout* table) {
    const auto it = tables_.find(table);
    if (it != tables_.end()) return &it->second;
    // insert says whether the table is new to the set; later rules naming it are skipped without
    // another finding.
    if (reportedMissing_.insert(table).second) {
      RuleFinding f;
      f.code = Code::MissingTable;
      f.rule = &rule;
      f.table = table;
      found_(f);
    }
    return nullptr;
  }

  // first: for a duplicate, the first record holding the value.
  void add(Code code, const Rule& rule, const TableView& table, std::size_t i,
           std::optional<std::size_t> first = std::nullopt) {
    RuleFinding f;
    f.code = code;
    f.rule = &rule;
    f.table = table.layout;
    f.record = i;
    f.key = table.key(i);
    f.row = rule.box.row;
    f.value = shownValue(*rule.box.row, table.record(i));
    if (first) {
      f.first = first;
      f.firstKey = table.key(*first);
    }
    found_(f);
  }

  void checkOne(const Rule& rule, const TableView& table, std::size_t i) {
    if (auto code = breaks(rule, table.record(i))) add(*code, rule, table, i);
  }

  // Needs nothing but the record, and is static so that checkRecord can call it without a checker.
  // Ref and unique rules depend on other records and yield no code here.
  static std::optional<Code> breaks(const Rule& rule, std::span<const std::uint8_t> record) {
    const FieldRow& row = *rule.box.row;
    switch (rule.kind) {
      case Kind::Range: {
        const std::int64_t v = integerValue(row, record);
        // Both bounds are inclusive and either may be absent: with min 1 and max 5, 1 and 5 pass
        // while 0 and 6 break the rule; with min alone, no value is too large.
        if ((rule.min && v < *rule.min) || (rule.max && v > *rule.max)) return Code::OutOfRange;
        return std::nullopt;
      }
      case Kind::Set:
        if (!rule.allows(integerValue(row, record))) return Code::NotInSet;
        return std::nullopt;
      case Kind::Required:
        if (isInteger(row.kind) ? integerValue(row, record) == 0 : textValue(row, record).empty()) {
          return Code::Empty;
        }
        return std::nullopt;
      case Kind::Ref:
      case Kind::Unique:
        break;
    }
    return std::nullopt;
  }

  void checkRef(const Rule& rule, const TableView& from, const TableView& to) {
    // Built once for the rule, so each referring record costs a lookup and not a scan of the
    // target table.
    const ValueSet targets(*rule.to.row, to);
    for (std::size_t i = 0, n = from.count(); i < n; ++i) {
      if (i + kPrefetchAhead < n) {
        targets.prefetch(integerValue(*rule.box.row, from.record(i + kPrefetchAhead)));
      }
      const std::int64_t v = integerValue(*rule.box.row, from.record(i));
      if (targets.contains(v) || rule.isNone(v)) continue;
      add(Code::MissingRef, rule, from, i);
    }
  }

  // Text values: sorted, stable so that within one value the records stay
  // in file order; each record's first holder of its value, reported in
  // record order.
  void textDuplicates(const Rule& rule, const TableView& table) {
    const FieldRow& row = *rule.box.row;
    const std::size_t n = table.count();
    std::vector<std::pair<std::string_view, std::uint32_t>> values(n);
    for (std::size_t i = 0; i < n; ++i) {
      values[i] = {textValue(row, table.record(i)), static_cast<std::uint32_t>(i)};
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Indexed by record, not by sorted position, which lets the last loop report in record order.
    std::vector<std::uint32_t> first(n, kNoRecord);
    // holder is the sorted position where the current run of equal texts begins. For records A, B,
    // A, A the sorted records are 0, 2, 3, 1: records 2 and 3 get first holder 0, then B starts a
    // new run at k = 3. Records 0 and 1 stay unmarked.
    for (std::size_t k = 1, holder = 0; k < n; ++k) {
      if (values[k].first != values[k - 1].first) {
        holder = k;
        continue;
      }
      first[values[k].second] = values[holder].second;
    }
    values = {};
    for (std::size_t i = 0; i < n; ++i) {
      if (first[i] != kNoRecord) add(Code::Duplicate, rule, table, i, first[i]);
    }
  }

  void checkUnique(const Rule& rule, const TableView& table) {
    if (!rule.box.isInteger()) {
      textDuplicates(rule, table);
      return;
    }
    const FieldRow& row = *rule.box.row;
    eachRepeat(
        table.count(), [&](std::size_t i) { return integerValue(row, table.record(i)); },
        [&](std::size_t i, std::size_t first) { add(Code::Duplicate, rule, table, i, first); });
  }

 private:
  const Rules& rules_;
  const Tables& tables_;
  const RuleSink& found_;
  // Lives as long as the checker, so a missing table is reported once over all the rules.
  std::set<const TableLayout*> reportedMissing_;
};

// Whether a record's box breaks a ref rule, by the values at hand: its own
// table's kept values for a rule within the table, else the other table's.
std::optional<Code> refBroken(const Rule& rule, std::span<const std::uint8_t> record,
                              const Neighbours& neighbours) {
  // A value that means "no reference" passes before any lookup. After that, values that are not at
  // hand leave the rule unchecked and do not count as a break.
  const std::int64_t v = integerValue(*rule.box.row, record);
  if (rule.isNone(v)) return std::nullopt;
  if (rule.to.table == rule.box.table) {
    const BoxValues* values = neighbours.valuesOf(*rule.to.row);
    if (!values || values->holds(v)) return std::nullopt;
    return Code::MissingRef;
  }
  if (!neighbours.targets) return std::nullopt;
  // The map is keyed by the rule's address, so it must be built from the same Rule objects that
  // are being checked; an equal copy would not be found.
  const auto it = neighbours.targets->find(&rule);
  if (it == neighbours.targets->end() || it->second.contains(v)) return std::nullopt;
  return Code::MissingRef;
}

}  // namespace

// Finds the lowest and highest value first, since that range decides the storage, then fills it in
// a second pass. An empty table leaves the range at 0..-1, which no value falls in.
ValueSet::ValueSet(const FieldRow& row, const TableView& table) {
  const std::size_t n = table.count();
  if (n == 0) return;
  std::int64_t low = integerValue(row, table.record(0)), high = low;
  for (std::size_t i = 1; i < n; ++i) {
    const std::int64_t v = integerValue(row, table.record(i));
    low = std::min(low, v);
    high = std::max(high, v);
  }
  low_ = low;
  high_ = high;
  // One bit for each value from low to high. With 100 records between 1000 and 1999 the span is
  // 999, so 16 words are enough; 1130 lies 130 above low and sets bit 2 of word 2.
  if (denseEnough(low, high, n)) {
    bits_.assign(static_cast<std::size_t>(high - low) / 64 + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const auto at = static_cast<std::uint64_t>(integerValue(row, table.record(i)) - low_);
      bits_[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    return;
  }
  // The cast to 32 bits must keep different values apart. A range holding both -1 and 4294967295
  // would merge them, so it goes to the 64-bit set.
  if (fits32(low, high)) {
    narrow_.emplace(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kPrefetchAhead < n) {
        narrow_->prefetch(
            static_cast<std::uint32_t>(integerValue(row, table.record(i + kPrefetchAhead))));
      }
      narrow_->insert(static_cast<std::uint32_t>(integerValue(row, table.record(i))), {});
    }
    return;
  }
  wide_.emplace(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) {
      wide_->prefetch(
          static_cast<std::uint64_t>(integerValue(row, table.record(i + kPrefetchAhead))));
    }
    wide_->insert(static_cast<std::uint64_t>(integerValue(row, table.record(i))), {});
  }
}

void ValueSet::prefetch(std::int64_t v) const {
  // Keeps the bitmap index within bits_; contains rejects such values without reading any slot.
  if (v < low_ || v > high_) return;
  if (!bits_.empty()) {
    __builtin_prefetch(
        &bits_[(static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(low_)) / 64]);
  } else if (narrow_) {
    narrow_->prefetch(static_cast<std::uint32_t>(v));
  } else if (wide_) {
    wide_->prefetch(static_cast<std::uint64_t>(v));
  }
}

bool ValueSet::contains(std::int64_t v) const {
  // Outside the values' range nothing is held (and a narrow set's cast
  // would be lost).
  if (v < low_ || v > high_) return false;
  if (!bits_.empty()) {
    const auto at = static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(low_);
    return (bits_[at / 64] >> (at % 64) & 1) != 0;
  }
  if (narrow_) return narrow_->contains(static_cast<std::uint32_t>(v));
  // For a set built from an empty table the range test has already returned.
  return wide_ && wide_->contains(static_cast<std::uint64_t>(v));
}

// Reads directly at the row's offset, so the record must hold the whole field.
std::int64_t integerValue(const FieldRow& row, std::span<const std::uint8_t> record) {
  return loadInteger(row.kind, record.data() + row.offset);
}

std::string_view textValue(const FieldRow& row, std::span<const std::uint8_t> record) {
  return textBytes(field(row, record));
}

std::string shownValue(const FieldRow& row, std::span<const std::uint8_t> record) {
  return fieldText(row, record);
}

std::string_view codeName(Code code) {
  switch (code) {
    case Code::MissingRef:
      return "missing-ref";
    case Code::OutOfRange:
      return "out-of-range";
    case Code::NotInSet:
      return "not-in-set";
    case Code::Duplicate:
      return "duplicate";
    case Code::Empty:
      return "empty";
    case Code::MissingTable:
      return "missing-table";
  }
  return "";
}

void checkRules(const Rules& rules, const Tables& tables, const RuleSink& found) {
  RuleChecker(rules, tables, found).run();
}

std::vector<RuleFinding> checkRules(const Rules& rules, const Tables& tables) {
  std::vector<RuleFinding> all;
  checkRules(rules, tables, [&](const RuleFinding& f) { all.push_back(f); });
  return all;
}

// Goes through the rules in file order and adds at most one finding for each. Without neighbours,
// ref and unique rules produce nothing.
std::vector<RuleFinding> checkRecord(const Rules& rules, const TableLayout& table,
                                     std::span<const std::uint8_t> record,
                                     const Neighbours* neighbours) {
  std::vector<RuleFinding> found;
  for (const Rule& rule : rules.list) {
    // Layouts are compared by address, so table must be the very object the rules refer to.
    if (rule.box.table != &table) continue;
    std::optional<Code> code = RuleChecker::breaks(rule, record);
    std::optional<std::size_t> other;
    if (neighbours && rule.kind == Kind::Ref) {
      code = refBroken(rule, record, *neighbours);
    } else if (neighbours && rule.kind == Kind::Unique) {
      // When the box's values are not at hand, code stays empty and the rule is passed over.
      if (const BoxValues* values = neighbours->valuesOf(*rule.box.row)) {
        other = values->findOther(record, neighbours->index);
        if (other) code = Code::Duplicate;
      }
    }
    if (!code) continue;
    RuleFinding f;
    f.code = *code;
    f.rule = &rule;
    f.table = &table;
    f.record = neighbours ? neighbours->index : std::nullopt;
    // The key is the int32 at the record's start, so the record needs at least four bytes.
    f.key = loadInt32(record.data());
    f.row = rule.box.row;
    f.value = shownValue(*rule.box.row, record);
    if (other) {
      f.first = other;
      // Without a key function the finding still names the first record, and firstKey stays 0.
      if (neighbours->key) f.firstKey = neighbours->key(*other);
    }
    found.push_back(std::move(f));
  }
  return found;
}

std::vector<const Rule*> rulesTo(const Rules& rules, const TableLayout& table) {
  std::vector<const Rule*> list;
  for (const Rule& rule : rules.list) {
    // A ref rule to another box of the same table is left out, as a key says nothing about that
    // box's values. The pointers returned lead into rules.list and hold only while it is
    // unchanged.
    if (rule.kind == Kind::Ref && rule.to.table == &table && rule.to.row == keyRow(table)) {
      list.push_back(&rule);
    }
  }
  return list;
}

std::vector<Reference> findReferences(const Rules& rules, const TableLayout& table,
                                      std::int32_t key, const Tables& tables) {
  std::vector<Reference> found;
  // Orders boxes by the addresses of their table and row. This order serves only to spot repeats;
  // the results follow the rules' order.
  std::set<BoxRef, bool (*)(const BoxRef&, const BoxRef&)> seen(
      [](const BoxRef& a, const BoxRef& b) {
        return std::pair(a.table, a.row) < std::pair(b.table, b.row);
      });
  for (const Rule* rule : rulesTo(rules, table)) {
    // isNone is tested before the insert, so a rule that ignores the key does not mark its box as
    // seen. For key 0, if one rule counts 0 as "no reference" and a later one on the same box does
    // not, the later rule still lists the records.
    if (rule->isNone(key) || !seen.insert(rule->box).second) continue;
    const auto it = tables.find(rule->box.table);
    if (it == tables.end()) continue;
    const TableView& from = it->second;
    for (std::size_t i = 0; i < from.count(); ++i) {
      if (integerValue(*rule->box.row, from.record(i)) != key) continue;
      found.push_back({rule, from.layout, i, from.key(i), rule->box.row});
    }
  }
  return found;
}

}  // namespace tbl::rules
