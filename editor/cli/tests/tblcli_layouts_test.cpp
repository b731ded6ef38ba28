// A folder's own layouts in tblcli: listed, chosen by the file's length or
// by --layout, refused with their place when broken, and a table moved from
// one layout to another by migrate.
#include <filesystem>

#include "cli_run.h"

namespace tbl::cli::test {
namespace {

// HonorBase is shipped with 8-byte records (level, experience); the
// folder's own adds a 4-byte title: 12 bytes.
constexpr std::string_view kHonorV2 = R"(file = "HonorBase.tbl"
fields = [
  { kind = "int32", box = "Edit1", caption = "等级" },
  { kind = "int32", box = "Edit2", caption = "所需经验" },
  { kind = "text",  box = "Edit3", caption = "称号", width = 4 },
]
)";

class CliLayouts : public testing::Test {
 protected:
  CliLayouts() {
    std::filesystem::create_directory(fsPath(dir_.file("tbllayouts")));
    dir_.write("tbllayouts/HonorBase-v2.toml", kHonorV2);
  }

  // A HonorBase.tbl in its own folder below the one with the layouts would
  // not see them: each table lies in the layouts' folder, under its own name.
  std::string table(const std::string& name, const std::vector<Record>& records) {
    std::string path = dir_.file(name);
    EXPECT_TRUE(writeFile(path, tableFile(records)));
    return path;
  }
  static Record shipped(int level, int exp) { return Record(8).i32(0, level).i32(4, exp); }
  // Titles in code page 936: 甲 BC D7, 乙 D2 D2, 丙 B1 FB.
  static Record own(int level, int exp, std::string_view title) {
    return Record(12).i32(0, level).i32(4, exp).raw(8, title);
  }

  TempDir dir_;
};

TEST_F(CliLayouts, ListedWithWhereTheyComeFrom) {
  const Result r = tblcli({"layouts", dir_.path()});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> listed = lines(r.out);
  EXPECT_EQ(listed.front(), "BlueObjectBase\tBlueObjectBase.tbl\t2568\tbuilt-in");
  EXPECT_EQ(listed.back(),
            "HonorBase-v2\tHonorBase.tbl\t12\t" + dir_.path() + "/tbllayouts/HonorBase-v2.toml");
  const Result shown = tblcli({"layouts", dir_.path(), "--show", "HonorBase-v2"});
  EXPECT_EQ(shown.out, kHonorV2);
  EXPECT_EQ(tblcli({"layouts", dir_.path(), "--show", "Nothing"}).code, kUsage);
}

// The length chooses. Where both fit (24 bytes: 3 of 8, 2 of 12), or none,
// the layouts are named and --layout chooses.
TEST_F(CliLayouts, TheLayoutThatFitsTheFileReadsIt) {
  const std::string three =
      table("HonorBase.tbl", {shipped(1, 100), shipped(2, 500), shipped(3, 900), shipped(4, 1500)});
  EXPECT_EQ(tblcli({"list", three}).out, "1\t100\n2\t500\n3\t900\n4\t1500\n");

  ASSERT_TRUE(writeFile(three, tableFile({own(1, 100, "\xBC\xD7"), own(2, 500, "\xD2\xD2"),
                                          own(3, 900, "\xB1\xFB")})));
  const Result ownRead = tblcli({"show", three, "2"});
  EXPECT_EQ(ownRead.code, 0) << ownRead.err;
  EXPECT_NE(ownRead.out.find("Edit3\t称号\t丙"), std::string::npos) << ownRead.out;

  ASSERT_TRUE(writeFile(three, tableFile({own(1, 100, "\xBC\xD7"), own(2, 500, "\xD2\xD2")})));
  const Result both = tblcli({"list", three});
  EXPECT_EQ(both.code, kUsage);
  EXPECT_NE(both.err.find("several layouts of HonorBase.tbl fit"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("HonorBase-v2 (12-byte records"), std::string::npos) << both.err;
  EXPECT_NE(both.err.find("HonorBase (8-byte records, built-in)"), std::string::npos);
  EXPECT_EQ(tblcli({"list", "--layout", "HonorBase-v2", three}).out, "1\t甲\n2\t乙\n");

  ASSERT_TRUE(writeFile(three, Bytes(4 + 5, 0)));
  const Result none = tblcli({"list", three});
  EXPECT_EQ(none.code, kUsage);
  EXPECT_NE(none.err.find("no layout of HonorBase.tbl fits"), std::string::npos) << none.err;
}

// A broken layout file of the folder is named at its place, and no table
// of the folder is read with the shipped layout instead.
TEST_F(CliLayouts, ABrokenLayoutFileStopsTheFoldersTables) {
  dir_.write("tbllayouts/HonorBase-v2.toml",
             "file = \"HonorBase.tbl\"\nfields = [ { kind = 1 } ]\n");
  const std::string path = table("HonorBase.tbl", {shipped(1, 100)});
  const Result r = tblcli({"add", path, "Edit1=2", "Edit2=3"});
  EXPECT_EQ(r.code, kUsage);
  EXPECT_NE(r.err.find("tbllayouts/HonorBase-v2.toml:2:21: kind must be a text"), std::string::npos)
      << r.err;
  EXPECT_EQ(readFile(path), tableFile({shipped(1, 100)}));
}

// diff reads each file with the layout of its name that fits it, from its
// own folder's layouts: two folders' HonorBase-v2 tables differ in a title,
// which the shipped layout, that had read them, does not show.
TEST_F(CliLayouts, DiffReadsEachFileWithTheLayoutThatFitsIt) {
  TempDir other;
  std::filesystem::create_directory(fsPath(other.file("tbllayouts")));
  other.write("tbllayouts/HonorBase-v2.toml", kHonorV2);
  const std::string a = table("HonorBase.tbl", {own(1, 100, "\xBC\xD7")});
  const std::string b = other.file("HonorBase.tbl");
  ASSERT_TRUE(writeFile(b, tableFile({own(1, 100, "\xD2\xD2")})));
  const Result r = tblcli({"diff", a, b});
  EXPECT_EQ(r.code, kFailed) << r.err;  // they differ
  EXPECT_NE(r.out.find("Edit3 称号: 甲 → 乙"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 changed"), std::string::npos) << r.out;
}

// The rules across a folder's tables read each with the one layout of its
// name they are written against; a file that only another layout fits is
// named, not read with records cut in the wrong places (or written there
// by rekey).
TEST_F(CliLayouts, FolderCommandsRefuseAFileOnlyAnotherLayoutFits) {
  dir_.write("tblrules.toml", "[[range]]\nbox = \"HonorBase.Edit2\"\nmin = 0\nmax = 100000\n");
  const std::vector<Record> records{shipped(1, 100), shipped(2, 200), shipped(3, 300),
                                    shipped(4, 400)};
  const std::string path = table("HonorBase.tbl", records);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", dir_.path()},
        std::vector<std::string>{"rekey", dir_.path(), "HonorBase", "200", "7"}}) {
    const Result r = tblcli(args);
    EXPECT_EQ(r.code, kCannotOpen) << args[0] << ": " << r.err;
    EXPECT_NE(r.err.find("HonorBase.tbl: its length fits the layout HonorBase (8-byte records), "
                         "not HonorBase-v2 (12-byte records)"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(readFile(path), tableFile(records));
  // Once it is of the folder's layout, the folder's commands read it.
  ASSERT_EQ(tblcli({"migrate", path, "--to", "HonorBase-v2"}).code, 0);
  EXPECT_EQ(tblcli({"check", dir_.path()}).code, 0);
}

// migrate: shared boxes keep their bytes, a new box its default, a dropped
// one is named; there and back gives the file's exact bytes.
TEST_F(CliLayouts, MigrateMovesATableByBoxNameAndBack) {
  const std::vector<Record> records{shipped(1, 100), shipped(2, 500), shipped(3, 900),
                                    shipped(4, 1500), shipped(5, 2500)};
  const std::string path = table("HonorBase.tbl", records);
  const Result there = tblcli({"migrate", path, "--to", "HonorBase-v2"});
  ASSERT_EQ(there.code, 0) << there.err;
  EXPECT_EQ(there.out, "migrated 5 records of " + path +
                           " to the layout HonorBase-v2\nnew, with their defaults: Edit3 称号\n");
  EXPECT_EQ(readFile(path), tableFile({own(1, 100, ""), own(2, 500, ""), own(3, 900, ""),
                                       own(4, 1500, ""), own(5, 2500, "")}));
  const Result back = tblcli({"migrate", path, "--to", "HonorBase"});
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(back.out,
            "migrated 5 records of " + path + " to the layout HonorBase\ndropped: Edit3 称号\n");
  EXPECT_EQ(readFile(path), tableFile(records));
}

// Box names follow the row order: a field inserted before others gives
// them the next names, and moving by name would put each value in another
// field. A box whose caption changed stops the migration unless --force.
TEST_F(CliLayouts, MigrateRefusesBoxesWhoseCaptionsDifferUnlessForced) {
  dir_.write("tbllayouts/HonorBase-v4.toml", R"(file = "HonorBase.tbl"
fields = [
  { kind = "int32", box = "Edit1", caption = "等级" },
  { kind = "int32", box = "Edit2", caption = "次序" },
  { kind = "int32", box = "Edit3", caption = "所需经验" },
]
)");
  const std::vector<Record> records{shipped(1, 100), shipped(2, 500)};
  const std::string path = table("HonorBase.tbl", records);
  const Result r = tblcli({"migrate", path, "--to", "HonorBase-v4"});
  EXPECT_EQ(r.code, kUsage);
  EXPECT_NE(r.err.find("\n  Edit2: 所需经验 -> 次序\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written; give --force"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(path), tableFile(records));
  const Result forced = tblcli({"migrate", path, "--to", "HonorBase-v4", "--force"});
  ASSERT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(readFile(path), tableFile({Record(12).i32(0, 1).i32(4, 100).i32(8, 0),
                                       Record(12).i32(0, 2).i32(4, 500).i32(8, 0)}));
}

// A value that does not fit its new field refuses the whole migration.
TEST_F(CliLayouts, MigrateRefusesAValueThatDoesNotFitAndWritesNothing) {
  dir_.write("tbllayouts/HonorBase-v3.toml", R"(file = "HonorBase.tbl"
fields = [
  { kind = "int32", box = "Edit1", caption = "等级" },
  { kind = "int32", box = "Edit2", caption = "所需经验" },
  { kind = "text",  box = "Edit3", caption = "称号", width = 3 },
  { kind = "int32", box = "Edit4", caption = "次序" },
]
)");
  const std::vector<Record> records{own(1, 100, "\xBC\xD7"), own(2, 500, "\xD2\xD2\xD2"),
                                    own(3, 900, "\xB1\xFB")};
  const std::string path = table("HonorBase.tbl", records);
  const Result r = tblcli({"migrate", path, "--to", "HonorBase-v3"});
  EXPECT_EQ(r.code, kFailed);
  EXPECT_NE(r.err.find("record 1 (key 2)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Edit3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(path), tableFile(records));
  EXPECT_EQ(tblcli({"migrate", path, "--to", "Nowhere"}).code, kUsage);
}

}  // namespace
}  // namespace tbl::cli::test
