// Rules across tables: what the maintainers know the fields mean, written
// in a rules file beside the tables (tblrules.toml) and read as data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout.h"

namespace tbl::rules {

// The rules file's usual name, in the tables' folder.
inline constexpr std::string_view kRulesFileName = "tblrules.toml";

enum class Kind {
  Ref,       // every value of box is a value of to in some record
  Range,     // min <= value <= max
  Set,       // value is one of values
  Unique,    // no two records hold the same value
  Required,  // a text not empty, an integer not 0
};

enum class Severity { Error, Warning };

// A box of a table, as a rule names it ("ObjectBase.Edit5").
struct BoxRef {
  const TableLayout* table = nullptr;
  const FieldRow* row = nullptr;

  bool isInteger() const { return tbl::isInteger(row->kind); }
  bool operator==(const BoxRef&) const = default;
};

struct Rule {
  Kind kind = Kind::Ref;
  Severity severity = Severity::Error;
  int line = 0;                          // of the rule's header in the rules file
  BoxRef box;                            // `from` of a ref
  BoxRef to;                             // ref only
  std::vector<std::int64_t> none;        // ref: values that mean "no reference", sorted
  std::optional<std::int64_t> min, max;  // range
  std::vector<std::int64_t> values;      // set, sorted

  // True when a ref rule counts value as "no reference".
  bool isNone(std::int64_t value) const;
  // True when a set rule allows value.
  bool allows(std::int64_t value) const;
};

struct Rules {
  std::string name;  // how findings name the file: "tblrules.toml"
  std::vector<Rule> list;

  // "tblrules.toml:3"
  std::string where(const Rule& rule) const;
};

// What is wrong with a rules file, for a front to word in its language.
enum class RulesProblem {
  None,
  Unreadable,     // the file cannot be read
  Syntax,         // not TOML; detail holds toml++'s words
  UnknownRule,    // name: the heading; known: the rules
  NotRuleTables,  // rule: written other than as [[rule]]
  UnknownKey,     // rule, key; known: its keys
  BadSeverity,    // severity other than "error" or "warning"
  BoxNotText,     // key: not a text
  BoxNotNamed,    // key, name: not TABLE.BOX
  NoTable,        // name: the table
  NoBox,          // name: the box, table: its table's file
  NotInteger,     // key
  NotIntegers,    // key: not a list of integers
  TextBox,        // rule, name: the box, table: its file; the rule takes integer boxes
  MissingKey,     // rule, key
  MinAboveMax,    // min, max
  LayoutFile,     // a layout file of the folder is broken; path names it, detail holds its reason
};

// Why a rules file cannot be used, with the place of the fault.
struct RulesError {
  std::string path;
  int line = 0;
  int column = 0;
  std::string reason;  // in English, as tblcli says it
  RulesProblem problem = RulesProblem::None;
  std::string rule, key, name, table, known, detail;
  std::int64_t min = 0, max = 0;

  // "PATH:LINE:COLUMN: reason", or "PATH: reason" for the file as a whole
  std::string describe() const;
};

// Reads rules from text; name is what findings call the file and path what
// errors call it. Every table and box is checked against the catalogue.
std::optional<Rules> parseRules(std::string_view text, const std::string& name,
                                const std::string& path, RulesError& error);

// Reads the rules file at path (UTF-8).
std::optional<Rules> loadRules(const std::string& path, const std::string& name, RulesError& error);

// A table's key box: the int32 at offset 0.
const FieldRow* keyRow(const TableLayout& table);

// "ObjectBase.tbl"
std::string_view tableFile(const TableLayout& table);

}  // namespace tbl::rules
