// What the journals share: little-endian 64-bit fields and the checksum
// that tells a whole journal from a torn one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace tbl::journal_format
