/*
 * Runs `tblcli check` on small table files built in memory and compares its findings, as text and
 * as JSON, with what the bytes call for. The fixed cases pin the wording, order and exit code of
 * the findings. The last test takes random records of every table in the catalogue and holds check
 * to the real Save: it may mention Save exactly when saving the untouched record alters the file.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "catalogue.h"
#include "cli_run.h"
#include "hair_records.h"
#include "record_codec.h"
#include "table_session.h"

namespace tbl::cli {
namespace {

using namespace test;

// CharacterStateBase.tbl stores -1 in the two integers at 44 and 48 that no
// box shows.
Record characterState(std::int32_t key) {
  // A new Record is all zero, so both integers must be set here; the case below that wants a
  // finding then overwrites the one at 48.
  return Record(572).i32(0, key).i32(44, -1).i32(48, -1);
}

TEST(CliCheck, EachFindingWithItsRecordAndBox) {
  struct Case {
    const char* what;
    // The file's name is what tells check which table it holds, since these runs pass no --table.
    const char* file;
    Bytes content;
    // The complete output in order: findings about the whole file first, then those of each
    // record. It needs at least one line, because the expected exit code is taken from the first.
    std::vector<std::string> lines;
  };
  // Offsets count from the start of the file: two 44-byte records after the 4-byte header end at
  // 92, where stray bytes begin. A repeated key refers to the first record that has it, so records
  // 2 and 3 both name record 0. Texts with a zero byte inside are given with their length, or the
  // string would stop at that zero. In the last case 31 letters and \xFE fill all 32 bytes, and
  // the \xFE has no second byte, so one text earns two findings.
  const Case cases[] = {
      {"clean",
       "HairColour.tbl",
       tableFile({hair(1, "a"), hair(2, "\xD6\xD0\xCE\xC4")}),
       {"no findings"}},
      {"empty", "HairColour.tbl", {}, {"no findings"}},
      {"header only", "HairColour.tbl", tableFile({}), {"no findings"}},
      {"too short for a header",
       "HairColour.tbl",
       {1, 0},
       {"file: too short for the 4-byte count header: 2 bytes long"}},
      {"count header",
       "HairColour.tbl",
       tableFile({hair(1, "a"), hair(2, "b")}, 7),
       {"file: the count header says 7, the file's length holds 2 records"}},
      {"stray bytes",
       "HairColour.tbl",
       tableFile({hair(1, "a"), hair(2, "b")}, {}, "12345"),
       {"file: stray bytes after the last whole record: 5, from byte 92; the next Add or Delete "
        "cuts them off"}},
      {"repeated keys",
       "HairColour.tbl",
       tableFile({hair(5, "a"), hair(6, "b"), hair(5, "c"), hair(5, "d")}),
       {"record 2, Edit1 编号: key 5 is also the key of record 0",
        "record 3, Edit1 编号: key 5 is also the key of record 0"}},
      {"no zero byte",
       "HairColour.tbl",
       tableFile({hair(1, std::string(32, 'x'))}),
       {"record 0, Edit2 名称: the text fills all 32 bytes with no zero byte"}},
      {"not code page 936",
       "HairColour.tbl",
       tableFile({hair(1, "a"), hair(2, "\x81 ok\xFE")}),
       {"record 1, Edit2 名称: bytes that are not valid code page 936: \\x81 ok\\xFE"}},
      {"bytes after a text's zero",
       "HairColour.tbl",
       tableFile({hair(1, std::string("ab\0\0xy", 6))}),
       {"record 0, Edit2 名称: non-zero bytes after the text's zero byte: 2; Save clears them"}},
      {"bytes no box shows",
       "CharacterStateBase.tbl",
       tableFile({characterState(1), characterState(2).i32(48, 7)}),
       {"record 1, bytes 48-51 (no box): holds 7; Save writes -1"}},
      {"all at once",
       "HairColour.tbl",
       tableFile({hair(1, std::string(31, 'x') + "\xFE"), hair(1, std::string("a\0b", 3))}, 0, "z"),
       {"file: the count header says 0, the file's length holds 2 records",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split for width
        "file: stray bytes after the last whole record: 1, from byte 92; the next Add or Delete "
        "cuts them off",
        "record 0, Edit2 名称: bytes that are not valid code page 936: " + std::string(31, 'x') +
            "\\xFE",
        "record 0, Edit2 名称: the text fills all 32 bytes with no zero byte",
        "record 1, Edit1 编号: key 1 is also the key of record 0",
        "record 1, Edit2 名称: non-zero bytes after the text's zero byte: 1; Save clears them"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tbl::test::TempDir dir;
    const std::string p = dir.file(c.file);
    tbl::test::writeFile(p, c.content);
    test::Result r = test::tblcli({"check", p});
    EXPECT_EQ(test::lines(r.out), c.lines);
    EXPECT_EQ(r.code, c.lines.front() == "no findings" ? kOk : kFailed) << r.err;
  }
}

TEST(CliCheck, JsonForScripts) {
  tbl::test::TempDir dir;
  // This name belongs to no table, so --table has to supply the layout.
  const std::string p = dir.file("data.bin");
  tbl::test::writeFile(p, tableFile({hair(3, "a"), hair(3, std::string("b\0c", 3))}, {}, "zz"));
  test::Result r = test::tblcli({"check", "--table", "HairColour.tbl", p, "--format", "json"});
  EXPECT_EQ(r.code, kFailed);
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["table"], "HairColour.tbl");
  EXPECT_EQ(doc["records"], 2);
  const auto& f = doc["findings"];
  // The findings below are read by index from a const document, which nlohmann::json does not
  // range-check, so the size has to hold first.
  ASSERT_EQ(f.size(), 3u) << r.out;
  EXPECT_EQ(f[0]["kind"], "stray-bytes");
  EXPECT_TRUE(f[0]["record"].is_null());
  EXPECT_EQ(f[0]["offset"], 92);
  EXPECT_EQ(f[1]["kind"], "duplicate-key");
  EXPECT_EQ(f[1]["record"], 1);
  EXPECT_EQ(f[1]["box"], "Edit1");
  EXPECT_EQ(f[2]["kind"], "hidden-bytes");
  EXPECT_EQ(f[2]["box"], "Edit2");
  EXPECT_EQ(f[2]["caption"], "名称");
  // Header 4, record 0 with 44 bytes, name at 4 within record 1, then "b" at index 2 of the text:
  // 54.
  EXPECT_EQ(f[2]["offset"], 4 + 44 + 4 + 2);  // the first byte Save would change

  tbl::test::writeFile(p, tableFile({hair(3, "a")}));
  r = test::tblcli({"check", "--table", "HairColour.tbl", p, "--format", "json"});
  EXPECT_EQ(r.code, kOk);
  EXPECT_TRUE(nlohmann::json::parse(r.out)["findings"].empty());
  EXPECT_EQ(test::tblcli({"check", p, "--table", "HairColour.tbl", "--format", "xml"}).code,
            kUsage);
  // Nothing was written under this name in the folder, so the open itself fails.
  EXPECT_EQ(test::tblcli({"check", dir.file("HairColour.tbl")}).code, kCannotOpen);
}

// What check says Save would change is what a real Save of the record as
// shown changes, on random records of every table.
TEST(CliCheck, HiddenBytesAreWhatSaveChanges) {
  // The fixed seed gives the same records on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (const TableLayout* layout : catalogue()) {
    SCOPED_TRACE(std::string(layout->fileName));
    for (int round = 0; round < 4; ++round) {
      Record record(static_cast<std::size_t>(layout->recordSize));
      // About three bytes in four stay zero, so that both clean and dirty stretches turn up.
      for (auto& b : record.bytes) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() : 0);
      // Every text ends within its field; some rounds leave nothing after it.
      for (const FieldRow& row : layout->rows) {
        if (row.kind != FieldKind::Text) continue;
        const auto at = static_cast<std::size_t>(row.offset);
        // The remainder is below the width, so the zero byte always lands inside the field: 0 to
        // 31 for a 32-byte text.
        const auto zero = static_cast<std::size_t>(rng()) % static_cast<std::size_t>(row.width);
        record.bytes[at + zero] = 0;
        if (round == 0) {
          std::fill(record.bytes.begin() + static_cast<std::ptrdiff_t>(at + zero),
                    record.bytes.begin() + static_cast<std::ptrdiff_t>(at) + row.width, 0);
        }
        if (row.fixed && round == 0) record.raw(at, std::string(*row.fixed));
      }
      for (const FieldRow& row : layout->rows) {
        // Later rounds leave random bytes in these integers, which gives check something to
        // report.
        if (row.fixed && row.kind == FieldKind::Int32 && round == 0) record.i32(row.offset, -1);
      }
      tbl::test::TempDir dir;
      const std::string p = dir.file(std::string(layout->fileName));
      const Bytes before = tableFile({record});
      tbl::test::writeFile(p, before);
      const std::string out = test::tblcli({"check", p}).out;
      // Random text can also bring findings such as invalid code page 936 bytes. Only the messages
      // about bytes that Save would change are meant here, and they are told apart by the word
      // Save.
      const bool saidHidden = out.find("Save") != std::string::npos;

      TableSession session(*layout);
      ASSERT_TRUE(session.open(p));
      // The session's own texts go back in unedited, so a byte that differs afterwards was changed
      // by Save alone.
      ASSERT_EQ(session.save(session.texts()).outcome, Outcome::Done);
      // Equality catches both mistakes: a change that check kept quiet about, and a warning about
      // a change that does not happen.
      EXPECT_EQ(saidHidden, tbl::test::readFile(p) != before) << out;
    }
  }
}

}  // namespace
}  // namespace tbl::cli
