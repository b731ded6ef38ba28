// The bytes check prints, text and JSON, for a file and for a folder with
// its rules: findings of every kind, texts that need escaping, and nothing
// found. The expected bytes are what check printed when it built the whole
// report before printing; written as it goes, it must print the same.
#include "cli_run.h"

namespace tbl::cli::test {
namespace {

// CountryMaterial: key, item, kind, class (16 bytes).
Record material(std::int32_t key, std::int32_t item, std::int32_t kind = 1, std::int32_t cls = 0) {
  // The four fields fill the record without a gap. Behind the 4-byte count, record i starts at 4 +
  // 16 * i, so record 1's Edit2 lies at 4 + 16 + 4 = 24, the offset its missing-ref finding gives.
  Record r(16);
  r.i32(0, key).i32(4, item).i32(8, kind).i32(12, cls);
  return r;
}

// HairColour: key, a 32-byte text, colour, price (44 bytes).
Record colour(std::int32_t key, std::string_view name, std::int32_t price = 0) {
  // A Record starts out all zero, so the colour at 36 stays 0. Record i starts at 4 + 44 * i,
  // which puts record 1's price at 4 + 44 + 40 = 88.
  Record r(44);
  r.i32(0, key).raw(4, name).i32(40, price);
  return r;
}

constexpr const char* kRules =
    "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
    "[[range]]\nbox = \"HairColour.Edit4\"\nmin = 0\nmax = 100\nseverity = \"warning\"\n"
    "[[unique]]\nbox = \"HairColour.Edit2\"\n"
    "[[required]]\nbox = \"CountryMaterial.Edit3\"\n"
    "[[set]]\nbox = \"CountryMaterial.Edit4\"\nvalues = [0, 1]\n";

// clang-format off
constexpr const char* kFolderText = R"~(CountryMaterial.tbl: file: the count header says 9, the file's length holds 4 records
CountryMaterial.tbl: file: stray bytes after the last whole record: 3, from byte 68; the next Add or Delete cuts them off
CountryMaterial.tbl: record 3, Edit1 编号: key 3 is also the key of record 2
haircolour.tbl: record 3, Edit2 名称: bytes that are not valid code page 936: \xFE
haircolour.tbl: record 5, Edit2 名称: non-zero bytes after the text's zero byte: 2; Save clears them
haircolour.tbl: record 7, Edit2 名称: bytes that are not valid code page 936: \xFE
CountryMaterial.tbl: record 1 (key 2) Edit2 物品ID: 5001 is no HairColour.tbl Edit1 编号 [missing-ref, tblrules.toml:1]
haircolour.tbl: record 1 (key 11) Edit4 费用: 150 is out of range 0–100 [out-of-range, warning, tblrules.toml:4]
haircolour.tbl: record 1 (key 11) Edit2 名称: 红 is also held by record 0 (key 10) [duplicate, tblrules.toml:9]
haircolour.tbl: record 5 (key 15) Edit2 名称: x is also held by record 2 (key 12) [duplicate, tblrules.toml:9]
haircolour.tbl: record 6 (key 16) Edit2 名称: a"b\\\t is also held by record 4 (key 14) [duplicate, tblrules.toml:9]
haircolour.tbl: record 7 (key 17) Edit2 名称: \xFE is also held by record 3 (key 13) [duplicate, tblrules.toml:9]
CountryMaterial.tbl: record 2 (key 3) Edit3 材料类型: 0 is empty [empty, tblrules.toml:11]
CountryMaterial.tbl: record 3 (key 3) Edit4 物品类别: 7 is not one of 0, 1 [not-in-set, tblrules.toml:13]
)~";

// The same 14 findings in the same order as in the text: first what the files show by themselves,
// with a null rule, then the rules' findings in the order of the rules. offset counts from the
// start of the file, field_offset from the start of the record: record 3's name is at 4 + 3 * 44 +
// 4 = 140. For hidden bytes offset is the first such byte, 230, while the field starts at 228. A
// message holds the text already escaped for the plain report, so JSON escapes its backslashes a
// second time; value escapes the text once.
constexpr const char* kFolderJson = R"~({
  "folder": "FOLDER",
  "findings": [
    {
      "kind": "count-header",
      "record": null,
      "box": null,
      "caption": null,
      "field_offset": null,
      "offset": 0,
      "message": "the count header says 9, the file's length holds 4 records",
      "file": "CountryMaterial.tbl",
      "key": null,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "stray-bytes",
      "record": null,
      "box": null,
      "caption": null,
      "field_offset": null,
      "offset": 68,
      "message": "stray bytes after the last whole record: 3, from byte 68; the next Add or Delete cuts them off",
      "file": "CountryMaterial.tbl",
      "key": null,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "duplicate-key",
      "record": 3,
      "box": "Edit1",
      "caption": "编号",
      "field_offset": 0,
      "offset": 52,
      "message": "key 3 is also the key of record 2",
      "file": "CountryMaterial.tbl",
      "key": 3,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "invalid-code-page-936",
      "record": 3,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 140,
      "message": "bytes that are not valid code page 936: \\xFE",
      "file": "haircolour.tbl",
      "key": 13,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "hidden-bytes",
      "record": 5,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 230,
      "message": "non-zero bytes after the text's zero byte: 2; Save clears them",
      "file": "haircolour.tbl",
      "key": 15,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "invalid-code-page-936",
      "record": 7,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 316,
      "message": "bytes that are not valid code page 936: \\xFE",
      "file": "haircolour.tbl",
      "key": 17,
      "severity": "error",
      "rule": null
    },
    {
      "kind": "missing-ref",
      "record": 1,
      "box": "Edit2",
      "caption": "物品ID",
      "field_offset": 4,
      "offset": 24,
      "message": "5001 is no HairColour.tbl Edit1 编号",
      "value": "5001",
      "file": "CountryMaterial.tbl",
      "key": 2,
      "severity": "error",
      "rule": "tblrules.toml:1"
    },
    {
      "kind": "out-of-range",
      "record": 1,
      "box": "Edit4",
      "caption": "费用",
      "field_offset": 40,
      "offset": 88,
      "message": "150 is out of range 0–100",
      "value": "150",
      "file": "haircolour.tbl",
      "key": 11,
      "severity": "warning",
      "rule": "tblrules.toml:4"
    },
    {
      "kind": "duplicate",
      "record": 1,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 52,
      "message": "红 is also held by record 0 (key 10)",
      "value": "红",
      "first_record": 0,
      "file": "haircolour.tbl",
      "key": 11,
      "severity": "error",
      "rule": "tblrules.toml:9"
    },
    {
      "kind": "duplicate",
      "record": 5,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 228,
      "message": "x is also held by record 2 (key 12)",
      "value": "x",
      "first_record": 2,
      "file": "haircolour.tbl",
      "key": 15,
      "severity": "error",
      "rule": "tblrules.toml:9"
    },
    {
      "kind": "duplicate",
      "record": 6,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 272,
      "message": "a\"b\\\\\\t is also held by record 4 (key 14)",
      "value": "a\"b\\\t",
      "first_record": 4,
      "file": "haircolour.tbl",
      "key": 16,
      "severity": "error",
      "rule": "tblrules.toml:9"
    },
    {
      "kind": "duplicate",
      "record": 7,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 316,
      "message": "\\xFE is also held by record 3 (key 13)",
      "value": "",
      "first_record": 3,
      "file": "haircolour.tbl",
      "key": 17,
      "severity": "error",
      "rule": "tblrules.toml:9"
    },
    {
      "kind": "empty",
      "record": 2,
      "box": "Edit3",
      "caption": "材料类型",
      "field_offset": 8,
      "offset": 44,
      "message": "0 is empty",
      "value": "0",
      "file": "CountryMaterial.tbl",
      "key": 3,
      "severity": "error",
      "rule": "tblrules.toml:11"
    },
    {
      "kind": "not-in-set",
      "record": 3,
      "box": "Edit4",
      "caption": "物品类别",
      "field_offset": 12,
      "offset": 64,
      "message": "7 is not one of 0, 1",
      "value": "7",
      "file": "CountryMaterial.tbl",
      "key": 3,
      "severity": "error",
      "rule": "tblrules.toml:13"
    }
  ]
}
)~";

// Checked by itself, the file gets only its own findings: the rules file beside it is not applied,
// and no file name stands in front. The names of records 3 and 7 hold FF FE, of which FE alone is
// named.
constexpr const char* kFileText = R"~(record 3, Edit2 名称: bytes that are not valid code page 936: \xFE
record 5, Edit2 名称: non-zero bytes after the text's zero byte: 2; Save clears them
record 7, Edit2 名称: bytes that are not valid code page 936: \xFE
)~";

// These findings carry no file, key, severity or rule, unlike the folder's. The file, its table
// and the number of records stand once, at the top.
constexpr const char* kFileJson = R"~({
  "file": "FILE",
  "table": "HairColour.tbl",
  "records": 8,
  "findings": [
    {
      "kind": "invalid-code-page-936",
      "record": 3,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 140,
      "message": "bytes that are not valid code page 936: \\xFE"
    },
    {
      "kind": "hidden-bytes",
      "record": 5,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 230,
      "message": "non-zero bytes after the text's zero byte: 2; Save clears them"
    },
    {
      "kind": "invalid-code-page-936",
      "record": 7,
      "box": "Edit2",
      "caption": "名称",
      "field_offset": 4,
      "offset": 316,
      "message": "bytes that are not valid code page 936: \\xFE"
    }
  ]
}
)~";

// With no findings the brackets close on one line. A report written as it goes can break the line
// after the opening bracket only once a first finding has come.
constexpr const char* kEmptyFolderJson = R"~({
  "folder": "FOLDER",
  "findings": []
}
)~";

constexpr const char* kEmptyFileJson = R"~({
  "file": "FILE",
  "table": "HairColour.tbl",
  "records": 1,
  "findings": []
}
)~";
// clang-format on

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Going on after the text just put in keeps a replacement that itself contains from from being
  // replaced again. from must not be empty: find would match at every position and the loop would
  // not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Every test starts from the same folder of two tables and one rules file, made anew by SetUp,
// since GoogleTest builds a fresh fixture for each test.
class CheckOutput : public FolderTest {
 protected:
  // The rules say HairColour and the file is haircolour.tbl: the two are matched whatever the
  // case, and findings print the file's own spelling. Record 2 of the materials refers to key 0,
  // which no colour has, yet no missing-ref is expected for it; its zero kind is what the required
  // rule reports.
  void SetUp() override {
    // A count header of 9 for 4 records, 3 stray bytes, a repeated key.
    Bytes materials = tableFile(
        {material(1, 10), material(2, 5001), material(3, 0, 0), material(3, 11, 1, 7)}, 9);
    // They follow the four records, so they start at byte 4 + 4 * 16 = 68, and three bytes are too
    // few to count as a fifth record.
    materials.insert(materials.end(), {1, 2, 3});
    file("CountryMaterial.tbl", materials);
    // 红 is BA EC in code page 936; FF FE is not code page 936; a quote, a
    // backslash and a tab; bytes after a text's zero byte.
    file("haircolour.tbl",
         tableFile({colour(10, "\xBA\xEC", 5), colour(11, "\xBA\xEC", 150), colour(12, "x"),
                    colour(13, "\xFF\xFE"), colour(14, "a\"b\\\t", 1),
                    colour(15, std::string_view("x\0yz", 4), 2), colour(16, "a\"b\\\t"),
                    colour(17, "\xFF\xFE")}));
    // No call below passes this file's name, so check has to find it in the folder by itself.
    dir_.write("tblrules.toml", kRules);
  }

  // What check printed, the folder's and the file's paths put back as
  // FOLDER and FILE.
  std::string check(const std::vector<std::string>& args) {
    const Result r = tblcli(args);
    // Findings belong on standard output even when they are errors, so standard error stays empty.
    // The exit code is not compared here.
    EXPECT_EQ(r.err, "");
    // The file's path begins with the folder's, so it is replaced first. The other way round its
    // front would already read FOLDER, and the file's path would no longer be found.
    return replaced(replaced(r.out, dir_.file("haircolour.tbl"), "FILE"), dir_.path(), "FOLDER");
  }
};

TEST_F(CheckOutput, SameBytesAsTheWholeReport) {
  const std::string folder = dir_.path();
  const std::string hair = dir_.file("haircolour.tbl");
  EXPECT_EQ(check({"check", folder}), kFolderText);
  EXPECT_EQ(check({"check", folder, "--format", "json"}), kFolderJson);
  // --table names the table whose layout the file is read with; the folder calls above get by
  // without it.
  EXPECT_EQ(check({"check", "--table", "HairColour.tbl", hair}), kFileText);
  EXPECT_EQ(check({"check", "--table", "HairColour.tbl", hair, "--format", "json"}), kFileJson);
}

// Keys far apart are matched by hashing; -1 is the value a hash slot marks
// free. Each repeat names the first record of its key, in record order.
TEST_F(CheckOutput, RepeatedKeysFarApart) {
  // These two keys lie 4294967295 apart, more than an int32 can hold, so neither a signed
  // difference nor an array over the whole span would do.
  constexpr std::int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
  std::vector<Record> records;
  // Key 5 stands in records 1, 3 and 7, and record 7 is reported against 1, not 3. kHigh occurs
  // once and must not be reported. If the -1 of record 5 were taken for a free slot, the repeat in
  // record 6 would be missed.
  const std::int32_t keys[] = {kLow, 5, kHigh, 5, kLow, -1, -1, 5};
  for (std::int32_t k : keys) records.push_back(Record(8).i32(0, k));
  const std::string up = file("ObjectUp.tbl", tableFile(records));
  // The file's name alone tells which table it is. Only this path is checked, so the tables SetUp
  // wrote to the same folder add no findings.
  EXPECT_EQ(tblcli({"check", up}).out,
            "record 3, Edit1 编号: key 5 is also the key of record 1\n"
            "record 4, Edit1 编号: key -2147483648 is also the key of record 0\n"
            "record 6, Edit1 编号: key -1 is also the key of record 5\n"
            "record 7, Edit1 编号: key 5 is also the key of record 1\n");
}

TEST_F(CheckOutput, NothingFound) {
  // A second folder, because SetUp has filled dir_ with tables that do give findings. It has no
  // tblrules.toml, so this also covers a folder without rules.
  TempDir empty;
  const std::string table = empty.file("HairColour.tbl");
  writeFile(table, tableFile({colour(10, "x")}));
  // In text a folder and a single file without findings read alike; the JSON forms below differ in
  // their first members.
  for (const std::string& path : {empty.path(), table}) {
    EXPECT_EQ(tblcli({"check", path}).out, "no findings\n");
  }
  EXPECT_EQ(
      replaced(tblcli({"check", empty.path(), "--format", "json"}).out, empty.path(), "FOLDER"),
      kEmptyFolderJson);
  EXPECT_EQ(replaced(tblcli({"check", table, "--format", "json"}).out, table, "FILE"),
            kEmptyFileJson);
}

}  // namespace
}  // namespace tbl::cli::test
