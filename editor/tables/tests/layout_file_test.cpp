// Layouts read from their TOML text: the shipped files as built in, a
// studio's own layout without geometry, the faults refused at their place,
// and a folder's layouts beside the shipped ones.
#include "layout_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "catalogue.h"
#include "layout_check.h"
#include "temp_dir.h"

namespace tbl {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const LoadedLayout& readOk(std::string_view text, std::unique_ptr<LoadedLayout>& keep) {
  LayoutRead read = readLayout(text, "t.toml", "t.toml", "t");
  if (auto* fault = std::get_if<LayoutFault>(&read)) {
    ADD_FAILURE() << fault->describe();
    throw std::runtime_error("refused");
  }
  keep = std::move(std::get<std::unique_ptr<LoadedLayout>>(read));
  return *keep;
}

// The built-in texts are the files in layouts/, one per shipped table,
// each named after its table's file.
TEST(LayoutFile, EveryShippedFileIsBuiltInAsItStands) {
  int shipped = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TBL_LAYOUTS_DIR)) {
    const std::string name = entry.path().stem().string();
    const LoadedLayout* loaded = layoutNamed(name);
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(loaded->origin(), "built-in");
    EXPECT_EQ(loaded->text(), fileText(entry.path())) << name;
    EXPECT_EQ(loaded->layout().fileName, name + ".tbl");
    EXPECT_TRUE(loaded->designed());
    ++shipped;
  }
  EXPECT_EQ(static_cast<std::size_t>(shipped), catalogue().size());
}

constexpr std::string_view kStudioTable = R"(
file = "Mount.tbl"
fields = [
  { kind = "int32", caption = "编号" },
  { kind = "int32", caption = "速度" },
  { kind = "text", width = 32, caption = "名称" },
  { kind = "int32", fixed = "-1" },
  { kind = "int64", caption = "价格", default = -1 },
  { kind = "text", width = 64, caption = "说明", multiline = true },
]
)";

// What a studio writes for a new table: kinds, widths and captions. The
// offsets run on, the boxes and labels are named in order, the list shows
// the first text, and the form is computed and sound.
TEST(LayoutFile, AStudioTableWithoutGeometryGetsASoundComputedForm) {
  std::unique_ptr<LoadedLayout> keep;
  const LoadedLayout& loaded = readOk(kStudioTable, keep);
  const TableLayout& t = loaded.layout();
  EXPECT_FALSE(loaded.designed());
  EXPECT_EQ(t.windowClass, "TMount");
  EXPECT_EQ(t.recordSize, 4 + 4 + 32 + 4 + 8 + 64);
  EXPECT_EQ(t.editBoxes, 5);
  ASSERT_EQ(t.rows.size(), 6u);
  const std::vector<std::pair<int, std::string_view>> offsetsAndBoxes{
      {0, "Edit1"}, {4, "Edit2"}, {8, "Edit3"}, {40, ""}, {44, "Edit4"}, {52, "Memo2"}};
  for (std::size_t i = 0; i < t.rows.size(); ++i) {
    EXPECT_EQ(t.rows[i].offset, offsetsAndBoxes[i].first) << i;
    EXPECT_EQ(t.rows[i].box, offsetsAndBoxes[i].second) << i;
  }
  EXPECT_EQ(t.rows[4].label, "Label4");
  EXPECT_EQ(t.rows[4].parseDefault, -1);
  EXPECT_EQ(t.listFieldOffset, 8);
  EXPECT_EQ(t.keyColumn, "编号");
  EXPECT_EQ(t.listColumn, "名称");
  EXPECT_EQ(t.window.helpMemo, "Memo1");
  EXPECT_EQ(checkLayout(t), std::vector<std::string>{});
}

// A long table's computed form takes several columns and stays sound.
TEST(LayoutFile, AComputedFormOfManyFieldsStaysSound) {
  std::string text =
      "file = \"Wide.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n";
  for (int i = 0; i < 70; ++i) {
    text += "  { kind = \"text\", width = 16, caption = \"字段" + std::to_string(i) + "\" },\n";
  }
  text += "]\n";
  std::unique_ptr<LoadedLayout> keep;
  const TableLayout& t = readOk(text, keep).layout();
  EXPECT_EQ(checkLayout(t), std::vector<std::string>{});
  EXPECT_GT(t.window.clientWidth, 1000);
}

struct Broken {
  const char* name;
  std::string_view text;
  int line;
  int column;
  std::string_view reason;  // a part of it
};

constexpr std::string_view kGood = R"(file = "A.tbl"
fields = [
  { kind = "int32", caption = "编号" },
  { kind = "text", width = 8, caption = "名称" },
]
)";

// clang-format off
const Broken kBroken[] = {
  {"NoFile", "fields = [ { kind = \"int32\", caption = \"编号\" } ]\n", 1, 1, "no file"},
  {"FileNotATable", "file = \"A.txt\"\nfields = []\n", 1, 8, "ending in .tbl"},
  {"UnknownKey", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\", colour = 3 },\n]\n", 3, 46, "unknown key \"colour\""},
  {"UnknownKind", "file = \"A.tbl\"\nfields = [\n  { kind = \"int16\", caption = \"编号\" },\n]\n", 3, 12, "no kind \"int16\""},
  {"TextWithoutWidth", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", caption = \"名称\" },\n]\n", 4, 3, "needs its width"},
  {"Gap", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { offset = 8, kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 4, 3, "gap of 4 bytes"},
  {"RecordSizeWrong", "file = \"A.tbl\"\nrecord_size = 20\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 2, 15, "rows end at 12 but the record is 20"},
  {"BoxTwice", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", box = \"Edit1\", caption = \"编号\" },\n  { kind = \"text\", width = 8, box = \"Edit1\", caption = \"名称\" },\n]\n", 4, 3, "used twice"},
  {"RectWithoutWindow", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\", rect = [200, 12, 100, 18] },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 3, 3, "needs the window's geometry"},
  {"WindowWithoutClient", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\", rect = [200, 12, 100, 18] },\n  { kind = \"text\", width = 8, caption = \"名称\", rect = [200, 36, 100, 18] },\n]\n[window]\nlist_height = 200\n", 6, 1, "needs client"},
  {"BoxOutsideTheWindow", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\", rect = [200, 12, 100, 18] },\n  { kind = \"text\", width = 8, caption = \"名称\", rect = [200, 336, 100, 18] },\n]\n[window]\nclient = [500, 300]\nlist_height = 250\nhelp_memo = \"Memo2\"\nhelp_memo_rect = [310, 8, 169, 180]\npanel_rect = [310, 195, 169, 97]\n", 4, 3, "not inside the 500x300"},
  {"NotToml", "file = \"A.tbl\nfields = []\n", 1, 14, ""},
  {"NonAsciiWhereTheParserLooksForSpace", "file = \"A.tbl\"\nfields = [С]\n", 2, 11, ""},
  // A fault of one of the layout's values stands where the text gives it.
  {"EditBoxesWrong", "file = \"A.tbl\"\nedit_boxes = 3\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 2, 14, "2 rows with a box, 3 edit boxes expected"},
  {"ListFieldOffsetInARow", "file = \"A.tbl\"\nlist_field = 6\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 2, 14, "no row starts at the list field offset 6"},
  {"ListColumnEmpty", "file = \"A.tbl\"\nlist_column = \"\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 2, 15, "list column captions missing"},
  {"KeyNotAnInt32", "file = \"A.tbl\"\nfields = [\n  { kind = \"text\", width = 4, caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 3, 3, "the key at offset 0 must be an int32"},
  // The name is what 'tblcli layouts' lists on a line and --layout takes.
  {"NameEmpty", "name = \"\"\nfile = \"A.tbl\"\n", 1, 8, "the layout's name is empty"},
  {"NameWithATab", "name = \"a\\tb\"\nfile = \"A.tbl\"\n", 1, 8, "holds a tab"},
  {"NameOfAShippedOne", "name = \"built-in:HonorBase\"\nfile = \"A.tbl\"\n", 1, 8, "begins with \"built-in:\""},
  {"FileWithALineBreak", "file = \"A\\n.tbl\"\n", 1, 8, "ending in .tbl"},
  // A computed form is as wide as its captions, a window as its client:
  // the editor would take a drawing surface of gigabytes.
  {"CaptionOfAPage", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"int32\", caption = \"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五\" },\n]\n", 4, 31, "caption of 65 characters; at most 64"},
  {"ClientLargerThanAScreen", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\", rect = [200, 12, 100, 18] },\n  { kind = \"text\", width = 8, caption = \"名称\", rect = [200, 36, 100, 18] },\n]\n[window]\nclient = [100000, 300]\n", 7, 10, "client 100000x300 is larger than 8192 pixels a side"},
  {"ListFieldNamesNoBox", "file = \"A.tbl\"\nlist_field = \"Edit9\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 8, caption = \"名称\" },\n]\n", 2, 14, "names no box"},
  // Numbers far past any table's are refused where they stand, before sums
  // of them pass what an int holds.
  {"WidthPastARecord", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 1073741824, caption = \"名称\" },\n]\n", 4, 28, "width 1073741824 is outside 1 to 1048576"},
  {"WidthsAddingUpPastARecord", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"text\", width = 1000000, caption = \"名称\" },\n  { kind = \"text\", width = 1000000 },\n]\n", 5, 3, "the field ends at byte 2000004, past the most a record may be (1048576 bytes)"},
  {"OffsetPastARecord", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { offset = 2147483647, kind = \"int32\" },\n]\n", 4, 14, "offset 2147483647 is outside"},
  {"RecordSizePastARecord", "file = \"A.tbl\"\nrecord_size = 1073741824\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n]\n", 2, 15, "record_size 1073741824 is outside 1 to 1048576"},
  {"FixedNotAnInteger", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"int32\", caption = \"名称\" },\n  { kind = \"int32\", fixed = \"abc\" },\n]\n", 5, 3, "fixed value \"abc\" is not an int32"},
  {"DefaultPastAnInt32", "file = \"A.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n  { kind = \"int32\", caption = \"名称\", default = 99999999999 },\n]\n", 4, 3, "default 99999999999 does not fit an int32"},
};
// clang-format on

// More boxes than a window holds are refused at the first one too many,
// before the check compares every pair of them.
TEST(LayoutFile, RefusesMoreBoxesThanAWindowHolds) {
  std::string text = "file = \"Many.tbl\"\nfields = [\n";
  for (int i = 0; i < 1001; ++i) text += "  { kind = \"int32\", caption = \"n\" },\n";
  text += "]\n";
  LayoutRead read = readLayout(text, "t.toml", "t.toml", "t");
  const auto* fault = std::get_if<LayoutFault>(&read);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->describe(), "t.toml:1003:3: more than 1000 fields shown in boxes");
  // Fields no box shows are not counted.
  text =
      "file = \"Many.tbl\"\nfields = [\n  { kind = \"int32\", caption = \"编号\" },\n"
      "  { kind = \"int32\", caption = \"名称\" },\n";
  for (int i = 0; i < 5000; ++i) text += "  { kind = \"int32\" },\n";
  text += "]\n";
  std::unique_ptr<LoadedLayout> keep;
  EXPECT_EQ(readOk(text, keep).layout().recordSize, 8 + 4 * 5000);
}

class BrokenLayout : public testing::TestWithParam<Broken> {};

TEST_P(BrokenLayout, IsRefusedAtItsPlaceWithItsReason) {
  const Broken& c = GetParam();
  LayoutRead read = readLayout(c.text, "dir/t.toml", "dir/t.toml", "t");
  const auto* fault = std::get_if<LayoutFault>(&read);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->file, "dir/t.toml");
  EXPECT_EQ(fault->line, c.line) << fault->describe();
  EXPECT_EQ(fault->column, c.column) << fault->describe();
  EXPECT_NE(fault->reason.find(c.reason), std::string::npos) << fault->describe();
  EXPECT_TRUE(fault->describe().starts_with("dir/t.toml:" + std::to_string(c.line) + ":"));
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenLayout, testing::ValuesIn(kBroken),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(LayoutFile, TheGoodBaseOfTheBrokenOnesIsSound) {
  std::unique_ptr<LoadedLayout> keep;
  EXPECT_EQ(readOk(kGood, keep).layout().recordSize, 12);
}

// A folder's own layouts: a new table joins the catalogue in name order; a
// changed layout of a shipped table is taken for the files it fits, the
// shipped one for the others; a broken file is named and left out.
TEST(LayoutFile, AFoldersLayoutsStandBesideTheShippedOnes) {
  // The other tests of this program see the shipped tables alone again.
  struct BackToNoFolder {
    test::TempDir none;
    ~BackToNoFolder() { useFolderLayouts(none.path()); }
  } back;
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("tbllayouts"));
  dir.write("tbllayouts/Mount.toml", kStudioTable);
  dir.write("tbllayouts/HonorBase-v2.toml", R"(file = "HonorBase.tbl"
fields = [
  { kind = "int32", caption = "等级" },
  { kind = "int32", caption = "所需经验" },
  { kind = "int32", caption = "所需功勋" },
]
)");
  dir.write("tbllayouts/Broken.toml", "file = \"B.tbl\"\nfields = [ { kind = \"int9\" } ]\n");

  const std::size_t before = catalogue().size();
  const std::vector<LayoutFault> faults = useFolderLayouts(dir.path());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(
      faults[0].describe(),
      dir.path() + "/tbllayouts/Broken.toml:2:21: no kind \"int9\" (kinds: int32, int64, text)");
  EXPECT_EQ(useFolderLayouts(dir.path()).size(), 1u);
  ASSERT_EQ(catalogue().size(), before + 1);
  const TableLayout* mount = findTable("Mount.tbl");
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(
      catalogue()[static_cast<std::size_t>(std::ranges::find(catalogue(), findTable("Knight.tbl")) -
                                           catalogue().begin()) +
                  1],
      mount);

  // HonorBase: 8 bytes shipped, 12 in the folder's layout.
  const LayoutChoice both = chooseLayout("HonorBase.tbl", 4 + 24);  // 3 or 2 records
  ASSERT_EQ(both.named.size(), 2u);
  EXPECT_EQ(both.named[0]->name(), "HonorBase-v2");
  EXPECT_EQ(both.fitting.size(), 2u);
  EXPECT_EQ(both.chosen, nullptr);  // two fit: the user says which
  const LayoutChoice empty = chooseLayout("HonorBase.tbl", 4);
  EXPECT_EQ(empty.fitting.size(), 2u);
  EXPECT_EQ(empty.chosen, &empty.named[0]->layout());  // no records: the folder's
  const LayoutChoice own = chooseLayout("HonorBase.tbl", 4 + 36);
  ASSERT_EQ(own.fitting.size(), 1u);
  EXPECT_EQ(own.chosen, &layoutNamed("HonorBase-v2")->layout());
  const LayoutChoice shipped = chooseLayout("HonorBase.tbl", 4 + 16);
  ASSERT_EQ(shipped.fitting.size(), 1u);
  EXPECT_EQ(shipped.chosen, &layoutNamed("HonorBase")->layout());
  const LayoutChoice none = chooseLayout("HonorBase.tbl", 4 + 5);
  EXPECT_TRUE(none.fitting.empty());
  EXPECT_EQ(none.chosen, nullptr);
  EXPECT_EQ(findTable("HonorBase.tbl"), &layoutNamed("HonorBase-v2")->layout());
}

// A file's name that is no layout's name is refused too.
TEST(LayoutFile, AFileNameThatIsNoLayoutNameIsRefused) {
  LayoutRead read = readLayout(kGood, "dir/built-in:A.toml", "dir/built-in:A.toml", "built-in:A");
  const auto* fault = std::get_if<LayoutFault>(&read);
  ASSERT_NE(fault, nullptr);
  EXPECT_EQ(fault->describe(),
            "dir/built-in:A.toml:1:1: the layout's name (its file's) begins with \"built-in:\", "
            "which names a shipped layout; give it a name = \"...\"");
  std::unique_ptr<LoadedLayout> keep;
  EXPECT_EQ(readOk("name = \"坐骑 v2\"\n" + std::string(kGood), keep).name(), "坐骑 v2");
}

// A layout file mended (or added, or changed) while the program runs is
// taken the next time the folder is used; a layout read before stays
// whole for whoever holds it.
TEST(LayoutFile, AFoldersLayoutsAreReadAgainOnceTheirFilesChange) {
  struct BackToNoFolder {
    test::TempDir none;
    ~BackToNoFolder() { useFolderLayouts(none.path()); }
  } back;
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("tbllayouts"));
  dir.write("tbllayouts/Mount.toml", "file = \"Mount.tbl\"\nfields = [ { kind = \"int9\" } ]\n");
  ASSERT_EQ(useFolderLayouts(dir.path()).size(), 1u);
  EXPECT_EQ(findTable("Mount.tbl"), nullptr);

  dir.write("tbllayouts/Mount.toml", kStudioTable);
  EXPECT_TRUE(useFolderLayouts(dir.path()).empty());
  const TableLayout* mount = findTable("Mount.tbl");
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(mount->recordSize, 116);
  EXPECT_NE(std::ranges::find(catalogue(), mount), catalogue().end());
  EXPECT_EQ(findTable("Mount.tbl"), mount);  // unchanged: not read again

  dir.write("tbllayouts/Mount.toml", R"(file = "Mount.tbl"
fields = [
  { kind = "int32", caption = "编号" },
  { kind = "int32", caption = "速度" },
]
)");
  ASSERT_TRUE(useFolderLayouts(dir.path()).empty());
  const TableLayout* changed = findTable("Mount.tbl");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->recordSize, 8);
  EXPECT_EQ(mount->recordSize, 116);  // the one read before is still whole
  EXPECT_EQ(mount->rows.size(), 6u);
  EXPECT_EQ(mount->rows[2].caption, "名称");
  EXPECT_EQ(std::ranges::find(catalogue(), mount), catalogue().end());
}

// Whatever stands under tbllayouts that is no folder of layouts, or a
// layout file that cannot be read, is named: the folder's tables are not
// read with the shipped layouts instead.
TEST(LayoutFile, AFoldersLayoutsThatCannotBeReadAreNamed) {
  struct BackToNoFolder {
    test::TempDir none;
    ~BackToNoFolder() { useFolderLayouts(none.path()); }
  } back;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    // False where the system makes no such thing (links, under Wine).
    std::function<bool(const fs::path&)> make;
    std::string where;  // below the folder
    std::string reason;
  };
  auto link = [](const fs::path& to, const fs::path& at) {
    std::error_code ec;
    fs::create_symlink(to, at, ec);
    return !ec;
  };
  const Case cases[] = {
      {"a file", [](const fs::path& p) { return static_cast<bool>(std::ofstream(p) << "x"); },
       "tbllayouts", "is not a folder of layout files"},
      {"a link to nothing", [&](const fs::path& p) { return link("nowhere", p); }, "tbllayouts",
       "is not a folder of layout files"},
      {"a link in a loop", [&](const fs::path& p) { return link(p.filename(), p); }, "tbllayouts",
       "is not a folder of layout files"},
      {"a folder named .toml",
       [](const fs::path& p) { return fs::create_directories(p / "Dir.toml"); },
       "tbllayouts/Dir.toml", "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (!c.make(fs::path(dir.file("tbllayouts")))) continue;
    const std::vector<LayoutFault> faults = useFolderLayouts(dir.path());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].describe(), dir.path() + "/" + c.where + ":1:1: " + c.reason);
  }
}

}  // namespace
}  // namespace tbl
