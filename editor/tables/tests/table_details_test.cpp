// Facts about single fields, unshown rows, labels and box places that the
// shape of a record does not pin down.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "catalogue.h"

namespace tbl {
namespace {

using enum FieldKind;

// Looks a table up for the tests below and throws with the file name when there is none.
// GoogleTest reports the exception as a failure, so a mistyped name in the lists here does not end
// in a null dereference.
const TableLayout& table(std::string_view file) {
  const TableLayout* layout = findTable(file);
  if (layout == nullptr) throw std::invalid_argument(std::string(file));
  return *layout;
}

// Expected facts for one field, found by its box name rather than by its offset, so that the
// offset itself can be checked. The label is listed too because its number need not follow the
// box: in CharacterStateBase.tbl Edit5 goes with Label6 and Memo1 with Label5.
struct FieldFact {
  std::string_view file;
  std::string_view box;
  int offset;
  int width;
  FieldKind kind;
  std::string_view caption;
  std::string_view label;
};

// clang-format off
const FieldFact kFields[] = {
  {"SetObjectBase.tbl",      "Edit2",   4,    32,   Text,  "名称",         "Label2"},
  {"SetObjectBase.tbl",      "Edit3",   36,   64,   Text,  "套装5",        "Label3"},
  {"SetObjectBase.tbl",      "Edit7",   196,  32,   Text,  "套装1",        "Label7"},
  {"SoulStoneBase.tbl",      "Edit33",  504,  16,   Text,  "诱惑增加",     "Label33"},
  {"SoulStoneBase.tbl",      "Edit34",  520,  4,    Int32, "需要等级",     "Label34"},
  {"SoulStoneBase.tbl",      "Edit35",  524,  16,   Text,  "力量",         "Label35"},
  {"HeadListBase.tbl",       "Edit2",   4,    16,   Text,  "名称",         "Label2"},
  {"HeadListBase.tbl",       "Edit3",   20,   4,    Int32, "性别",         "Label3"},
  {"NpcBase.tbl",            "Edit29",  1160, 4100, Text,  "携带物品",     "Label29"},
  {"NpcBase.tbl",            "Edit30",  7296, 4,    Int32, "魂魄之石几率", "Label30"},
  {"NpcBase.tbl",            "Edit39",  7332, 64,   Text,  "回血",         "Label39"},
  {"ObjectBase.tbl",         "Edit31",  1024, 1024, Text,  "需要原料",     "Label31"},
  {"ObjectBase.tbl",         "Edit35",  2060, 4,    Int32, "爆蓝装几率",   "Label35"},
  {"ObjectBase.tbl",         "Edit44",  2096, 256,  Text,  "神圣标识",     "Label44"},
  {"BlueObjectBase.tbl",     "Edit4",   100,  128,  Text,  "金色品质",     "Label4"},
  {"ZhuanGoldObjectBase.tbl","Edit4",   100,  128,  Text,  "金色品质",     "Label4"},
  {"GoldObjectBase.tbl",     "Edit5",   228,  32,   Text,  "力量",         "Label5"},
  {"DropGoldObjectBase.tbl", "Edit45",  1508, 4,    Int32, "神圣装备几率", "Label45"},
  {"HolyObjectBase.tbl",     "Edit6",   116,  16,   Text,  "全命值恢复",   "Label6"},
  {"FiveSetBase.tbl",        "Edit2",   4,    16,   Text,  "物理伤害减小", "Label2"},
  {"UpgradeObjectBase.tbl",  "Edit3",   8,    64,   Text,  "名称",         "Label3"},
  {"ObjectUp.tbl",           "Edit2",   4,    4,    Int32, "名称",         "Label2"},
  {"PetBase.tbl",            "Edit2",   4,    4,    Int32, "等级",         "Label2"},
  {"SkillBase.tbl",          "Edit22",  236,  1024, Text,  "效果",         "Label22"},
  {"SkillLevelBase.tbl",     "Edit14",  80,   4,    Int32, "未知1",        "Label14"},
  {"SkillLevelBase.tbl",     "Memo2",   164,  524,  Text,  "效果",         "Label28"},
  {"WorkSkillBase.tbl",      "Edit2",   4,    64,   Text,  "技能名称",     "Label2"},
  {"ExperienceBase.tbl",     "Edit2",   4,    8,    Int64, "所需经验",     "Label2"},
  {"ExperienceBase.tbl",     "Edit3",   12,   4,    Int32, "未知",         "Label3"},
  {"ZhuanExperienceBase.tbl","Edit2",   4,    8,    Int64, "所需经验",     "Label2"},
  {"CharacterStateBase.tbl", "Edit3",   36,   4,    Int32, "未知1",        "Label3"},
  {"CharacterStateBase.tbl", "Edit5",   52,   4,    Int32, "未知3",        "Label6"},
  {"CharacterStateBase.tbl", "Memo1",   56,   512,  Text,  "说明",         "Label5"},
  {"CharacterStateBase.tbl", "Edit6",   568,  4,    Int32, "未知4",        "Label7"},
  {"Civilian.tbl",           "Edit3",   36,   4,    Int32, "所需荣誉",     "Label3"},
  {"Knight.tbl",             "Edit3",   36,   4,    Int32, "所需荣誉",     "Label3"},
};
// clang-format on

TEST(TableDetails, FieldsSitWhereTheTablesPutThem) {
  for (const FieldFact& want : kFields) {
    // The message needs std::string copies, as two string views cannot be joined with +.
    SCOPED_TRACE(std::string(want.file) + " " + std::string(want.box));
    const FieldRow* row = table(want.file).boxRow(want.box);
    // Fatal, because the row is dereferenced next. It leaves the whole test, so the facts after a
    // missing box are not checked in that run.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->offset, want.offset);
    EXPECT_EQ(row->width, want.width);
    EXPECT_EQ(row->kind, want.kind);
    EXPECT_EQ(row->caption, want.caption);
    EXPECT_EQ(row->label, want.label);
  }
}

// Only two tables store values in fields no box shows, only two edit a text
// in a memo and only one parses integers with a default other than 0.
TEST(TableDetails, DeviationsFromTheGenericRecordAreWhereTheyBelong) {
  using Hidden = std::map<int, std::pair<FieldKind, std::string_view>>;
  // Offset of each unshown row, with its kind and the fixed value it carries. The offsets follow
  // from the widths before them: in NpcBase.tbl the text at 1160 is 4100 bytes long, which leads
  // to 5260, and the next 1024 bytes lead to 6284.
  const std::map<std::string_view, Hidden> wantHidden = {
      {"NpcBase.tbl", {{5260, {Text, "0"}}, {6284, {Text, "0"}}}},
      {"CharacterStateBase.tbl", {{44, {Int32, "-1"}}, {48, {Int32, "-1"}}}},
  };
  const std::map<std::string_view, std::string_view> wantMemo = {
      {"CharacterStateBase.tbl", "Memo1"}, {"SkillLevelBase.tbl", "Memo2"}};
  // Parse defaults other than 0, by box name. A table or box that is not listed must have 0.
  const std::map<std::string_view, std::map<std::string_view, std::int64_t>> wantDefaults = {
      {"CharacterStateBase.tbl", {{"Edit3", -1}, {"Edit4", -1}}}};

  // Goes through the whole catalogue rather than the maps, so a deviation in a table that none of
  // the maps names fails as well.
  for (const TableLayout* layout : catalogue()) {
    SCOPED_TRACE(layout->fileName);
    Hidden hidden;
    std::string_view memo;
    std::map<std::string_view, std::int64_t> defaults;
    for (const FieldRow& row : layout->rows) {
      if (row.box.empty()) hidden[row.offset] = {row.kind, row.fixed.value_or("<none>")};
      if (row.multiLine) memo = row.box;
      // Only values other than 0 are collected, so ordinary tables end with an empty map.
      if (row.parseDefault != 0) defaults[row.box] = row.parseDefault;
    }
    // Gives the expected value for the current table, or an empty one when the map does not list
    // it, which stands for "no deviation". It is generic because the three maps hold different
    // types; decay_t strips const and the reference so that mapped_type can be named.
    auto find = [&](const auto& map) {
      auto it = map.find(layout->fileName);
      return it == map.end() ? typename std::decay_t<decltype(map)>::mapped_type{} : it->second;
    };
    EXPECT_EQ(hidden, find(wantHidden));
    EXPECT_EQ(memo, find(wantMemo));
    EXPECT_EQ(defaults, find(wantDefaults));
    const bool civilian = layout->fileName == "Civilian.tbl";
    // Only Civilian.tbl sets a window position; in the others the optional must be empty.
    EXPECT_EQ(layout->window.position.has_value(), civilian);
  }
  EXPECT_EQ(table("Civilian.tbl").window.position, (Point{145, 237}));
}

// A column of boxes: every box in it at x, the first at firstY, the last at
// lastY, evenly spaced (steps differ by at most a pixel), all width wide
// (0: widths vary and are checked below).
struct Column {
  std::string_view file;
  // Both ends are box numbers and both are included: 25 to 47 means Edit25 up to Edit47, 23 boxes.
  // The last must not be below the first, since the test reads the first and last y it collected.
  int firstBox;
  int lastBox;
  int x;
  int firstY;
  int lastY;
  int width;
};

// clang-format off
const Column kColumns[] = {
  {"BlueObjectBase.tbl",       1, 24, 264, 12, 560, 100}, {"BlueObjectBase.tbl",      25, 47, 464, 12, 536, 100},
  {"DropGoldObjectBase.tbl",   1, 24, 264, 12, 560, 100}, {"DropGoldObjectBase.tbl",  25, 47, 464, 12, 536, 100},
  {"GoldObjectBase.tbl",       1, 24, 264, 12, 560, 100}, {"GoldObjectBase.tbl",      25, 47, 464, 12, 536, 100},
  {"ZhuanGoldObjectBase.tbl",  1, 24, 264, 12, 560, 100}, {"ZhuanGoldObjectBase.tbl", 25, 47, 464, 12, 536, 100},
  {"ObjectBase.tbl",           1, 22, 264, 12, 512, 100}, {"ObjectBase.tbl",          23, 44, 440, 12, 512, 100},
  {"HolyObjectBase.tbl",       1,  8, 264, 12, 210, 100}, {"HolyObjectBase.tbl",       9, 16, 444, 12, 210, 100},
  {"SetObjectBase.tbl",        1,  8, 248, 12, 178,   0},
  {"FiveSetBase.tbl",          1,  6, 272, 12, 155, 100},
  {"UpgradeObjectBase.tbl",    1,  7, 248, 12, 154, 100}, {"UpgradeObjectBase.tbl",    8, 14, 432, 12, 154, 100},
  {"ObjectUp.tbl",             1,  2, 240, 12,  43, 129},
  {"SoulStoneBase.tbl",        1, 20, 304, 12, 464, 100}, {"SoulStoneBase.tbl",       21, 39, 472, 12, 440, 100},
  {"NpcBase.tbl",              1, 21, 264, 12, 488, 100}, {"NpcBase.tbl",             22, 41, 456, 12, 464, 100},
  {"PetBase.tbl",              1, 17, 248, 12, 393, 100},
  {"Civilian.tbl",             1,  3, 250, 12,  75,   0},
  {"Knight.tbl",               1,  3, 248, 12,  75, 129},
  {"HairColour.tbl",           1,  4, 240, 12, 107, 129},
  {"HairStyle.tbl",            1,  6, 280, 12, 171, 100},
  {"HeadListBase.tbl",         1,  5, 256, 12, 139, 120},
  {"HonorBase.tbl",            1,  2, 248, 12,  43, 129},
  {"CountryMaterial.tbl",      1,  4, 248, 12, 107, 129},
  {"SkillBase.tbl",            1, 12, 280, 12, 274, 100}, {"SkillBase.tbl",           13, 24, 464, 12, 274, 100},
  {"SkillLevelBase.tbl",       1, 15, 280, 12, 345, 100}, {"SkillLevelBase.tbl",      16, 27, 456, 12, 274, 100},
  {"WorkSkillBase.tbl",        1,  7, 272, 12, 154, 100}, {"WorkSkillBase.tbl",        8, 14, 456, 12, 154, 100},
  {"ExperienceBase.tbl",       1,  3, 248, 12,  75, 129},
  {"ZhuanExperienceBase.tbl",  1,  2, 248, 28,  67, 129},
};
// clang-format on

TEST(TableDetails, BoxesStandInTheirColumns) {
  for (const Column& c : kColumns) {
    SCOPED_TRACE(std::string(c.file) + " from Edit" + std::to_string(c.firstBox));
    const TableLayout& layout = table(c.file);
    // The y of each box in number order, kept so that the spacing can be judged after the loop.
    std::vector<int> ys;
    for (int n = c.firstBox; n <= c.lastBox; ++n) {
      const FieldRow* row = layout.boxRow("Edit" + std::to_string(n));
      // Fatal before the row is used. It also guarantees that ys holds one entry for every box in
      // the column.
      ASSERT_NE(row, nullptr) << "Edit" << n;
      EXPECT_EQ(row->boxRect.x, c.x) << "Edit" << n;
      if (c.width != 0) {
        EXPECT_EQ(row->boxRect.width, c.width) << "Edit" << n;
      }
      ys.push_back(row->boxRect.y);
    }
    EXPECT_EQ(ys.front(), c.firstY);
    EXPECT_EQ(ys.back(), c.lastY);
    // Two boxes have a single step, already fixed by the first and last y, so there is nothing to
    // compare.
    if (ys.size() > 2) {
      // Both limits start from the first step, and the loop then widens them to the smallest and
      // largest step found.
      int least = ys[1] - ys[0];
      int most = least;
      for (std::size_t i = 1; i < ys.size(); ++i) {
        least = std::min(least, ys[i] - ys[i - 1]);
        most = std::max(most, ys[i] - ys[i - 1]);
      }
      // A column height seldom divides evenly. In HolyObjectBase.tbl the first column goes from 12
      // to 210 in 7 steps, 198 / 7 = 28.3, so steps of 28 and 29 are mixed. A misplaced box makes
      // one step longer and its neighbour shorter, which exceeds the one pixel allowed unless it
      // is off by very little.
      EXPECT_LE(most - least, 1) << "rows unevenly spaced";
    }
  }
}

// Gives full rectangles where the column check says too little. CharacterStateBase.tbl is not in
// kColumns at all, because its memo stands between Edit5 and Edit6 and breaks the even spacing.
// Civilian.tbl and SetObjectBase.tbl are there with width 0, so their differing widths are checked
// here.
TEST(TableDetails, BoxesPlacedOneByOne) {
  struct Place {
    std::string_view file;
    std::string_view box;
    Rect rect;
  };
  // clang-format off
  const Place places[] = {
    {"CharacterStateBase.tbl", "Edit1", {234, 12, 100, 18}},  {"CharacterStateBase.tbl", "Edit2", {234, 35, 185, 18}},
    {"CharacterStateBase.tbl", "Edit3", {234, 59, 97, 18}},   {"CharacterStateBase.tbl", "Edit4", {234, 83, 97, 18}},
    {"CharacterStateBase.tbl", "Edit5", {234, 106, 100, 18}}, {"CharacterStateBase.tbl", "Memo1", {234, 132, 185, 129}},
    {"CharacterStateBase.tbl", "Edit6", {234, 268, 97, 18}},
    {"Civilian.tbl", "Edit1", {250, 12, 100, 18}}, {"Civilian.tbl", "Edit2", {250, 43, 167, 18}},
    {"Civilian.tbl", "Edit3", {250, 75, 97, 18}},
    {"SetObjectBase.tbl", "Edit1", {248, 12, 100, 18}}, {"SetObjectBase.tbl", "Edit2", {248, 36, 180, 18}},
    {"SetObjectBase.tbl", "Edit7", {248, 154, 180, 18}}, {"SetObjectBase.tbl", "Edit8", {248, 178, 100, 18}},
    {"SkillLevelBase.tbl", "Memo2", {456, 297, 100, 65}},
  };
  // clang-format on
  for (const Place& p : places) {
    SCOPED_TRACE(std::string(p.file) + " " + std::string(p.box));
    const FieldRow* row = table(p.file).boxRow(p.box);
    ASSERT_NE(row, nullptr);
    // Compares position and size together. The height matters for the memos, which are 129 and 65
    // high against 18 for the single-line boxes.
    EXPECT_EQ(row->boxRect, p.rect);
  }
}

// Checks each y exactly, since the column check lets steps differ by a pixel and would accept
// either value in the rows where the two columns part.
TEST(TableDetails, ObjectBaseRowsAndLabelGapsAreAsDesigned) {
  // The y of Edit1 to Edit22, 23 or 24 pixels apart. The second column uses the same values apart
  // from the three set in the loop.
  const int firstColumn[] = {12,  35,  59,  83,  107, 131, 154, 178, 202, 226, 250,
                             274, 297, 321, 345, 369, 393, 417, 440, 464, 488, 512};
  const TableLayout& layout = table("ObjectBase.tbl");
  for (int k = 0; k < 22; ++k) {
    int secondY = firstColumn[k];
    // Three boxes of the second column stand one pixel higher than their neighbours on the left:
    // Edit34 at 273 beside Edit12 at 274, then Edit39 at 392 and Edit40 at 416.
    if (k == 11) secondY = 273;
    if (k == 16) secondY = 392;
    if (k == 17) secondY = 416;
    // k counts from 0 and boxes from 1, so row k holds Edit(k + 1) on the left and Edit(k + 23) on
    // the right, from Edit1 and Edit23 to Edit22 and Edit44.
    const FieldRow* first = layout.boxRow("Edit" + std::to_string(k + 1));
    const FieldRow* second = layout.boxRow("Edit" + std::to_string(k + 23));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->boxRect.y, firstColumn[k]) << first->box;
    EXPECT_EQ(second->boxRect.y, secondY) << second->box;
    // The label gap differs by column, 4 on the left and 8 on the right, and is the same all the
    // way down.
    EXPECT_EQ(first->labelGap, 4) << first->box;
    EXPECT_EQ(second->labelGap, 8) << second->box;
  }
}

// The four quality tables and the two title tables share their records.
TEST(TableDetails, SharedRecordsAgreeRowForRow) {
  // Compares two tables row by row, and their box places only when asked. A fatal check inside the
  // lambda leaves just the lambda, so the remaining pairs are still compared.
  auto sameRecord = [](const TableLayout& a, const TableLayout& b, bool samePlaces) {
    // Must come first, because the loop indexes both tables with the row count of a.
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
      const FieldRow& x = a.rows[i];
      const FieldRow& y = b.rows[i];
      // One check for the whole row keeps the output short; the message gives both files and the
      // row index.
      EXPECT_TRUE(x.offset == y.offset && x.width == y.width && x.kind == y.kind &&
                  x.box == y.box && x.caption == y.caption && x.label == y.label)
          << a.fileName << " and " << b.fileName << " differ at row " << i;
      if (samePlaces) {
        EXPECT_EQ(x.boxRect, y.boxRect);
      }
    }
  };
  // The other three are each compared with this one, which is enough to show that all four agree.
  const TableLayout& blue = table("BlueObjectBase.tbl");
  for (std::string_view other :
       {"GoldObjectBase.tbl", "DropGoldObjectBase.tbl", "ZhuanGoldObjectBase.tbl"}) {
    sameRecord(blue, table(other), true);
  }
  // Places are left out because they do differ: the boxes of Civilian.tbl stand at x 250 and those
  // of Knight.tbl at 248.
  sameRecord(table("Civilian.tbl"), table("Knight.tbl"), false);
}

}  // namespace
}  // namespace tbl
