// Every table of the catalogue against facts written out independently of
// the layout units: a mistyped offset, width, kind, size or place fails here.
#include "catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "layout_check.h"
#include "layout_shape.h"

namespace tbl {
namespace {

using enum FieldKind;

// Expected facts for one table. The views point at string literals, so they stay valid for the
// whole run.
struct TableFacts {
  std::string_view file;
  std::string_view windowClass;
  std::string_view unit;
  int recordSize;
  // Counts the boxes that edit a field, memos included, but not the help memo:
  // CharacterStateBase.tbl has Edit1 to Edit6 and Memo1, which makes 7. Fields that no box shows
  // are left out as well.
  int editBoxes;
  // Byte offset of the field listed beside the key. It is 4, right after the key, except in
  // UpgradeObjectBase.tbl, where a second integer pushes the name to 8.
  int listOffset;
  FieldKind listKind;
  std::string_view keyColumn;
  // Kept apart from the field's own caption because the two can differ: in FiveSetBase.tbl the
  // list heading and the caption of Edit2 end in different characters.
  std::string_view listColumn;
  int clientWidth;
  int clientHeight;
  int listHeight;
  // Must differ from the name of a memo that edits a field: SkillLevelBase.tbl edits a text in
  // Memo2, so its help memo is Memo1.
  std::string_view helpMemo;
  Rect helpMemoRect;
  Rect panelRect;
  std::string_view shape;  // see layout_shape.h
};

// Adds up to the 2568 bytes of the quality record: 4 + 64 + 32 + 128 = 228, then 40 * 32 = 1280 up
// to 1508, then 4 + 1024 + 32. The fields number 4 + 40 + 3 = 47, one for each edit box.
constexpr std::string_view kQualityShape = "i t64 t32 t128 40*t32 i t1024 t32";

// In the launcher's order.
// clang-format off
const TableFacts kTables[] = {
  {"BlueObjectBase.tbl",      "TBlueObjectBase",      "UnitBlue",       2568, 47, 4, Text,  "编号",   "名称",         756, 588, 545, "Memo1", {576, 12, 169, 433}, {576, 456, 169, 97}, kQualityShape},
  {"CharacterStateBase.tbl",  "TCharacterStateBase",  "UnitCharacter",   572,  7, 4, Text,  "编号",   "名称",         606, 406, 369, "Memo2", {428, 8, 169, 385},  {234, 296, 185, 97}, "i t32 2*i 2*~i i m512 i"},
  {"Civilian.tbl",            "TCivilian",            "UnitCivilian",     40,  3, 4, Text,  "编号",   "名称",         607, 330, 297, "Memo2", {428, 8, 169, 313},  {218, 200, 185, 97}, "i t32 i"},
  {"CountryMaterial.tbl",     "TCountryMaterial",     "UnitCountry",      16,  4, 4, Int32, "编号",   "物品ID",       561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "4*i"},
  {"DropGoldObjectBase.tbl",  "TDropGoldObjectBase",  "UnitDropGold",   2568, 47, 4, Text,  "编号",   "名称",         756, 588, 545, "Memo1", {576, 12, 169, 433}, {576, 456, 169, 97}, kQualityShape},
  {"ExperienceBase.tbl",      "TExperienceBase",      "UnitExperience",   16,  3, 4, Int64, "等级",   "所需经验",     561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "i I i"},
  {"FiveSetBase.tbl",         "TFiveSetBase",         "UnitFiveSet",      84,  6, 4, Text,  "编号",   "物理伤害减少", 557, 301, 265, "Memo1", {384, 12, 169, 277}, {200, 192, 169, 97}, "i 5*t16"},
  {"GoldObjectBase.tbl",      "TGoldObjectBase",      "UnitGoldObject", 2568, 47, 4, Text,  "编号",   "名称",         756, 588, 545, "Memo1", {576, 12, 169, 433}, {576, 456, 169, 97}, kQualityShape},
  {"HairColour.tbl",          "THairColour",          "UnitHairColour",   44,  4, 4, Text,  "编号",   "名称",         561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "i t32 2*i"},
  {"HairStyle.tbl",           "THairStyle",           "UnitHairStyle",    52,  6, 4, Text,  "编号",   "名称",         561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "i t32 4*i"},
  {"HeadListBase.tbl",        "THeadListBase",        "UnitHeadList",     32,  5, 4, Text,  "编号",   "名称",         561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "i t16 3*i"},
  {"HolyObjectBase.tbl",      "THolyObjectBase",      "UnitHolyObject",  292, 16, 4, Text,  "编号",   "名称",         726, 364, 329, "Memo2", {550, 8, 169, 345},  {266, 248, 185, 97}, "i t64 14*t16"},
  {"HonorBase.tbl",           "THonorBase",           "UnitHonor",         8,  2, 4, Int32, "等级",   "所需经验",     561, 237, 201, "Memo2", {385, 8, 169, 217},  {194, 128, 185, 97}, "2*i"},
  {"Knight.tbl",              "TKnight",              "UnitKnight",       40,  3, 4, Text,  "编号",   "名称",         561, 314, 281, "Memo2", {385, 8, 169, 289},  {194, 200, 185, 97}, "i t32 i"},
  {"NpcBase.tbl",             "TNpcBase",             "UnitNpcBase",    7404, 41, 4, Text,  "编号",   "名称",         747, 520, 481, "Memo1", {570, 12, 169, 389}, {570, 408, 169, 97}, "i t32 20*i t1024 5*i t4100 ~t1024 ~t1012 9*i t64 2*i"},
  {"ObjectBase.tbl",          "TObjectBase",          "UnitObject",     2352, 44, 4, Text,  "编号",   "名称",         730, 539, 505, "Memo1", {552, 12, 169, 413}, {552, 432, 169, 97}, "i t64 5*i 2*t256 i t256 10*i t64 7*i t32 t1024 12*i t256"},
  {"ObjectUp.tbl",            "TObjectUp",            "UnitObjectUp",      8,  2, 4, Int32, "编号",   "名称",         561, 237, 201, "Memo2", {385, 8, 169, 217},  {194, 128, 185, 97}, "2*i"},
  {"PetBase.tbl",             "TPetBase",             "UnitPetBase",      68, 17, 4, Int32, "编号",   "等级",         539, 423, 393, "Memo1", {360, 12, 169, 293}, {360, 312, 169, 97}, "17*i"},
  {"SetObjectBase.tbl",       "TSetObjectBase",       "UnitSetObject",   232,  8, 4, Text,  "编号",   "名称",         611, 317, 289, "Memo1", {435, 12, 169, 293}, {234, 208, 185, 97}, "i t32 t64 4*t32 i"},
  {"SkillBase.tbl",           "TSkillBase",           "UnitSkillBase",  1268, 24, 4, Text,  "技能ID", "技能名称",     747, 413, 385, "Memo1", {570, 12, 169, 389}, {282, 304, 185, 97}, "i t32 14*i t128 4*i t1024 2*i"},
  {"SkillLevelBase.tbl",      "TSkillLevelBase",      "UnitSkillLevel",  688, 28, 4, Text,  "技能ID", "技能名称",     739, 479, 449, "Memo1", {563, 12, 169, 461}, {290, 376, 185, 97}, "i t32 20*i t32 4*i m524"},
  {"SoulStoneBase.tbl",       "TSoulStoneBase",       "UnitSoulStone",   604, 39, 4, Text,  "编号",   "名称",         761, 498, 465, "Memo1", {583, 12, 169, 373}, {583, 392, 169, 97}, "i t32 i 30*t16 i 5*t16"},
  {"UpgradeObjectBase.tbl",   "TUpgradeObjectBase",   "UnitUpgrade",     116, 14, 8, Text,  "编号",   "名称",         718, 314, 281, "Memo1", {538, 12, 169, 293}, {282, 200, 185, 97}, "2*i t64 11*i"},
  {"WorkSkillBase.tbl",       "TWorkSkillBase",       "UnitWorkSkill",   396, 14, 4, Text,  "技能ID", "技能名称",     740, 314, 281, "Memo1", {562, 12, 169, 293}, {290, 200, 185, 97}, "i t64 10*i t32 t256"},
  {"ZhuanExperienceBase.tbl", "TZhuanExperienceBase", "UnitZhuanExper",   12,  2, 4, Int64, "等级",   "所需经验",     561, 292, 257, "Memo2", {385, 8, 169, 273},  {194, 184, 185, 97}, "i I"},
  {"ZhuanGoldObjectBase.tbl", "TZhuanGoldObjectBase", "UnitZhuanGold",  2568, 47, 4, Text,  "编号",   "名称",         756, 588, 545, "Memo1", {576, 12, 169, 433}, {576, 456, 169, 97}, kQualityShape},
};
// clang-format on

// Failures name the table rather than dump the struct's bytes.
void PrintTo(const TableFacts& facts, std::ostream* os) {
  *os << facts.file;
}

// Gives each instance a readable suffix in place of an index. GoogleTest accepts only letters,
// digits and underscores here and wants each name once, so the file names must stay distinct
// without their extension.
std::string testName(const testing::TestParamInfo<TableFacts>& info) {
  std::string_view file = info.param.file;
  // Cuts at the first dot, which GoogleTest would reject: "Knight.tbl" becomes "Knight".
  return std::string(file.substr(0, file.find('.')));
}

// Empty fixture that only carries the parameter type. Both TEST_P bodies run once per row of
// kTables and read their row through GetParam().
class CatalogueTable : public testing::TestWithParam<TableFacts> {};

TEST_P(CatalogueTable, MatchesTheTableFacts) {
  const TableFacts& want = GetParam();
  const TableLayout* layout = findTable(want.file);
  // Fatal, because everything below dereferences the pointer. The checks after it are EXPECTs, so
  // one run shows all the facts that differ.
  ASSERT_NE(layout, nullptr);

  // Comparing with an empty vector rather than testing empty() makes a failure print the fault
  // lines themselves.
  EXPECT_EQ(checkLayout(*layout), std::vector<std::string>{});
  EXPECT_EQ(layout->fileName, want.file);
  EXPECT_EQ(layout->windowClass, want.windowClass);
  EXPECT_EQ(layout->unit, want.unit);
  EXPECT_EQ(layout->recordSize, want.recordSize);
  EXPECT_EQ(layout->editBoxes, want.editBoxes);
  EXPECT_EQ(layout->listFieldOffset, want.listOffset);
  // listField() looks the row up by listFieldOffset and throws std::logic_error when no row starts
  // there, which also fails the test.
  EXPECT_EQ(layout->listField().kind, want.listKind);
  EXPECT_EQ(layout->keyColumn, want.keyColumn);
  EXPECT_EQ(layout->listColumn, want.listColumn);
  EXPECT_EQ(layout->window.clientWidth, want.clientWidth);
  EXPECT_EQ(layout->window.clientHeight, want.clientHeight);
  EXPECT_EQ(layout->window.listHeight, want.listHeight);
  EXPECT_EQ(layout->window.helpMemo, want.helpMemo);
  EXPECT_EQ(layout->window.helpMemoRect, want.helpMemoRect);
  EXPECT_EQ(layout->window.panelRect, want.panelRect);
}

// Offsets follow from the widths, so the shape pins every field's place.
TEST_P(CatalogueTable, FieldsFollowTheShape) {
  const TableFacts& want = GetParam();
  const TableLayout& layout = *findTable(want.file);
  const std::vector<test::ShapeField> fields = test::parseShape(want.shape);
  // Fatal, because the loop indexes the rows by the number of fields in the shape.
  ASSERT_EQ(layout.rows.size(), fields.size());
  int offset = 0;
  // Number of the last single-line box met. Unshown fields and memos do not advance it: in
  // CharacterStateBase.tbl Edit5 is followed by Memo1 and then by Edit6.
  int edit = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldRow& row = layout.rows[i];
    SCOPED_TRACE("row " + std::to_string(i) + " at " + std::to_string(offset));
    EXPECT_EQ(row.offset, offset);
    EXPECT_EQ(row.width, fields[i].width);
    EXPECT_EQ(row.kind, fields[i].kind);
    EXPECT_EQ(!row.box.empty(), fields[i].shown);
    EXPECT_EQ(row.multiLine, fields[i].multiLine);
    // Single-line boxes are Edit1, Edit2, ... in row order.
    if (fields[i].shown && !fields[i].multiLine) {
      EXPECT_EQ(row.box, "Edit" + std::to_string(++edit));
    }
    // Advances by the expected width, not by the row's own, so a wrong width in one row does not
    // make the rows after it fail too.
    offset += fields[i].width;
  }
  // Also checks the facts against each other: the widths in the shape must add up to the record
  // size given in the same kTables row.
  EXPECT_EQ(offset, want.recordSize);
}

INSTANTIATE_TEST_SUITE_P(AllTables, CatalogueTable, testing::ValuesIn(kTables), testName);

TEST(Catalogue, ListsTheTablesInTheLaunchersOrder) {
  const auto& tables = catalogue();
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(tables.size(), std::size(kTables));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i]->fileName, kTables[i].file) << "position " << i;
  }
}

TEST(Catalogue, FindsTablesWhateverTheAsciiCase) {
  // Equal pointers mean that both spellings lead to the same catalogue entry.
  EXPECT_EQ(findTable("objectbase.TBL"), findTable("ObjectBase.tbl"));
  ASSERT_NE(findTable("ZHUANGOLDOBJECTBASE.tbl"), nullptr);
  EXPECT_EQ(findTable("ZHUANGOLDOBJECTBASE.tbl")->windowClass, "TZhuanGoldObjectBase");
  // The whole name has to match: a missing extension, a trailing space or an empty name finds
  // nothing.
  EXPECT_EQ(findTable("ObjectBase"), nullptr);
  EXPECT_EQ(findTable("ObjectBase.tbl "), nullptr);
  EXPECT_EQ(findTable(""), nullptr);
}

// Candidates for a file whose name names no table: every table whose records
// fill the length after the count, in the launcher's order, and none for a
// length shorter than the count.
TEST(Catalogue, TablesFittingALength) {
  for (const TableFacts& facts : kTables) {
    // The length of a file with a 4-byte count and three records. The braces widen the size to 64
    // bits before the multiplication.
    const auto fits = tablesFitting(4 + 3 * std::int64_t{facts.recordSize});
    // The table itself must be among the candidates, but others may be too: three 8-byte records
    // take 24 bytes, which is also two records of 12.
    EXPECT_NE(std::ranges::find(fits, findTable(facts.file)), fits.end()) << facts.file;
    // The projection turns each candidate into its position in the catalogue, so "sorted" here
    // means the launcher's order, not the order of pointers or names.
    EXPECT_TRUE(std::ranges::is_sorted(fits, {}, [](const TableLayout* t) {
      return std::ranges::find(catalogue(), t) - catalogue().begin();
    })) << facts.file;
    // Evaluated from left to right as (3 * size) % candidate size: the bytes after the count must
    // be a whole number of the candidate's records. For 24 bytes, 12 leaves 0 and passes, while 16
    // would leave 8.
    for (const TableLayout* t : fits) EXPECT_EQ(3 * facts.recordSize % t->recordSize, 0);
  }
  EXPECT_EQ(tablesFitting(4).size(), catalogue().size());  // no records: every table
  EXPECT_TRUE(tablesFitting(3).empty());
  EXPECT_TRUE(tablesFitting(0).empty());
}

}  // namespace
}  // namespace tbl
