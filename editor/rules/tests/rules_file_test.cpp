// Reading the rules file: what a maintainer may write, and every fault
// named with its line and column.
#include <gtest/gtest.h>

#include "rules.h"

namespace tbl::rules {
namespace {

// Passes parseRules two different names so the tests can tell them apart: where() gives the short
// "tblrules.toml", while describe() begins with "dir/tblrules.toml".
std::optional<Rules> parse(const std::string& text, RulesError& error) {
  return parseRules(text, "tblrules.toml", "dir/tblrules.toml", error);
}

// One text holds all five kinds, with ref twice, so each index into the list below also checks
// that the written order is kept.
TEST(RulesFile, ReadsEveryKindInTheFilesOrder) {
  RulesError error;
  const auto rules = parse(
      "[[unique]]\n"
      "box = \"haircolour.Edit2\"\n"
      "severity = \"warning\"\n"
      "\n"
      "[[ref]]\n"
      "from = \"CountryMaterial.Edit2\"\n"
      "to = \"HairColour.Edit1\"\n"
      "[[ref]]\n"
      "from = \"CountryMaterial.Edit3\"\n"
      "to = \"HairColour.Edit1\"\n"
      "none = [-1, 0, 7]\n"
      "[[range]]\n"
      "box = \"HairColour.Edit4\"\n"
      "min = 0\n"
      "[[set]]\n"
      "box = \"HairColour.Edit3\"\n"
      "values = [2, 1, 0]\n"
      "[[required]]\n"
      "box = \"HairColour.Edit2\"\n",
      error);
  // The asserts here and on the size stop the test at once, because the lines after them
  // dereference the result and index up to r[5].
  ASSERT_TRUE(rules) << error.describe();
  ASSERT_EQ(rules->list.size(), 6u);
  const auto& r = rules->list;
  EXPECT_EQ(r[0].kind, Kind::Unique);
  EXPECT_EQ(r[0].severity, Severity::Warning);
  EXPECT_EQ(r[0].box.table->fileName, "HairColour.tbl");  // case does not matter
  EXPECT_EQ(r[0].box.row->box, "Edit2");
  EXPECT_EQ(r[1].kind, Kind::Ref);
  EXPECT_EQ(r[1].line, 5);
  EXPECT_EQ(rules->where(r[1]), "tblrules.toml:5");
  EXPECT_EQ(r[1].none, std::vector<std::int64_t>{0});  // the default
  EXPECT_EQ(r[1].severity, Severity::Error);
  // A written none list takes the place of the default {0}; 0 is in this one because the text
  // names it.
  EXPECT_EQ(r[2].none, (std::vector<std::int64_t>{-1, 0, 7}));
  EXPECT_EQ(r[3].kind, Kind::Range);
  EXPECT_EQ(r[3].min, 0);
  // A bound left out stays empty, so a range may be open at one end.
  EXPECT_FALSE(r[3].max);
  // Written as [2, 1, 0] and kept in ascending order.
  EXPECT_EQ(r[4].values, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(r[5].kind, Kind::Required);

  // A text without rules is a good read with an empty list, not a fault.
  const auto empty = parse("", error);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->list.empty());
  // An empty none list also replaces the default, so 0 is then an ordinary value that isNone
  // refuses.
  const auto noNone =
      parse("[[ref]]\nfrom=\"CountryMaterial.Edit2\"\nto=\"HairColour.Edit1\"\nnone=[]\n", error);
  ASSERT_TRUE(noNone);
  EXPECT_FALSE(noNone->list[0].isNone(0));
}

// A text with the one fault expected of it. Line and column count from 1 and point at the part at
// fault: the value for a bad value, the key for an unknown key, the table's header for a missing
// key.
struct FaultCase {
  const char* text;
  int line;
  int column;
  RulesProblem problem;
  // Only a part of the reason, so the rest of the wording can change without breaking the case.
  const char* reasonHas;
};

// The cases lean on the layouts of HairColour and CountryMaterial: HairColour.Edit2 is a text box,
// which ref and set refuse although unique and required accept it above. With min = 5 over max = 4
// the place is 3:7, the value of min after the six characters "min = ".
TEST(RulesFile, AFaultIsNamedWithItsPlaceAndNothingIsRead) {
  using P = RulesProblem;
  const FaultCase cases[] = {
      {"[[ref]\n", 1, 7, P::Syntax, "expected"},  // TOML syntax
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\nmin = 1\n", 4, 1,
       P::UnknownKey, "unknown key \"min\""},
      {"[[check]]\nbox = \"HairColour.Edit1\"\n", 1, 3, P::UnknownRule, "unknown rule \"check\""},
      {"ref = 1\n", 1, 7, P::NotRuleTables, "[[ref]]"},
      {"[[range]]\nbox = \"Nothing.Edit1\"\n", 2, 7, P::NoTable, "no table \"Nothing\""},
      {"[[range]]\nbox = \"HairColour.Edit9\"\n", 2, 7, P::NoBox,
       "no box \"Edit9\" in HairColour.tbl"},
      {"[[range]]\nbox = \"HairColour\"\n", 2, 7, P::BoxNotNamed, "must name a table and a box"},
      {"[[range]]\nbox = 3\n", 2, 7, P::BoxNotText, "must be a text"},
      {"[[ref]]\nfrom = \"HairColour.Edit2\"\nto = \"CountryMaterial.Edit1\"\n", 2, 8, P::TextBox,
       "holds text"},
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit2\"\n", 3, 6, P::TextBox,
       "holds text"},
      {"[[set]]\nbox = \"HairColour.Edit2\"\nvalues = [1]\n", 2, 7, P::TextBox, "holds text"},
      {"[[range]]\nbox = \"HairColour.Edit3\"\nmin = 5\nmax = 4\n", 3, 7, P::MinAboveMax,
       "min 5 is above max 4"},
      {"[[range]]\nbox = \"HairColour.Edit3\"\nmin = \"5\"\n", 3, 7, P::NotInteger,
       "min must be an integer"},
      {"[[set]]\nbox = \"HairColour.Edit3\"\nvalues = [1, \"2\"]\n", 3, 14, P::NotInteger,
       "integer"},
      {"[[set]]\nbox = \"HairColour.Edit3\"\nvalues = 1\n", 3, 10, P::NotIntegers,
       "list of integers"},
      {"[[set]]\nbox = \"HairColour.Edit3\"\n", 1, 1, P::MissingKey, "needs values"},
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\n", 1, 1, P::MissingKey, "needs to"},
      {"[[unique]]\nseverity = \"warning\"\n", 1, 1, P::MissingKey, "needs box"},
      {"[[unique]]\nbox = \"HairColour.Edit2\"\nseverity = \"info\"\n", 3, 12, P::BadSeverity,
       "severity"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh error for each case, so no place or reason is left over from the case before.
    RulesError error;
    EXPECT_FALSE(parse(c.text, error));
    EXPECT_EQ(error.line, c.line) << error.describe();
    EXPECT_EQ(error.column, c.column) << error.describe();
    EXPECT_EQ(error.problem, c.problem) << error.describe();
    EXPECT_NE(error.reason.find(c.reasonHas), std::string::npos) << error.describe();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // description begins with path and line, such as "dir/tblrules.toml:3:".
    EXPECT_EQ(error.describe().rfind("dir/tblrules.toml:" + std::to_string(c.line) + ":", 0), 0u);
  }
}

// A non-ASCII character where the parser asks whether it is a space is
// refused at its place before the parser sees it (the parser reaches
// undefined behaviour on most of them); in quoted texts and comments such
// characters are the parser's, and a wrong name in one is named as such.
struct PlaceCase {
  const char* text;
  int line;  // 0: read
  // Counted in characters from 1. A byte order mark takes no column: in the refused text that has
  // one, the space after it is column 1 and the refused character column 7.
  int column;
  const char* reasonHas;
};

TEST(RulesFile, ACharacterTheParserCannotTakeIsRefusedAtItsPlace) {
  // A hex escape in a C++ literal takes in every hex digit that follows it. A new text must not
  // put a digit or a letter from a to f straight after one; the j after \xA1 in "jectBase" ends
  // it.
  const PlaceCase refused[] = {
      {"a = [\xD0\xA1]\n", 1, 6, "character \"\xD0\xA1\" (U+0421) outside a quoted text"},
      {"a = 1\xD0\xA1\n", 1, 6, "U+0421"},
      {"a = {b = 1 \xE3\x80\x81}\n", 1, 12, "U+3001"},
      {"[\xE8\xA1\xA8]\n", 1, 2, "U+8868"},
      {"[[unique]]\nbox = \"HairColour.Edit2\"\xC3\xA9\n", 2, 25, "U+00E9"},
      {"a = \"x\" # ok\nb = \xC2\x85\n", 2, 5, "U+0085 outside"},
      {"a = \"\"\"x\\\xD0\xA1\"\"\"\n", 1, 10, "U+0421) after a backslash"},
      {"a = \"\"\"x\\  \n\n  \xC3\xA9\"\"\"\n", 3, 3, "before the text goes on"},
      {"a = \"\"\"ab\"\"\"\"\xD0\xA1\n", 1, 14, "outside"},
      {"a = \"x\\\n\xD0\xA1\"\n", 2, 1, "outside"},
      {"\xEF\xBB\xBF a = [\xD0\xA1]\n", 1, 7, "outside"},
      {"a=0{\"\xD0\xA1\"\n", 1, 6, "outside"},  // a word, quotes and all
      {"a = [{b = 1}, 'x' \xD0\xA1]\n", 1, 19, "outside"},
      // A date, a space and one digit: the parser asserts what the next
      // character is not.
      {"a = 1979-05-27 5 \n", 1, 16, "followed by a whole time"},
      {"a = [1979-05-27 5]", 1, 17, "whole time"},
      {"c =2-d---{--q 5 \"Ob\xD0\xA1jectBase.Edit1\"21", 1, 15, "whole time"},
      // A table's name or an array's value that does not begin as one: the
      // parser asserts that it does.
      {"[{", 1, 2, "U+007B where the table's name belongs"},
      {"[[ \n", 1, 4, "U+000A where the table's name"},
      {"a = 1\n[ =]", 2, 3, "U+003D where"},
      {"none = [1, # one\n }", 2, 2, "U+007D where the array's next value"},
      {"a = [}", 1, 6, "U+007D"},
  };
  for (const PlaceCase& c : refused) {
    SCOPED_TRACE(c.text);
    RulesError error;
    EXPECT_FALSE(parse(c.text, error));
    // Most of these texts also use a name that is no rule, yet the fault is Syntax at the
    // character: the refusal comes before the rule names are looked at.
    EXPECT_EQ(error.problem, RulesProblem::Syntax);
    EXPECT_EQ(error.line, c.line) << error.describe();
    EXPECT_EQ(error.column, c.column) << error.describe();
    EXPECT_NE(error.reason.find(c.reasonHas), std::string::npos) << error.describe();
  }

  // Texts that get past the character check: they are read, or fail later with the parser's or the
  // rules' own fault. The date with one digit at the very end is here, while the same text with a
  // space after the digit is refused above.
  const PlaceCase parsed[] = {
      {"# \xE8\xA7\x84\xE5\x88\x99\n[[unique]]\nbox = \"HairColour.Edit2\" # \xD0\xA1\n", 0, 0, ""},
      {"\xEF\xBB\xBF[[unique]]\nbox = \"HairColour.Edit2\"\n", 0, 0, ""},
      {"[[range]]\nbox = \"\xE7\x89\xA9.Edit1\"\n", 2, 7, "no table \"\xE7\x89\xA9\""},
      {"[[range]]\nbox = '\xE7\x89\xA9.Edit1'\n", 2, 7, "no table"},
      {"a = \"\"\"\\\\\xD0\xA1 \xC3\xA9\"\"\"\n", 1, 1, "unknown rule \"a\""},
      {"a = '''x\\\xD0\xA1'''\n", 1, 1, "unknown rule"},
      {"\"\xD0\xA1\" = 1\n", 1, 1, "unknown rule"},
      {"a = 1979-05-27 5", 1, 16, "saw '5'"},  // the parser says it
      {"[ ]", 1, 3, "blank"},
      {"a = [ ]\n[\"b\"]\n[[ c ]]\nd = [[1], {e = 2}, [ # x\n]]", 1, 1, "unknown rule \"a\""},
  };
  // The kind of problem is not compared here, since these faults come from different stages.
  for (const PlaceCase& c : parsed) {
    SCOPED_TRACE(c.text);
    RulesError error;
    const bool ok = parse(c.text, error).has_value();
    EXPECT_EQ(ok, c.line == 0) << error.describe();
    EXPECT_EQ(error.line, c.line) << error.describe();
    EXPECT_EQ(error.column, c.column) << error.describe();
    // An empty reasonHas is found in any string, so this check passes by itself for the texts that
    // are read.
    EXPECT_NE(error.reason.find(c.reasonHas), std::string::npos) << error.describe();
  }
}

}  // namespace
}  // namespace tbl::rules
