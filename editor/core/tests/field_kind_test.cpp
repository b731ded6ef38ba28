// Each field kind's one description, and the layout's box lookup every
// front uses.
#include "field_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fixture_layouts.h"

namespace tbl {
namespace {

TEST(FieldKind, IntegersAreDescribedByTheirWidthAndBits) {
  for (FieldKind kind : {FieldKind::Int32, FieldKind::Int64}) {
    const FieldKindInfo& info = kindInfo(kind);
    SCOPED_TRACE(std::string(info.name));
    EXPECT_TRUE(isInteger(kind));
    EXPECT_EQ(info.width * 8, info.bits);
    // The extremes of the kind's bits survive bytes and text; one past does not parse.
    const std::int64_t most = info.bits == 64 ? std::numeric_limits<std::int64_t>::max()
                                              : (std::int64_t{1} << (info.bits - 1)) - 1;
    for (std::int64_t v : {most, -most - 1, std::int64_t{-1}, std::int64_t{0}}) {
      std::uint8_t bytes[8] = {};
      storeInteger(kind, bytes, v);
      EXPECT_EQ(loadInteger(kind, bytes), v);
      EXPECT_EQ(parseInteger(kind, printInteger(v)), v);
    }
    EXPECT_EQ(parseInteger(kind, "$" + std::string(static_cast<std::size_t>(info.bits / 4), 'f')),
              -1);
    EXPECT_FALSE(followsRule(kind, "12abc"));
    EXPECT_FALSE(followsRule(kind, ""));
  }
  EXPECT_EQ(kindInfo(FieldKind::Int32).width, 4);
  EXPECT_EQ(kindInfo(FieldKind::Int64).width, 8);
  // A value past 32 bits follows the 64-bit rule only.
  EXPECT_FALSE(followsRule(FieldKind::Int32, "2147483648"));
  EXPECT_TRUE(followsRule(FieldKind::Int64, "2147483648"));
  EXPECT_FALSE(followsRule(FieldKind::Int32, "$100000000"));
  EXPECT_EQ(parseInteger(FieldKind::Int64, "$100000000"), std::int64_t{1} << 32);
}

TEST(FieldKind, TextsFollowEveryRuleAndAreNoIntegers) {
  EXPECT_FALSE(isInteger(FieldKind::Text));
  EXPECT_EQ(kindInfo(FieldKind::Text).width, 0);
  EXPECT_TRUE(followsRule(FieldKind::Text, "12abc"));
  EXPECT_EQ(parseInteger(FieldKind::Text, "12"), std::nullopt);
}

TEST(FieldKind, TheLayoutFindsTheRowAndTextOfABox) {
  const TableLayout& layout = test::wideLayout();
  // Edit4 is the fourth box but the fifth row: the fixed row before it has no box.
  ASSERT_NE(layout.boxRow("Edit4"), nullptr);
  EXPECT_EQ(layout.boxRow("Edit4")->offset, 76);
  EXPECT_EQ(layout.boxIndex("Edit4"), 3u);
  EXPECT_EQ(layout.boxIndex("Edit7"), 6u);
  for (const char* missing : {"", "Edit8", "edit1", "Label1"}) {
    EXPECT_EQ(layout.boxRow(missing), nullptr) << missing;
    EXPECT_EQ(layout.boxIndex(missing), std::nullopt) << missing;
  }
}

}  // namespace
}  // namespace tbl
