/*
 * Turns the TOML text of a rules file into a list of Rule values, or into one RulesError that says
 * what is wrong and where. loadRules takes in the folder's layouts, reads the text and passes it
 * to parseRules, which has parseDocument and parseRule build the rules. These parsers throw a
 * Fault at the first problem; parseRules catches it and adds the path, so its callers get an empty
 * optional and a filled error. Box names are looked up in the catalogue while parsing, so the
 * layouts must be in place before, and the rules keep pointers to what was found.
 */
#include <toml++/toml.h>

#include <algorithm>
#include <utility>

#include "catalogue.h"
#include "input_file.h"
#include "rules.h"
#include "table_file.h"
#include "toml_guard.h"

namespace tbl::rules {
namespace {

// A fault in the rules, at a place in the file: the error without its
// path and place.
struct Fault {
  toml::source_position at;
  RulesError error;
};

// The fault's words, and what it names, set by fill.
template <class Fill>
Fault fault(const toml::source_position& at, RulesProblem problem, std::string reason, Fill fill) {
  Fault f{at, {}};
  f.error.problem = problem;
  f.error.reason = std::move(reason);
  // Runs before the throw, so the lambdas passed in may capture the parser's locals by reference.
  fill(f.error);
  return f;
}

Fault fault(const toml::source_position& at, RulesProblem problem, std::string reason) {
  return fault(at, problem, std::move(reason), [](RulesError&) {});
}

struct KindInfo {
  std::string_view name;
  Kind kind;
  std::vector<std::string_view> keys;  // besides severity
};

// Built once, on the first call, and kept for the rest of the run, so parseDocument can hold
// iterators and views into it.
const std::vector<KindInfo>& kinds() {
  // A key listed here also needs a branch in parseRule: without one it would pass the unknown-key
  // check and then be dropped without a word.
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

// Splits the text at its first dot and looks both halves up: "ObjectBase.Edit1" becomes the table
// ObjectBase.tbl and its box Edit1. The two pointers returned are borrowed from the catalogue.
BoxRef parseBox(const toml::node& node, std::string_view key) {
  const auto* text = node.as_string();
  if (!text) {
    throw fault(node.source().begin, RulesProblem::BoxNotText,
                std::string(key) + " must be a text TABLE.BOX",
                [&](RulesError& e) { e.key = key; });
  }
  const std::string& name = text->get();
  const auto dot = name.find('.');
  // Both halves must have text: ".Edit1" has its dot at 0, and "ObjectBase." has it at 10 with a
  // size of 11. A second dot is not refused here; it stays in the box name.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) {
    throw fault(node.source().begin, RulesProblem::BoxNotNamed,
                std::string(key) + " must name a table and a box, as \"ObjectBase.Edit1\", not \"" +
                    name + "\"",
                [&](RulesError& e) {
                  e.key = key;
                  e.name = name;
                });
  }
  const std::string tableName = name.substr(0, dot);
  const std::string boxName = name.substr(dot + 1);
  const TableLayout* table = findTable(tableName + ".tbl");
  if (!table) {
    throw fault(node.source().begin, RulesProblem::NoTable, "no table \"" + tableName + "\"",
                [&](RulesError& e) { e.name = tableName; });
  }
  const FieldRow* row = table->boxRow(boxName);
  if (!row) {
    throw fault(node.source().begin, RulesProblem::NoBox,
                "no box \"" + boxName + "\" in " + std::string(table->fileName),
                [&](RulesError& e) {
                  e.name = boxName;
                  e.table = table->fileName;
                });
  }
  return {table, row};
}

// No conversion is made: 1.0 and "1" are other TOML types, for which as_integer gives null.
std::int64_t parseInteger(const toml::node& node, std::string_view key) {
  const auto* value = node.as_integer();
  if (!value) {
    throw fault(node.source().begin, RulesProblem::NotInteger,
                std::string(key) + " must be an integer", [&](RulesError& e) { e.key = key; });
  }
  return value->get();
}

// Returns the list sorted and without repeats, so [3, 1, 3] becomes [1, 3]; isNone and allows
// search it by halves and need that order. An empty list is accepted. An item that is no integer
// is reported at its own place, under the list's key.
std::vector<std::int64_t> parseIntegers(const toml::node& node, std::string_view key) {
  const auto* array = node.as_array();
  if (!array) {
    throw fault(node.source().begin, RulesProblem::NotIntegers,
                std::string(key) + " must be a list of integers",
                [&](RulesError& e) { e.key = key; });
  }
  std::vector<std::int64_t> values;
  for (const toml::node& item : *array) values.push_back(parseInteger(item, key));
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// The node only lends its position to the error; the box itself was already resolved by parseBox.
void requireInteger(const BoxRef& box, const toml::node& node, std::string_view what) {
  if (box.isInteger()) return;
  throw fault(node.source().begin, RulesProblem::TextBox,
              std::string(what) + " takes integer boxes; " + std::string(box.row->box) + " of " +
                  std::string(box.table->fileName) + " holds text",
              [&](RulesError& e) {
                e.rule = what;
                e.name = box.row->box;
                e.table = box.table->fileName;
              });
}

// Reads the keys one by one, then checks what takes more than one key to judge. toml++ hands out a
// table's keys sorted by name, not as written (max comes before min), so such checks must wait
// until the loop is done.
Rule parseRule(const KindInfo& info, const toml::table& table) {
  Rule rule;
  rule.kind = info.kind;
  // Besides being shown to the user, this line is what parseDocument sorts by to get back the
  // order of the file.
  rule.line = static_cast<int>(table.source().begin.line);
  // Unless told otherwise, a ref of 0 points at nothing. A none key replaces this list rather than
  // adding to it, so none = [] makes 0 a reference like any other.
  if (info.kind == Kind::Ref) rule.none = {0};
  bool hasBox = false, hasTo = false;
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    // As keys foreign to the kind stop here, such as min in a [[set]], the branches below need not
    // look at the kind again.
    if (std::find(info.keys.begin(), info.keys.end(), k) == info.keys.end() && k != "severity") {
      throw fault(key.source().begin, RulesProblem::UnknownKey,
                  "unknown key \"" + std::string(k) + "\" in [[" + std::string(info.name) +
                      "]]; its keys: " + knownNames(info.keys) + ", severity",
                  [&](RulesError& e) {
                    e.rule = info.name;
                    e.key = k;
                    e.known = knownNames(info.keys) + ", severity";
                  });
    }
    if (k == "severity") {
      const auto* text = node.as_string();
      if (text && text->get() == "error") {
        rule.severity = Severity::Error;
      } else if (text && text->get() == "warning") {
        rule.severity = Severity::Warning;
      } else {
        throw fault(node.source().begin, RulesProblem::BadSeverity,
                    "severity must be \"error\" or \"warning\"");
      }
    } else if (k == "from" || k == "box") {
      // No kind takes both from and box, so the two can share this field without one overwriting
      // the other.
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
  if (!hasBox) {
    throw fault(table.source().begin, RulesProblem::MissingKey,
                "[[" + std::string(info.name) + "]] needs " + std::string(boxKey),
                [&](RulesError& e) {
                  e.rule = info.name;
                  e.key = boxKey;
                });
  }
  if (info.kind == Kind::Ref && !hasTo) {
    throw fault(table.source().begin, RulesProblem::MissingKey, "[[ref]] needs to",
                [](RulesError& e) {
                  e.rule = "ref";
                  e.key = "to";
                });
  }
  // The missing-key checks come first so that from, to and box, where fetched again below for
  // their positions, are known to be there.
  switch (info.kind) {
    case Kind::Ref:
      requireInteger(rule.box, *table.get("from"), "ref");
      requireInteger(rule.to, *table.get("to"), "ref");
      break;
    case Kind::Range:
      requireInteger(rule.box, *table.get("box"), "range");
      // Either bound may be left out, and then there is nothing to compare. Equal bounds pass: min
      // = 5 with max = 5 leaves one value.
      if (rule.min && rule.max && *rule.min > *rule.max) {
        throw fault(
            table.get("min")->source().begin, RulesProblem::MinAboveMax,
            "min " + std::to_string(*rule.min) + " is above max " + std::to_string(*rule.max),
            [&](RulesError& e) {
              e.min = *rule.min;
              e.max = *rule.max;
            });
      }
      break;
    case Kind::Set:
      requireInteger(rule.box, *table.get("box"), "set");
      // Asks for the key, not for a filled list: values = [] passes, and allows then refuses every
      // value.
      if (!table.get("values")) {
        throw fault(table.source().begin, RulesProblem::MissingKey, "[[set]] needs values",
                    [](RulesError& e) {
                      e.rule = "set";
                      e.key = "values";
                    });
      }
      break;
    // These two take text boxes as well as integer ones, so the box's type is not checked.
    case Kind::Unique:
    case Kind::Required:
      break;
  }
  return rule;
}

// Reads the rules grouped by kind, as TOML gathers all [[ref]] tables into one array, and puts
// them back in file order at the end.
std::vector<Rule> parseDocument(const toml::table& document) {
  std::vector<Rule> list;
  std::vector<std::string_view> names;
  for (const KindInfo& info : kinds()) names.push_back(info.name);
  for (auto&& [key, node] : document) {
    const std::string_view name = key.str();
    const auto info = std::find_if(kinds().begin(), kinds().end(),
                                   [name](const KindInfo& i) { return i.name == name; });
    if (info == kinds().end()) {
      throw fault(
          key.source().begin, RulesProblem::UnknownRule,
          "unknown rule \"" + std::string(key.str()) + "\"; the rules: " + knownNames(names),
          [&](RulesError& e) {
            e.name = name;
            e.known = knownNames(names);
          });
    }
    const auto* array = node.as_array();
    // A single [ref] is a table and not an array, so it is refused here. Past this point as_table
    // cannot give null for an item.
    if (!array || !array->is_array_of_tables()) {
      throw fault(
          node.source().begin, RulesProblem::NotRuleTables,
          "write each " + std::string(info->name) + " rule as [[" + std::string(info->name) + "]]",
          [&](RulesError& e) { e.rule = info->name; });
    }
    for (const toml::node& item : *array) list.push_back(parseRule(*info, *item.as_table()));
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const Rule& a, const Rule& b) { return a.line < b.line; });
  return list;
}

// An error worded elsewhere (the TOML parser, the file system, a layout
// file): its words are its detail too.
RulesError wordedError(std::string path, int line, int column, RulesProblem problem,
                       std::string reason) {
  RulesError error;
  error.path = std::move(path);
  error.line = line;
  error.column = column;
  error.problem = problem;
  // Must come before the next statement, which moves reason away.
  error.detail = reason;
  error.reason = std::move(reason);
  return error;
}

}  // namespace

// Relies on none being sorted, which holds for the default {0} and for what parseIntegers returns.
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
  if (line <= 0) return path + ": " + reason;  // the file as a whole
  return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

// Here path is for the errors, while name is kept in the Rules for where to print. The error is
// reset on entry, so after a success it holds nothing but the path.
std::optional<Rules> parseRules(std::string_view text, const std::string& name,
                                const std::string& path, RulesError& error) {
  error = {};
  error.path = path;
  if (const std::optional<TomlHazard> hazard = tomlHazard(text)) {
    error = wordedError(path, hazard->line, hazard->column, RulesProblem::Syntax, hazard->reason);
    return std::nullopt;
  }
  try {
    // The document is gone when this block ends; the rules outlive it because they hold numbers
    // and catalogue pointers, nothing of the TOML tree.
    const toml::table document = toml::parse(tomlSafe(text), std::string_view(path));
    return Rules{name, parseDocument(document)};
  } catch (const toml::parse_error& e) {
    error = wordedError(path, static_cast<int>(e.source().begin.line),
                        static_cast<int>(e.source().begin.column), RulesProblem::Syntax,
                        std::string(e.description()));
  } catch (const Fault& f) {
    // This overwrites the whole error, with it the path set on entry, so path and place are filled
    // in afterwards.
    error = f.error;
    error.path = path;
    error.line = static_cast<int>(f.at.line);
    error.column = static_cast<int>(f.at.column);
  }
  return std::nullopt;
}

std::optional<Rules> loadRules(const std::string& path, const std::string& name,
                               RulesError& error) {
  // The rules name the folder's tables: its own layouts first.
  if (const std::vector<LayoutFault> faults = useFolderLayouts(folderOfFile(path));
      !faults.empty()) {
    // Only the first faulty layout is reported, and under its own file name, not that of the rules
    // file, which has not been opened yet.
    const LayoutFault& first = faults.front();
    error =
        wordedError(first.file, first.line, first.column, RulesProblem::LayoutFile, first.reason);
    return std::nullopt;
  }
  // A rules file is a few pages; anything near this is not one.
  constexpr std::uint64_t kMaxRulesFile = std::uint64_t{16} << 20;
  std::string text, reason;
  if (!readInputFile(path, kMaxRulesFile, text, reason)) {
    error = wordedError(path, 0, 0, RulesProblem::Unreadable, std::move(reason));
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
