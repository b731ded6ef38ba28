// The journals' bytes, laid out here and nowhere else: little-endian 64-bit
// fields, the checksum that tells a whole journal from a torn one, the one
// way a header's fields lie, and the headers of the journal, of its entries
// and of the super-journal, each of which encodes and decodes itself.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>
#include <type_traits>

namespace tbl::journal_format {

inline void put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline std::uint64_t get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A Fletcher-style sum over 64-bit words in four independent lanes: it runs
// at memory speed, and a torn write (a block of zeros or of older bytes)
// changes it.
class Checksum {
 public:
  void update(const std::uint8_t* p, std::size_t n) {
    if (pending_ > 0) {
      const std::size_t take = std::min(n, kBlock - pending_);
      std::memcpy(block_.data() + pending_, p, take);
      pending_ += take;
      p += take;
      n -= take;
      if (pending_ < kBlock) return;
      add(block_.data());
      pending_ = 0;
    }
    if (n >= kBlock) {
      const std::size_t blocks = n / kBlock;
      addBlocks(p, blocks);
      p += blocks * kBlock;
      n -= blocks * kBlock;
    }
    std::memcpy(block_.data(), p, n);
    pending_ = n;
  }

  std::uint64_t finish() {
    length_ += pending_;
    if (pending_ > 0) {
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(pending_), block_.end(), 0);
      add(block_.data());
    }
    std::uint64_t h = length_;
    for (int i = 0; i < 4; ++i) {
      h = (h ^ a_[i]) * 0x100000001B3ULL;
      h = (h ^ b_[i]) * 0x100000001B3ULL;
      h ^= h >> 29;
    }
    return h;
  }

 private:
  static constexpr std::size_t kBlock = 32;

  static std::uint64_t word(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::big) return get64(p);
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }

  void add(const std::uint8_t* p) { addBlocks(p, 1); }

  void addBlocks(const std::uint8_t* p, std::size_t blocks) {
    std::uint64_t a0 = a_[0], a1 = a_[1], a2 = a_[2], a3 = a_[3];
    std::uint64_t b0 = b_[0], b1 = b_[1], b2 = b_[2], b3 = b_[3];
    for (std::size_t k = 0; k < blocks; ++k, p += kBlock) {
      a0 += word(p);
      a1 += word(p + 8);
      a2 += word(p + 16);
      a3 += word(p + 24);
      b0 += a0;
      b1 += a1;
      b2 += a2;
      b3 += a3;
    }
    a_ = {a0, a1, a2, a3};
    b_ = {b0, b1, b2, b3};
    length_ += blocks * kBlock;
  }

  std::array<std::uint64_t, 4> a_{};
  std::array<std::uint64_t, 4> b_{};
  std::array<std::uint8_t, kBlock> block_{};
  std::size_t pending_ = 0;
  std::uint64_t length_ = 0;
};

inline std::uint64_t sumOf(const std::uint8_t* p, std::size_t n) {
  Checksum sum;
  sum.update(p, n);
  return sum.finish();
}

// How a header's bytes lie: a magic at 0, its 64-bit fields at their
// offsets, and at sumAt the checksum of the header's other bytes; those
// after the checksum count only when they are not all zero, so a header
// that grew fields there kept, with them zero, the sum it had before.
// Fields is a header's tie of its fields, in the order of the offsets.
template <std::size_t Size, std::size_t Fields>
struct HeaderLayout {
  using Bytes = std::array<std::uint8_t, Size>;

  std::array<std::uint8_t, 8> magic;
  std::array<std::size_t, Fields> offsets;
  std::size_t sumAt;

  template <class Tie>
  Bytes encode(const Tie& fields) const {
    Bytes b{};
    std::copy(magic.begin(), magic.end(), b.begin());
    std::size_t i = 0;
    std::apply([&](const auto&... f) { (put64(b.data() + offsets[i++], std::uint64_t(f)), ...); },
               fields);
    put64(b.data() + sumAt, sum(b));
    return b;
  }

  // Fills the fields from b; false when b holds no such header (another
  // file, or a header torn or never finished).
  template <class Tie>
  bool decode(const Bytes& b, Tie fields) const {
    if (!std::equal(magic.begin(), magic.end(), b.begin())) return false;
    if (get64(b.data() + sumAt) != sum(b)) return false;
    std::size_t i = 0;
    std::apply(
        [&](auto&... f) {
          ((f = static_cast<std::remove_reference_t<decltype(f)>>(get64(b.data() + offsets[i++]))),
           ...);
        },
        fields);
    return true;
  }

 private:
  std::uint64_t sum(const Bytes& b) const {
    Checksum s;
    s.update(b.data(), sumAt);
    const auto after = b.begin() + static_cast<std::ptrdiff_t>(sumAt + 8);
    if (std::any_of(after, b.end(), [](std::uint8_t v) { return v != 0; })) {
      s.update(b.data() + sumAt + 8, Size - sumAt - 8);
    }
    return s.finish();
  }
};

// A table's journal begins with this header:
//   0  8  magic
//   8  8  the table's length before the change
//  16  8  number of entries
//  24  8  payload bytes, after the header
//  32  8  checksum of the payload
//  40  8  checksum of bytes 0-39 (and of 48-63 when they are not zero)
//  48  8  length of the super-journal's name; 0 when the change is of this
//         table alone
//  56  8  checksum of that name
// The payload follows: per entry its head (EntryHead) and the table's
// bytes; then the super-journal's name (a file beside the journal).
struct JournalHeader {
  static constexpr std::int64_t kSize = 64;
  static constexpr HeaderLayout<kSize, 6> kLayout{
      {'t', 'b', 'l', 'j', 'r', 'n', 'l', '1'}, {8, 16, 24, 32, 48, 56}, 40};
  using Bytes = decltype(kLayout)::Bytes;

  std::int64_t originalLength = 0;
  std::uint64_t entries = 0;
  std::int64_t payload = 0;
  std::uint64_t payloadSum = 0;
  std::uint64_t superNameLength = 0;
  std::uint64_t superNameSum = 0;

 private:
  template <class Self>
  static auto fields(Self& h) {
    return std::tie(h.originalLength, h.entries, h.payload, h.payloadSum, h.superNameLength,
                    h.superNameSum);
  }

 public:
  Bytes encode() const { return kLayout.encode(fields(*this)); }
  static std::optional<JournalHeader> decode(const Bytes& b) {
    JournalHeader h;
    if (!kLayout.decode(b, fields(h))) return std::nullopt;
    return h;
  }
};

// The head of one journal entry: where the saved bytes belong in the table
// (8) and how many follow the head (8).
struct EntryHead {
  static constexpr std::int64_t kSize = 16;
  using Bytes = std::array<std::uint8_t, kSize>;

  std::int64_t offset = 0;
  std::int64_t size = 0;

  Bytes encode() const {
    Bytes b{};
    put64(b.data(), static_cast<std::uint64_t>(offset));
    put64(b.data() + 8, static_cast<std::uint64_t>(size));
    return b;
  }
  static EntryHead decode(const Bytes& b) {
    return {static_cast<std::int64_t>(get64(b.data())),
            static_cast<std::int64_t>(get64(b.data() + 8))};
  }
};

// A super-journal begins with this header:
//   0  8  magic
//   8  8  number of journals
//  16  8  bytes of their names, after the header
//  24  8  checksum of the names
//  32  8  checksum of bytes 0-31
// The names follow: per journal its length (8) and its file name.
struct SuperJournalHeader {
  static constexpr std::int64_t kSize = 40;
  static constexpr HeaderLayout<kSize, 3> kLayout{
      {'t', 'b', 'l', 's', 'u', 'p', 'r', '1'}, {8, 16, 24}, 32};
  using Bytes = decltype(kLayout)::Bytes;

  std::uint64_t journals = 0;
  std::uint64_t namesSize = 0;
  std::uint64_t namesSum = 0;

 private:
  template <class Self>
  static auto fields(Self& h) {
    return std::tie(h.journals, h.namesSize, h.namesSum);
  }

 public:
  Bytes encode() const { return kLayout.encode(fields(*this)); }
  static std::optional<SuperJournalHeader> decode(const Bytes& b) {
    SuperJournalHeader h;
    if (!kLayout.decode(b, fields(h))) return std::nullopt;
    return h;
  }
};

}  // namespace tbl::journal_format
