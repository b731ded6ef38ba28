/*
 * Checks edits that reach many cells at once, arithmetic steps on integer cells, and the filtering
 * and sorting of records by one box's values. The fixture writes a four-record table to disk and
 * opens a session on it; setCells and applyToCells change the file through that session, and the
 * tests compare the whole file with records built by hand. Parsing and applying a step are also
 * tested alone, without a table. For filters and sorts, readBoxValues supplies the values that
 * filteredRecords and sortRecords then work on.
 */
#include "cell_changes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "column_filter.h"
#include "fixture_layouts.h"
#include "journal.h"
#include "test_files.h"

namespace tbl {
namespace {

using test::Bytes;

// Wide.tbl records (see fixture_layouts.h): key, name, two integers.
test::Record wide(int key, std::string_view name, int edit3, std::int64_t edit4) {
  // The fixed fields, -1 at 72 and "0" at 4184, are filled in too, because the tests compare whole
  // files and not just the edited boxes.
  test::Record r(static_cast<std::size_t>(test::wideLayout().recordSize));
  r.i32(0, key).raw(4, name).i32(68, edit3).i32(72, -1).raw(4184, "0");
  // Edit4 goes in low byte first, so 100 becomes 64 hex and seven zeros. The shift is done on the
  // unsigned value, which brings in zero bits for a negative number as well.
  for (int k = 0; k < 8; ++k) {
    r.bytes[76 + static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>(static_cast<std::uint64_t>(edit4) >> (8 * k));
  }
  return r;
}

class Cells : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("Wide.tbl");
    // The last record holds the edge values: -5 comes before 10 only when compared as a number,
    // and INT64_MAX leaves no room for a step of +1.
    before_ = test::tableFile({wide(1, "a", 10, 100), wide(2, "b", 20, 200), wide(3, "c", 30, 300),
                               wide(4, "d", -5, INT64_MAX)});
    test::writeFile(path_, before_);
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a session that
    // did not open.
    ASSERT_TRUE(session_.open(path_));
  }
  Bytes bytes() const { return test::readFile(path_); }
  // The file with record i replaced.
  Bytes with(Bytes b, std::size_t i, const test::Record& r) const {
    // Four bytes precede the records, so record 2 of 5212 bytes begins at 4 + 2 * 5212 = 10428.
    // The file is taken by value, which leaves before_ intact for later comparisons.
    const std::size_t size = r.bytes.size();
    std::copy(r.bytes.begin(), r.bytes.end(),
              b.begin() + static_cast<std::ptrdiff_t>(4 + i * size));
    return b;
  }

  test::TempDir dir_;
  std::string path_;
  Bytes before_;
  // Members are destroyed in reverse order, so the session is gone before dir_ is.
  TableSession session_{test::wideLayout()};
};

// Box places among the edited rows: Edit1 0, Edit2 1, Edit3 2, Edit4 3.
TEST_F(Cells, SetWritesEachRecordAsItsBoxesWouldAndNamesTheDefaults) {
  // Each cell is a record and a box place. They come out of record order, and record 2 appears
  // twice, so its two texts must end up in one record.
  const CellsResult r = setCells(session_, {{{0, 1}, "甲"},
                                            {{2, 2}, "12abc"},
                                            {{2, 1}, "丙"},
                                            {{1, 1}, "b"},  // unchanged: not written
                                            {{0, 2}, ""}});
  ASSERT_EQ(r.result.outcome, Outcome::Done);
  // The cells touch records 0, 1 and 2, but record 1 already holds "b" and is not counted.
  EXPECT_EQ(r.records, 2u);
  Bytes expected = with(before_, 0, wide(1, "\xBC\xD7", -1, 100));  // an empty Edit3 stores -1
  expected = with(expected, 2, wide(3, "\xB1\xFB", -1, 300));
  EXPECT_EQ(bytes(), expected);
  // Two cells stored -1, but only "12abc" is reported: an empty box storing its default is not a
  // surprise worth naming.
  ASSERT_EQ(r.defaults.size(), 1u);
  EXPECT_EQ(r.defaults[0].cell, (Cell{2, 2}));
  EXPECT_EQ(r.defaults[0].text, "12abc");
  EXPECT_EQ(r.defaults[0].stored, -1);
  EXPECT_EQ(session_.list().text(2), "丙");
}

// One cell that does not fit refuses the whole change: nothing is written,
// and the refusal names that cell.
TEST_F(Cells, ARefusedCellWritesNothing) {
  struct Case {
    std::vector<CellText> cells;
    Cell cell;
    TextRefusal::Why why;
  } cases[] = {
      {{{{0, 1}, "ok"}, {{3, 1}, std::string(64, 'x')}}, {3, 1}, TextRefusal::Why::TooLong},
      {{{{1, 1}, "ok"}, {{2, 1}, "😀"}}, {2, 1}, TextRefusal::Why::Unencodable},
  };
  for (const Case& c : cases) {
    const CellsResult r = setCells(session_, c.cells);
    EXPECT_EQ(r.result.outcome, Outcome::Failed);
    ASSERT_TRUE(r.refused);
    EXPECT_EQ(r.refused->cell, c.cell);
    EXPECT_EQ(r.refused->why, CellRefusal::Why::Text);
    EXPECT_EQ(r.refused->refusal.why, c.why);
    EXPECT_EQ(r.refused->refusal.box, "Edit2");
    EXPECT_EQ(bytes(), before_);
    // The refusal leaves no journal beside the table either.
    EXPECT_FALSE(std::filesystem::exists(test::fsPath(journalPath(path_))));
  }
}

TEST(CellOperations, ParsesTheFormsAndRefusesTheRest) {
  using K = CellOperation::Kind;
  // An empty kind means the text must not parse. The amount is compared only for Add and the
  // factor only for the other kinds; the unused one is a filler.
  struct Case {
    const char* text;
    std::optional<K> kind;
    std::int64_t amount;
    long double factor;
  } cases[] = {
      {"+5", K::Add, 5, 1},
      {" -12 ", K::Add, -12, 1},
      {"×1.5", K::Multiply, 0, 1.5L},
      {"*2", K::Multiply, 0, 2},
      {"x0.25", K::Multiply, 0, 0.25L},
      {"+10%", K::Percent, 0, 10},
      {"-2.5%", K::Percent, 0, -2.5L},
      {"5", {}, 0, 0},
      {"+", {}, 0, 0},
      {"+1e3", {}, 0, 0},
      {"×", {}, 0, 0},
      {"+5 5", {}, 0, 0},
      {"*1.2.3", {}, 0, 0},
      {"", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<CellOperation> op = parseCellOperation(c.text);
    ASSERT_EQ(op.has_value(), c.kind.has_value());
    if (!op) continue;
    EXPECT_EQ(op->kind, *c.kind);
    if (op->kind == K::Add) {
      EXPECT_EQ(op->amount, c.amount);
    } else {
      // Exact comparison works because every factor listed, such as 0.25 or -2.5, has an exact
      // binary form. A percentage keeps its own number: "+10%" gives 10, not 1.1.
      EXPECT_EQ(op->factor, c.factor);
    }
  }
}

// Halves move away from zero on both sides: -3 × 0.5 is -1.5 and gives -2. A result outside the
// field's kind is empty, so doubling 1500000000 fails in 32 bits but gives 3000000000 in 64.
// Landing exactly on a limit is allowed.
TEST(CellOperations, RoundHalfAwayFromZeroAndStayInTheField) {
  struct Case {
    const char* op;
    std::int64_t value;
    FieldKind kind;
    std::optional<std::int64_t> result;
  } cases[] = {
      {"+10%", 15, FieldKind::Int32, 17},  // 16.5
      {"+10%", -15, FieldKind::Int32, -17},     {"-10%", 100, FieldKind::Int32, 90},
      {"×1.5", 3, FieldKind::Int32, 5},  // 4.5
      {"×0.5", -3, FieldKind::Int32, -2},       {"+1", 2147483646, FieldKind::Int32, 2147483647},
      {"+1", 2147483647, FieldKind::Int32, {}}, {"-1", -2147483648LL, FieldKind::Int32, {}},
      {"×2", 1500000000, FieldKind::Int32, {}}, {"×2", 1500000000, FieldKind::Int64, 3000000000LL},
      {"+1", INT64_MAX, FieldKind::Int64, {}},  {"-5", INT64_MIN + 5, FieldKind::Int64, INT64_MIN},
      {"+1", 5, FieldKind::Text, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " on " << c.value);
    // The parsed operation is dereferenced unchecked, so each op in the table must be one that
    // parses.
    EXPECT_EQ(applyCellOperation(*parseCellOperation(c.op), c.value, c.kind), c.result);
  }
}

TEST_F(Cells, AStepOnATextCellOrOutOfRangeRefusesTheWhole) {
  // Each case starts with a cell that could take the step, so an unchanged file proves that the
  // later refusal held it back too.
  struct Case {
    std::vector<Cell> cells;
    const char* op;
    Cell cell;
    CellRefusal::Why why;
  } cases[] = {
      {{{0, 2}, {1, 1}}, "+1", {1, 1}, CellRefusal::Why::NotInteger},
      {{{0, 3}, {3, 3}}, "+1", {3, 3}, CellRefusal::Why::OutOfRange},
  };
  for (const Case& c : cases) {
    const CellsResult r = applyToCells(session_, c.cells, *parseCellOperation(c.op));
    EXPECT_EQ(r.result.outcome, Outcome::Failed);
    ASSERT_TRUE(r.refused);
    EXPECT_EQ(r.refused->cell, c.cell);
    EXPECT_EQ(r.refused->why, c.why);
    EXPECT_EQ(bytes(), before_);
  }
  // The refused steps left the file as it was, so the expected bytes still build on before_.
  // Record 0 changes in two boxes at once, 10 to 11 and 100 to 110.
  const CellsResult r =
      applyToCells(session_, {{0, 2}, {1, 2}, {3, 2}, {0, 3}}, *parseCellOperation("+10%"));
  ASSERT_EQ(r.result.outcome, Outcome::Done);
  Bytes expected = with(before_, 0, wide(1, "a", 11, 110));
  expected = with(expected, 1, wide(2, "b", 22, 200));
  expected = with(expected, 3, wide(4, "d", -6, INT64_MAX));  // -5.5
  EXPECT_EQ(bytes(), expected);
}

// Filters by their texts, held against the values of a small table.
TEST_F(Cells, FiltersKeepTheRecordsTheySay) {
  // Edit3 holds 10, 20, 30 and -5 in file order. Ranges include both ends and may be given
  // backwards, so "30~-5" keeps all four, and "$1E" is hexadecimal for 30.
  struct Case {
    std::size_t box;
    const char* text;
    std::vector<std::uint32_t> kept;  // nothing filtered out for no filter
  } cases[] = {
      {1, "", {0, 1, 2, 3}}, {1, "b", {1}},
      {2, "20", {1}},        {2, "=30", {2}},
      {2, "<20", {0, 3}},    {2, "<=20", {0, 1, 3}},
      {2, ">10", {1, 2}},    {2, ">=10", {0, 1, 2}},
      {2, "10..20", {0, 1}}, {2, "30~-5", {0, 1, 2, 3}},
      {2, "$1E", {2}},       {3, ">200", {2, 3}},
      {2, " -5 ", {3}},
  };
  const std::vector<const FieldRow*> rows = session_.layout().editedRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << rows[c.box]->box << " " << c.text);
    const std::optional<BoxValues> values = readBoxValues(session_, *rows[c.box]);
    ASSERT_TRUE(values);
    const std::optional<ColumnFilter> f = parseFilter(*rows[c.box], c.text);
    std::vector<std::pair<const ColumnFilter*, const BoxValues*>> filters;
    // The list holds pointers to f and values, so both must outlive the call below. Without a
    // filter it stays empty, and every record is kept.
    if (f) filters.emplace_back(&*f, &*values);
    EXPECT_EQ(filteredRecords(session_.count(), filters), c.kept);
  }
  FilterProblem problem = FilterProblem::None;
  EXPECT_FALSE(parseFilter(*rows[2], "abc", &problem));
  EXPECT_EQ(problem, FilterProblem::NotANumber);
  // One bad end is enough to refuse the whole range.
  EXPECT_FALSE(parseFilter(*rows[2], "1..x", &problem));
  EXPECT_EQ(problem, FilterProblem::NotANumber);
  EXPECT_FALSE(parseFilter(*rows[1], "😀", &problem));
  EXPECT_EQ(problem, FilterProblem::Unencodable);
}

TEST_F(Cells, SortsByValueKeepingFileOrderForEqualValues) {
  // The names become b, b, c, a, which gives records 0 and 1 equal values to test ties with.
  ASSERT_EQ(setCells(session_, {{{0, 1}, "b"}, {{3, 1}, "a"}}).result.outcome, Outcome::Done);
  const std::vector<const FieldRow*> rows = session_.layout().editedRows();
  struct Case {
    std::size_t box;
    bool descending;
    std::vector<std::uint32_t> order;
  } cases[] = {
      {2, false, {3, 0, 1, 2}},                            // -5 10 20 30: by value, not as text
      {2, true, {2, 1, 0, 3}},  {1, false, {3, 0, 1, 2}},  // a b b c
      {1, true, {2, 0, 1, 3}},  {3, false, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    const std::optional<BoxValues> values = readBoxValues(session_, *rows[c.box]);
    ASSERT_TRUE(values);
    // The sort works in place from file order, and ties keep that order in both directions. Names
    // descending give 2, 0, 1, 3, where simply reversing the ascending result would give 2, 1, 0,
    // 3.
    std::vector<std::uint32_t> order{0, 1, 2, 3};
    sortRecords(order, *values, c.descending);
    EXPECT_EQ(order, c.order) << rows[c.box]->box << (c.descending ? " down" : " up");
  }
}

}  // namespace
}  // namespace tbl
