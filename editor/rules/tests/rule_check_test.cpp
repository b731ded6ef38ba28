// The rules' findings over small tables built from readable values: one
// case per rule and its edges, each finding as "code table record key".
#include "rule_check.h"

#include <gtest/gtest.h>

#include "catalogue.h"
#include "table_bytes.h"

namespace tbl::rules {
namespace {

using test::Bytes;
using test::Record;

// CountryMaterial: four int32 boxes (16 bytes).
Record material(std::int32_t key, std::int32_t item, std::int32_t kind = 0) {
  // In the findings item shows as Edit2 and kind as Edit3. The fourth box, Edit4 at offset 12, is
  // not written here.
  Record r(16);
  r.i32(0, key).i32(4, item).i32(8, kind);
  return r;
}

// HairColour: key, a 32-byte text (code page 936: 红 is BA EC, 蓝 C0 B6),
// colour, price (44 bytes).
Record colour(std::int32_t key, std::string_view name, std::int32_t hue = 0,
              std::int32_t price = 0) {
  // The text fills bytes 4 to 35, which puts hue (Edit3) at 36 and price (Edit4) at 40.
  Record r(44);
  r.i32(0, key).raw(4, name).i32(36, hue).i32(40, price);
  return r;
}

// Each test starts with its own two small tables. A test that gives materials_ or colours_ new
// contents must also set bytes again in the entry of tables_, as the tests further down do.
class RuleCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records count from 0. Item 10 stands in records 0 and 4 for the duplicate case, 0 in record
    // 2 is the default none, and 99 in record 3 matches no hair colour.
    materials_ = test::tableFile(
        {material(1, 10), material(2, 11), material(3, 0), material(4, 99, 7), material(5, 10)});
    // The key 12 comes twice, records 0 and 2 share a name, and record 1 has none. The prices -1
    // and 101 lie just outside 0 to 100, while 100 sits on the bound.
    colours_ = test::tableFile({colour(10, "\xBA\xEC", 1, 5), colour(11, "", 2, -1),
                                colour(12, "\xBA\xEC", 0, 100), colour(12, "\xC0\xB6", 1, 101)});
    // The map is keyed by the catalogue's layout pointer, the same one parseBox stores in a rule,
    // so the layout must come from findTable here too.
    tables_[findTable("CountryMaterial.tbl")] =
        TableView(*findTable("CountryMaterial.tbl"), materials_);
    tables_[findTable("HairColour.tbl")] = TableView(*findTable("HairColour.tbl"), colours_);
  }

  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. If parsing fails,
  // the test goes on with no rules, and the printed error tells why.
  static Rules parse(const std::string& text) {
    RulesError error;
    auto rules = parseRules(text, "tblrules.toml", "tblrules.toml", error);
    EXPECT_TRUE(rules) << error.describe();
    return rules ? *rules : Rules{};
  }

  // Writes a finding as one line that ends in the line of its rule. The parts in between appear
  // only when set, so a missing table has neither record nor box, and a duplicate adds the record
  // and key that had the value first.
  static std::vector<std::string> describe(const std::vector<RuleFinding>& findings) {
    std::vector<std::string> out;
    for (const RuleFinding& f : findings) {
      std::string s = std::string(codeName(f.code)) + " " + std::string(f.table->fileName);
      if (f.record) s += " " + std::to_string(*f.record) + " " + std::to_string(f.key);
      if (f.row) s += " " + std::string(f.row->box) + "=" + f.value;
      if (f.first) s += " first " + std::to_string(*f.first) + " " + std::to_string(f.firstKey);
      s += " :" + std::to_string(f.rule->line);
      out.push_back(s);
    }
    return out;
  }

  Bytes materials_, colours_;
  Tables tables_;
};

// An empty findings list expects the tables to pass.
struct CheckCase {
  const char* rules;
  std::vector<std::string> findings;
};

// Shows the edges too: bounds are inclusive, a range without bounds finds nothing, and required
// takes 0 in an integer box for empty. A duplicate is reported at the later record, not at the
// first one.
TEST_F(RuleCheck, EachRuleFindsTheRecordsThatBreakIt) {
  const CheckCase cases[] = {
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n",
       {"missing-ref CountryMaterial.tbl 3 4 Edit2=99 :1"}},  // 0 means none
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\nnone = []\n",
       {"missing-ref CountryMaterial.tbl 2 3 Edit2=0 :1",
        "missing-ref CountryMaterial.tbl 3 4 Edit2=99 :1"}},
      {"[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\nnone = [0, 99]\n",
       {}},
      {"[[ref]]\nfrom = \"HairColour.Edit3\"\nto = \"CountryMaterial.Edit1\"\n", {}},
      {"[[range]]\nbox = \"HairColour.Edit4\"\nmin = 0\nmax = 100\n",
       {"out-of-range HairColour.tbl 1 11 Edit4=-1 :1",
        "out-of-range HairColour.tbl 3 12 Edit4=101 :1"}},
      {"[[range]]\nbox = \"HairColour.Edit4\"\nmax = 100\n",
       {"out-of-range HairColour.tbl 3 12 Edit4=101 :1"}},
      {"[[range]]\nbox = \"HairColour.Edit4\"\n", {}},
      {"[[set]]\nbox = \"HairColour.Edit3\"\nvalues = [1, 2]\n",
       {"not-in-set HairColour.tbl 2 12 Edit3=0 :1"}},
      {"[[unique]]\nbox = \"HairColour.Edit2\"\n",
       {"duplicate HairColour.tbl 2 12 Edit2=红 first 0 10 :1"}},
      {"[[unique]]\nbox = \"CountryMaterial.Edit2\"\n",
       {"duplicate CountryMaterial.tbl 4 5 Edit2=10 first 0 1 :1"}},
      {"[[unique]]\nbox = \"HairColour.Edit1\"\nseverity = \"warning\"\n",
       {"duplicate HairColour.tbl 3 12 Edit1=12 first 2 12 :1"}},
      {"[[required]]\nbox = \"HairColour.Edit2\"\n", {"empty HairColour.tbl 1 11 Edit2= :1"}},
      {"[[required]]\nbox = \"CountryMaterial.Edit3\"\n",
       {"empty CountryMaterial.tbl 0 1 Edit3=0 :1", "empty CountryMaterial.tbl 1 2 Edit3=0 :1",
        "empty CountryMaterial.tbl 2 3 Edit3=0 :1", "empty CountryMaterial.tbl 4 5 Edit3=0 :1"}},
      // A missing table is one finding, at the first rule that names it.
      {"[[unique]]\nbox = \"SkillBase.Edit2\"\n"
       "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"SkillBase.Edit1\"\n"
       "[[set]]\nbox = \"HairColour.Edit3\"\nvalues = [0, 1, 2]\n",
       {"missing-table SkillBase.tbl :1"}},
  };
  for (const CheckCase& c : cases) {
    // All cases share one EXPECT, so this prints the rules of the case that failed.
    SCOPED_TRACE(c.rules);
    // The findings are described within the same expression because the parsed Rules is a
    // temporary that ends with it, and describe still reads each finding's rule.
    EXPECT_EQ(describe(checkRules(parse(c.rules), tables_)), c.findings);
  }
}

// Values far apart are looked up by hashing, values close together by their
// place: both give the same findings, in record order, each duplicate naming
// the first record of its value. -1 is the value a hash slot marks free.
TEST_F(RuleCheck, ValuesFarApartFindTheSame) {
  // The two ends of int32 lie 4,294,967,295 apart, more than an int32 can hold.
  constexpr std::int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
  materials_ =
      test::tableFile({material(1, kHigh), material(2, kLow), material(3, 5), material(4, kHigh),
                       material(5, -1), material(6, -1), material(7, kLow), material(8, -1)});
  // Both extremes are keys here, so of the items only 5 and the three -1 have no match.
  colours_ = test::tableFile({colour(kLow, "a"), colour(kHigh, "b"), colour(7, "c")});
  tables_[findTable("CountryMaterial.tbl")].bytes = materials_;
  tables_[findTable("HairColour.tbl")].bytes = colours_;
  const std::string rules =
      "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
      "[[unique]]\nbox = \"CountryMaterial.Edit2\"\n";
  EXPECT_EQ(describe(checkRules(parse(rules), tables_)),
            (std::vector<std::string>{
                "missing-ref CountryMaterial.tbl 2 3 Edit2=5 :1",
                "missing-ref CountryMaterial.tbl 4 5 Edit2=-1 :1",
                "missing-ref CountryMaterial.tbl 5 6 Edit2=-1 :1",
                "missing-ref CountryMaterial.tbl 7 8 Edit2=-1 :1",
                "duplicate CountryMaterial.tbl 3 4 Edit2=2147483647 first 0 1 :4",
                "duplicate CountryMaterial.tbl 5 6 Edit2=-1 first 4 5 :4",
                "duplicate CountryMaterial.tbl 6 7 Edit2=-2147483648 first 1 2 :4",
                "duplicate CountryMaterial.tbl 7 8 Edit2=-1 first 4 5 :4",
            }));

  // With -1 among the keys it is found.
  colours_ = test::tableFile({colour(kLow, "a"), colour(kHigh, "b"), colour(-1, "c")});
  tables_[findTable("HairColour.tbl")].bytes = colours_;
  EXPECT_EQ(describe(checkRules(parse(rules), tables_)).front(),
            "missing-ref CountryMaterial.tbl 2 3 Edit2=5 :1");
  // The three findings for -1 are gone: one missing reference and the four duplicates are left of
  // the eight.
  EXPECT_EQ(describe(checkRules(parse(rules), tables_)).size(), 5u);
}

// 64-bit values past 32 bits: the wide hash, -1 and values that agree in
// their low 32 bits kept apart.
TEST_F(RuleCheck, SixtyFourBitValuesFarApart) {
  const TableLayout& experience = *findTable("ExperienceBase.tbl");
  // Writes need as two int32 halves, the low one first at offset 4. For 2 to the power 40 they are
  // 0 and 256; for -1 both are -1.
  auto level = [](std::int32_t key, std::int64_t need) {
    Record r(16);
    r.i32(0, key)
        .i32(4, static_cast<std::int32_t>(need & 0xFFFFFFFF))
        .i32(8, static_cast<std::int32_t>(need >> 32));
    return r;
  };
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  // Records 2 and 3 have the same low half, 5, but the high halves 256 and 0, so they must not
  // count as duplicates. The real ones are -1 in records 1 and 4, and kFar in records 0 and 5.
  const Bytes levels = test::tableFile({level(1, kFar), level(2, -1), level(3, kFar + 5),
                                        level(4, 5), level(5, -1), level(6, kFar)});
  tables_[&experience] = TableView(experience, levels);
  EXPECT_EQ(describe(checkRules(parse("[[unique]]\nbox = \"ExperienceBase.Edit2\"\n"), tables_)),
            (std::vector<std::string>{
                "duplicate ExperienceBase.tbl 4 5 Edit2=-1 first 1 2 :1",
                "duplicate ExperienceBase.tbl 5 6 Edit2=1099511627776 first 0 1 :1",
            }));
}

TEST_F(RuleCheck, OneRecordsOwnChecksAreTheSameRules) {
  const Rules rules = parse(
      "[[range]]\nbox = \"HairColour.Edit4\"\nmin = 0\nmax = 100\n"
      "[[required]]\nbox = \"HairColour.Edit2\"\n"
      "[[set]]\nbox = \"HairColour.Edit3\"\nvalues = [1]\n"
      "[[unique]]\nbox = \"HairColour.Edit2\"\n");
  const TableView& t = tables_.at(findTable("HairColour.tbl"));
  // These findings carry no record number or key, since checkRecord is given one record's bytes
  // and not its place in the table.
  EXPECT_EQ(describe(checkRecord(rules, *t.layout, t.record(1))),
            (std::vector<std::string>{"out-of-range HairColour.tbl Edit4=-1 :1",
                                      "empty HairColour.tbl Edit2= :5",
                                      "not-in-set HairColour.tbl Edit3=2 :7"}));
  // Record 0 passes although record 2 has the same name: the unique rule yields nothing when a
  // record is checked by itself.
  EXPECT_TRUE(checkRecord(rules, *t.layout, t.record(0)).empty());
}

// Looks from a key back to the records that use it. Two equal rules report a record once, under
// the first of them, and a ref to a box other than the key box is not followed.
TEST_F(RuleCheck, ReferencesToAKeyByEveryRuleThatPointsAtTheKeyBox) {
  const Rules rules = parse(
      "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
      "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"  // once
      "[[ref]]\nfrom = \"CountryMaterial.Edit3\"\nto = \"HairColour.Edit1\"\nnone = [0, 11]\n"
      "[[ref]]\nfrom = \"CountryMaterial.Edit4\"\nto = \"HairColour.Edit3\"\n");  // not the key
  const TableLayout& table = *findTable("HairColour.tbl");
  auto keys = [&](std::int32_t key) {
    std::vector<std::string> out;
    for (const Reference& r : findReferences(rules, table, key, tables_)) {
      out.push_back(std::string(r.row->box) + " " + std::to_string(r.record) + " " +
                    std::to_string(r.key) + " :" + std::to_string(r.rule->line));
    }
    return out;
  };
  EXPECT_EQ(keys(10), (std::vector<std::string>{"Edit2 0 1 :1", "Edit2 4 5 :1"}));
  EXPECT_EQ(keys(11), (std::vector<std::string>{"Edit2 1 2 :1"}));  // none for Edit3
  // Record 2 has item 0 and most kinds are 0, but both rules count 0 as none, so it is no
  // reference to a key 0.
  EXPECT_TRUE(keys(0).empty());
  // Key 12 exists, twice even, but no material uses it.
  EXPECT_TRUE(keys(12).empty());
}

}  // namespace
}  // namespace tbl::rules
