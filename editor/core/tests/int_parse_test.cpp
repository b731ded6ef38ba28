/*
 * Checks how an edit box's text becomes a 32-bit or 64-bit integer, and how integers and texts lie
 * in a record's bytes. The parsers return the caller's default for a text that breaks the rule, so
 * one comparison per case covers accepted and refused texts alike. The byte tests work on plain
 * arrays, without a table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "field_codec.h"

namespace tbl {
namespace {

constexpr std::int32_t kDef = 424242;  // a default no case can produce by parsing

struct Int32Case {
  const char* text;
  std::int32_t expected;
};

// Leading spaces, one sign and then decimal digits, or hexadecimal ones after $, x or 0x, are
// accepted; anything left over refuses the text. Hexadecimal may fill all 32 bits, so $FFFFFFFF is
// -1, while decimal 2147483648 is out of range. Leading zeros do not count towards the limit.
TEST(ParseInt32, FollowsTheEditBoxRule) {
  const Int32Case cases[] = {
      {"  -12", -12},
      {"+5", 5},
      {"$FF", 255},
      {"0x1f", 31},
      {"012", 12},
      {"0", 0},
      {"-0", 0},
      {"x10", 16},
      {"X10", 16},
      {"0X1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"+0x10", 16},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"$FFFFFFFF", -1},
      {"$80000000", std::numeric_limits<std::int32_t>::min()},
      {"$00000001", 1},
      {"0000000000012", 12},
      {"0000000000000000000000012", 12},
      {"-000000000000000000002147483648", std::numeric_limits<std::int32_t>::min()},
      // Everything else gives the field's default.
      {"12 ", kDef},
      {"1.5", kDef},
      {"abc", kDef},
      {"   ", kDef},
      {"", kDef},
      {"2147483648", kDef},
      {"-2147483649", kDef},
      {"99999999999999999999", kDef},
      {"999999999999999999", kDef},
      {"4294967296", kDef},
      {"$", kDef},
      {"0x", kDef},
      {"$1FFFFFFFF", kDef},
      {"+", kDef},
      {"-", kDef},
      {"+-1", kDef},
      {"- 1", kDef},
      {"\t5", kDef},
      {"5\n", kDef},
      {"0b101", kDef},
      {"$FG", kDef},
      {"１２", kDef},
      {"1e3", kDef},
      {"$-1", kDef},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseInt32(c.text, kDef), c.expected);
  }
}

// The default comes from the caller and may itself be a value that parses, so a result of -1 does
// not tell a refused text from "-1".
TEST(ParseInt32, DefaultIsTheFieldsOwn) {
  EXPECT_EQ(parseInt32("", -1), -1);
  EXPECT_EQ(parseInt32("oops", -1), -1);
  EXPECT_EQ(parseInt32("7", -1), 7);
}

struct Int64Case {
  const char* text;
  std::int64_t expected;
};

// The sign now sits in bit 63: $FFFFFFFF, which is -1 in 32 bits, is 4294967295 here, and it takes
// sixteen F digits to reach -1.
TEST(ParseInt64, UsesSixtyFourBitLimits) {
  constexpr std::int64_t kDef64 = 4242;
  const Int64Case cases[] = {
      {"3000000000", 3000000000LL},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"-1", -1},
      {"$FFFFFFFFFFFFFFFF", -1},
      {"0x7FFFFFFFFFFFFFFF", std::numeric_limits<std::int64_t>::max()},
      {"$FFFFFFFF", 4294967295LL},
      {"9223372036854775808", kDef64},
      {"-9223372036854775809", kDef64},
      {"$1FFFFFFFFFFFFFFFF", kDef64},
      // 18 digits and fewer are summed directly, longer ones checked as read
      {"999999999999999999", 999999999999999999LL},
      {"-999999999999999999", -999999999999999999LL},
      {"0000000000000000000000012", 12},
      {"-00000000000000000009223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"99999999999999999999", kDef64},
      {"18446744073709551616", kDef64},
      {"12345678901234567x", kDef64},
      {"1234567890123456789x", kDef64},
      {"not a number", kDef64},
      {"", kDef64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseInt64(c.text, kDef64), c.expected);
  }
}

TEST(IntegerBytes, AreLittleEndian) {
  std::uint8_t b[8] = {};
  storeInt32(b, -3);
  // -3 is FFFFFFFD in hexadecimal, and its lowest byte, FD, comes first.
  EXPECT_EQ((std::vector<int>(b, b + 4)), (std::vector<int>{0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(loadInt32(b), -3);
  // This overwrites all eight bytes, including those left by -3. The value is B2D05E00 in
  // hexadecimal; bit 31 is set, yet the upper four bytes must be zero, not a copied sign.
  storeInt64(b, 3000000000LL);
  EXPECT_EQ((std::vector<int>(b, b + 8)), (std::vector<int>{0x00, 0x5E, 0xD0, 0xB2, 0, 0, 0, 0}));
  EXPECT_EQ(loadInt64(b), 3000000000LL);
}

TEST(TextBytes, StopAtZeroAndNeverPassTheWidth) {
  // With no zero among the four bytes, the array's width ends the text.
  const std::uint8_t full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(textBytes(full), "abcd");
  const std::uint8_t ended[4] = {'a', 0, 'c', 'd'};
  EXPECT_EQ(textBytes(ended), "a");
  // A zero in first place means an empty text, whatever bytes follow it.
  const std::uint8_t empty[4] = {0, 'x', 'y', 'z'};
  EXPECT_EQ(textBytes(empty), "");
}

}  // namespace
}  // namespace tbl
