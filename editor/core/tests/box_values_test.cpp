// The values a session keeps of chosen boxes follow every change of the
// file, so that checks of one record against the others see what a fresh
// open would see.
#include "box_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture_layouts.h"
#include "table_bytes.h"
#include "table_session.h"
#include "temp_dir.h"

namespace tbl {
namespace {

// A change of the open session: add the texts, select then save or delete.
struct Step {
  enum { Add, Save, Delete } what;
  std::size_t index = 0;  // Save and Delete
  std::vector<std::string> texts = {};
};

struct Changes {
  const char* name;
  const TableLayout* layout;
  std::vector<std::vector<std::string>> records;  // as typed into an empty file
  std::vector<Step> steps;
};

std::vector<std::string> wide(int key, const std::string& note) {
  return {std::to_string(key), "名" + std::to_string(key), "0", "0", "7", note, "0"};
}

// Enough long texts replaced or removed that the text pool is packed again.
std::vector<Step> manyLongTexts() {
  std::vector<Step> steps;
  steps.reserve(14);
  for (int i = 0; i < 12; ++i) {
    steps.push_back(
        {Step::Save, static_cast<std::size_t>(i % 3), wide(i, std::string(900, 'a' + i))});
  }
  steps.push_back({Step::Delete, 1});
  steps.push_back({Step::Add, 0, wide(99, std::string(900, 'a'))});
  return steps;
}

TEST(KeptValues, FollowAddSaveAndDeleteAsAFreshOpenReadsThem) {
  const Changes cases[] = {
      {"integers",
       &test::pairLayout(),
       {{"1", "10"}, {"2", "20"}, {"3", "10"}},
       {{Step::Save, 1, {"2", "10"}},
        {Step::Delete, 0},
        {Step::Add, 0, {"4", "-5"}},
        {Step::Delete, 2}}},
      {"texts",
       &test::wideLayout(),
       {wide(1, "x"), wide(2, "y"), wide(3, "x")},
       {{Step::Save, 2, wide(3, "z")}, {Step::Delete, 0}, {Step::Add, 0, wide(4, "")}}},
      {"texts packed again",
       &test::wideLayout(),
       {wide(1, "x"), wide(2, "y"), wide(3, "x")},
       manyLongTexts()},
  };
  for (const Changes& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.write(std::string(c.layout->fileName), std::string(4, '\0'));
    std::vector<const FieldRow*> kept;
    for (const FieldRow& row : c.layout->rows) {
      if (!row.box.empty()) kept.push_back(&row);
    }
    TableSession session(*c.layout);
    session.keepValues(kept);
    ASSERT_TRUE(session.open(path));
    for (const auto& texts : c.records) ASSERT_EQ(session.add(texts).outcome, Outcome::Done);
    for (const Step& step : c.steps) {
      if (step.what != Step::Add) {
        ASSERT_TRUE(session.select(step.index));
      }
      const OpResult result = step.what == Step::Add    ? session.add(step.texts)
                              : step.what == Step::Save ? session.save(step.texts)
                                                        : session.remove();
      ASSERT_EQ(result.outcome, Outcome::Done);
    }
    TableSession fresh(*c.layout);
    fresh.keepValues(kept);
    ASSERT_TRUE(fresh.open(path, OpenMode::ReadOnly));
    for (const FieldRow* row : kept) {
      ASSERT_TRUE(session.values(*row) && fresh.values(*row));
      EXPECT_TRUE(*session.values(*row) == *fresh.values(*row)) << row->box;
    }
    session.close();
    EXPECT_EQ(session.values(*kept[0]), nullptr);
  }
}

// The record a value is looked up for is the one skipped; texts count up
// to their first zero byte.
TEST(KeptValues, FindTheFirstOtherRecordHoldingAValue) {
  const TableLayout& layout = test::wideLayout();
  const FieldRow& name = layout.rows[1];
  const FieldRow& experience = layout.rows[4];
  auto record = [&](const std::string& text, std::int64_t value) {
    test::Bytes number;
    test::putInt64(number, value);
    test::Record r(static_cast<std::size_t>(layout.recordSize));
    r.raw(4, text).raw(76, std::string_view(reinterpret_cast<const char*>(number.data()), 8));
    return r.bytes;
  };
  const std::vector<test::Bytes> records = {record("a", 1), record("b", 1LL << 40),
                                            record(std::string("a\0x", 3), 1LL << 40)};
  BoxValues names(name), numbers(experience);
  for (const test::Bytes& r : records) {
    names.appendRecords(r.data(), 1, r.size());
    numbers.appendRecords(r.data(), 1, r.size());
  }
  struct Case {
    const BoxValues* values;
    test::Bytes record;
    std::optional<std::size_t> except, found;
  };
  const Case cases[] = {
      {&names, records[0], 0, 2},
      {&names, records[2], 2, 0},
      {&names, records[1], 1, std::nullopt},
      {&names, record("c", 0), std::nullopt, std::nullopt},
      {&numbers, records[1], 1, 2},
      {&numbers, records[0], 0, std::nullopt},
      {&numbers, record("", 1), std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.values->findOther(c.record, c.except), c.found);
  EXPECT_TRUE(numbers.holds(1LL << 40));
  EXPECT_FALSE(numbers.holds(2));
}

}  // namespace
}  // namespace tbl
