// The bytes of the journals' headers, listed here field by field: a journal
// left by an older tblcli or editor must still be read, so where each field
// lies must not move.
#include "journal_format.h"

#include <gtest/gtest.h>

#include <string_view>

#include "table_bytes.h"

namespace tbl::journal_format {
namespace {

using test::Bytes;

// A header's bytes: the magic, then each value little-endian in turn, with
// the header's own sum written in place of the value at sumAt.
Bytes listed(std::string_view magic, const std::vector<std::uint64_t>& values, std::size_t sumAt) {
  Bytes b(magic.begin(), magic.end());
  for (std::uint64_t v : values) test::putInt64(b, static_cast<std::int64_t>(v));
  Checksum sum;
  sum.update(b.data(), sumAt);
  bool tail = false;
  for (std::size_t i = sumAt + 8; i < b.size(); ++i) tail = tail || b[i] != 0;
  if (tail) sum.update(b.data() + sumAt + 8, b.size() - sumAt - 8);
  const std::uint64_t s = sum.finish();
  for (std::size_t i = 0; i < 8; ++i) b[sumAt + i] = static_cast<std::uint8_t>(s >> (8 * i));
  return b;
}

template <class Header>
Bytes bytesOf(const Header& h) {
  const typename Header::Bytes b = h.encode();
  return {b.begin(), b.end()};
}

TEST(JournalFormat, HeadersKeepTheirBytes) {
  struct Case {
    const char* name;
    Bytes encoded;
    Bytes expected;
  };
  JournalHeader alone;
  alone.originalLength = 0x0102030405060708;
  alone.entries = 2;
  alone.payload = 0x30;
  alone.payloadSum = 0xA1A2A3A4A5A6A7A8;
  JournalHeader named = alone;
  named.superNameLength = 12;
  named.superNameSum = 0xB1B2B3B4B5B6B7B8;
  const SuperJournalHeader super{3, 0x40, 0xC1C2C3C4C5C6C7C8};
  const Case cases[] = {
      // A change of one table leaves bytes 48-63 zero and out of the sum.
      {"journal of one table", bytesOf(alone),
       listed("tbljrnl1", {0x0102030405060708, 2, 0x30, 0xA1A2A3A4A5A6A7A8, 0, 0, 0}, 40)},
      {"journal naming a super-journal", bytesOf(named),
       listed("tbljrnl1",
              {0x0102030405060708, 2, 0x30, 0xA1A2A3A4A5A6A7A8, 0, 12, 0xB1B2B3B4B5B6B7B8}, 40)},
      {"super-journal", bytesOf(super), listed("tblsupr1", {3, 0x40, 0xC1C2C3C4C5C6C7C8, 0}, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.expected);
  }
  // And such bytes read back as the values they were made from.
  std::optional<JournalHeader> read = JournalHeader::decode(named.encode());
  ASSERT_TRUE(read);
  EXPECT_EQ(bytesOf(*read), bytesOf(named));
  std::optional<SuperJournalHeader> readSuper = SuperJournalHeader::decode(super.encode());
  ASSERT_TRUE(readSuper);
  EXPECT_EQ(bytesOf(*readSuper), bytesOf(super));
}

}  // namespace
}  // namespace tbl::journal_format
