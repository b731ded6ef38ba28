/*
 * Turns TOML text into a list of rules whose boxes are already resolved to table layouts. Control
 * runs from loadRules through parseRules and parseDocument to parseRule, which reads a single
 * rule. The helpers throw a Fault at the first thing wrong; parseRules catches it and fills
 * RulesError, so a caller gets the whole list or nothing. The lookups in Rule rely on the sorted
 * value lists built while parsing.
 */
#include <toml++/toml.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "catalogue.h"
#include "rules.h"
#include "table_file.h"

namespace tbl::rules {
namespace {

// A fault in the rules, at a place in the file.
struct Fault {
  // Both members own their values, because a fault outlives the parsed document, which is
  // destroyed as the throw leaves the try block in parseRules.
  toml::source_position at;
  std::string reason;
};

struct KindInfo {
  std::string_view name;
  Kind kind;
  std::vector<std::string_view> keys;  // besides severity
};

// Drives both which keys are accepted and which names the messages list. A new key also needs a
// branch in parseRule, or it would be accepted and then ignored; a new kind needs a case in the
// switch there.
const std::vector<KindInfo>& kinds() {
  static const std::vector<KindInfo> list = {
      {"ref", Kind::Ref, {"from", "to", "none"}}, {"range", Kind::Range, {"box", "min", "max"}},
      {"set", Kind::Set, {"box", "values"}},      {"unique", Kind::Unique, {"box"}},
      {"required", Kind::Required, {"box"}},
  };
  return list;
}

std::string knownNames(const std::vector<std::string_view>& names) {
  std::string text;
  for (std::string_view n : names) {
    if (!text.empty()) text += ", ";
    text += n;
  }
  return text;
}

// Splits at the first dot, so "CountryMaterial.Edit2" looks up CountryMaterial.tbl and then its
// row Edit2. The result points at what the layout lookups return and not into the document, which
// is gone by the time the rules are used.
BoxRef parseBox(const toml::node& node, std::string_view key) {
  const auto* text = node.as_string();
  if (!text) throw Fault{node.source().begin, std::string(key) + " must be a text TABLE.BOX"};
  const std::string& name = text->get();
  const auto dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    throw Fault{node.source().begin,
                std::string(key) + " must name a table and a box, as \"ObjectBase.Edit1\", not \"" +
                    name + "\""};
  }
  const std::string tableName = name.substr(0, dot);
  const std::string boxName = name.substr(dot + 1);
  const TableLayout* table = findTable(tableName + ".tbl");
  if (!table) throw Fault{node.source().begin, "no table \"" + tableName + "\""};
  const FieldRow* row = table->boxRow(boxName);
  if (!row) {
    throw Fault{node.source().begin,
                "no box \"" + boxName + "\" in " + std::string(table->fileName)};
  }
  return {table, row};
}

std::int64_t parseInteger(const toml::node& node, std::string_view key) {
  const auto* value = node.as_integer();
  if (!value) throw Fault{node.source().begin, std::string(key) + " must be an integer"};
  return value->get();
}

std::vector<std::int64_t> parseIntegers(const toml::node& node, std::string_view key) {
  const auto* array = node.as_array();
  if (!array) throw Fault{node.source().begin, std::string(key) + " must be a list of integers"};
  std::vector<std::int64_t> values;
  for (const toml::node& item : *array) values.push_back(parseInteger(item, key));
  // Rule looks values up by binary search, which needs them ascending; [2, 1, 2] is kept as [1,
  // 2].
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Called for ref, range and set, which work on numbers. The node is passed only for its position,
// so the fault points at the box's value and not at the rule's header.
void requireInteger(const BoxRef& box, const toml::node& node, std::string_view what) {
  if (box.isInteger()) return;
  throw Fault{node.source().begin, std::string(what) + " takes integer boxes; " +
                                       std::string(box.row->box) + " of " +
                                       std::string(box.table->fileName) + " holds text"};
}

Rule parseRule(const KindInfo& info, const toml::table& table) {
  Rule rule;
  rule.kind = info.kind;
  rule.line = static_cast<int>(table.source().begin.line);
  // Set before the keys are read, so a written none replaces the default whole: none = [7] no
  // longer exempts 0, and none = [] exempts no value.
  if (info.kind == Kind::Ref) rule.none = {0};
  bool hasBox = false, hasTo = false;
  // toml++ walks a table in key order, not as written, so checks that need two keys wait until
  // after the loop. Of several bad keys, the first by name is the one reported.
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (std::find(info.keys.begin(), info.keys.end(), k) == info.keys.end() && k != "severity") {
      throw Fault{key.source().begin, "unknown key \"" + std::string(k) + "\" in [[" +
                                          std::string(info.name) +
                                          "]]; its keys: " + knownNames(info.keys) + ", severity"};
    }
    if (k == "severity") {
      const auto* text = node.as_string();
      if (text && text->get() == "error") {
        rule.severity = Severity::Error;
      } else if (text && text->get() == "warning") {
        rule.severity = Severity::Warning;
      } else {
        throw Fault{node.source().begin, "severity must be \"error\" or \"warning\""};
      }
    } else if (k == "from" || k == "box") {
      rule.box = parseBox(node, k);
      hasBox = true;
    } else if (k == "to") {
      rule.to = parseBox(node, k);
      hasTo = true;
    } else if (k == "none") {
      rule.none = parseIntegers(node, k);
    } else if (k == "min") {
      rule.min = parseInteger(node, k);
    } else if (k == "max") {
      rule.max = parseInteger(node, k);
    } else if (k == "values") {
      rule.values = parseIntegers(node, k);
    }
  }
  const std::string_view boxKey = info.kind == Kind::Ref ? "from" : "box";
  // The missing keys must be caught before the switch, which dereferences table.get for them
  // without a null test.
  if (!hasBox) {
    throw Fault{table.source().begin,
                "[[" + std::string(info.name) + "]] needs " + std::string(boxKey)};
  }
  if (info.kind == Kind::Ref && !hasTo) throw Fault{table.source().begin, "[[ref]] needs to"};
  switch (info.kind) {
    case Kind::Ref:
      requireInteger(rule.box, *table.get("from"), "ref");
      requireInteger(rule.to, *table.get("to"), "ref");
      break;
    case Kind::Range:
      requireInteger(rule.box, *table.get("box"), "range");
      // Either bound may be left out, and equal bounds are accepted. A set rule.min means the min
      // node exists, so its position can be read.
      if (rule.min && rule.max && *rule.min > *rule.max) {
        throw Fault{
            table.get("min")->source().begin,
            "min " + std::to_string(*rule.min) + " is above max " + std::to_string(*rule.max)};
      }
      break;
    case Kind::Set:
      requireInteger(rule.box, *table.get("box"), "set");
      // Asks for the key and not for a non-empty list, so values = [] is accepted and then allows
      // nothing.
      if (!table.get("values")) throw Fault{table.source().begin, "[[set]] needs values"};
      break;
    case Kind::Unique:
    case Kind::Required:
      break;
  }
  return rule;
}

std::vector<Rule> parseDocument(const toml::table& document) {
  std::vector<Rule> list;
  std::vector<std::string_view> names;
  for (const KindInfo& info : kinds()) names.push_back(info.name);
  for (auto&& [key, node] : document) {
    const std::string_view name = key.str();
    const auto info = std::find_if(kinds().begin(), kinds().end(),
                                   [name](const KindInfo& i) { return i.name == name; });
    if (info == kinds().end()) {
      throw Fault{key.source().begin, "unknown rule \"" + std::string(key.str()) +
                                          "\"; the rules: " + knownNames(names)};
    }
    const auto* array = node.as_array();
    // A plain value such as ref = 1 and a single [ref] table both end here, since rules are read
    // as elements of an array.
    if (!array || !array->is_array_of_tables()) {
      throw Fault{node.source().begin, "write each " + std::string(info->name) + " rule as [[" +
                                           std::string(info->name) + "]]"};
    }
    for (const toml::node& item : *array) list.push_back(parseRule(*info, *item.as_table()));
  }
  // The walk above groups rules by kind, in key order. Sorting by line restores the written order,
  // and the stable sort keeps rules that share a line, as in an inline array, in their array
  // order.
  std::stable_sort(list.begin(), list.end(),
                   [](const Rule& a, const Rule& b) { return a.line < b.line; });
  return list;
}

}  // namespace

bool Rule::isNone(std::int64_t value) const {
  return std::binary_search(none.begin(), none.end(), value);
}

bool Rule::allows(std::int64_t value) const {
  return std::binary_search(values.begin(), values.end(), value);
}

std::string Rules::where(const Rule& rule) const {
  return name + ":" + std::to_string(rule.line);
}

std::string RulesError::describe() const {
  return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

std::optional<Rules> parseRules(std::string_view text, const std::string& name,
                                const std::string& path, RulesError& error) {
  error = {path, 0, 0, {}};
  try {
    const toml::table document = toml::parse(text, std::string_view(path));
    return Rules{name, parseDocument(document)};
  } catch (const toml::parse_error& e) {
    error.line = static_cast<int>(e.source().begin.line);
    error.column = static_cast<int>(e.source().begin.column);
    error.reason = std::string(e.description());
  } catch (const Fault& f) {
    error.line = static_cast<int>(f.at.line);
    error.column = static_cast<int>(f.at.column);
    error.reason = f.reason;
  }
  return std::nullopt;
}

std::optional<Rules> loadRules(const std::string& path, const std::string& name,
                               RulesError& error) {
  std::ifstream in(nativePath(path), std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // A failed open sets the fail bit without the end bit. An empty file gives empty text and so an
  // empty list of rules, not an error.
  if (!in && !in.eof()) {
    error = {path, 0, 0, "cannot be read"};
    return std::nullopt;
  }
  return parseRules(text, name, path, error);
}

const FieldRow* keyRow(const TableLayout& table) {
  return table.rowAt(0);
}

std::string_view tableFile(const TableLayout& table) {
  return table.fileName;
}

}  // namespace tbl::rules
