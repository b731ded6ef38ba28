// Integer values looked up by hashing: sized once for the values it will
// hold, so that a lookup costs the same however large the table. Open
// addressing with linear probing; values that fit 32 bits take 4 bytes a
// slot, others 8.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace tbl::rules {

template <class Slot, class Payload>
class HashSlots {
 public:
  // Room for n values, at most two thirds of the slots used.
  explicit HashSlots(std::size_t n)
      : slots_(std::bit_ceil(std::max<std::size_t>(16, n + n / 2)), kEmpty),
        payload_(std::is_empty_v<Payload> ? 0 : slots_.size()),
        mask_(slots_.size() - 1) {}

  // The payload v was inserted with, or null when v is new and is inserted
  // now with p.
  const Payload* insert(Slot v, Payload p) {
    if (v == kEmpty) {
      if (hasEmpty_) return &emptyPayload_;
      hasEmpty_ = true;
      emptyPayload_ = p;
      return nullptr;
    }
    for (std::size_t at = hash(v);; at = (at + 1) & mask_) {
      if (slots_[at] == v) return std::is_empty_v<Payload> ? &emptyPayload_ : &payload_[at];
      if (slots_[at] == kEmpty) {
        slots_[at] = v;
        if constexpr (!std::is_empty_v<Payload>) payload_[at] = p;
        return nullptr;
      }
    }
  }

  bool contains(Slot v) const {
    if (v == kEmpty) return hasEmpty_;
    for (std::size_t at = hash(v);; at = (at + 1) & mask_) {
      if (slots_[at] == v) return true;
      if (slots_[at] == kEmpty) return false;
    }
  }

 private:
  // The value that marks a free slot; whether it is held is kept aside.
  static constexpr Slot kEmpty = std::numeric_limits<Slot>::max();

  std::size_t hash(Slot v) const {
    // Fibonacci hashing: keys in a run spread over the slots.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ull) >>
                                    (64 - std::countr_zero(slots_.size()))) &
           mask_;
  }

  std::vector<Slot> slots_;
  std::vector<Payload> payload_;
  std::size_t mask_;
  bool hasEmpty_ = false;
  Payload emptyPayload_{};
};

// No payload: a set.
struct NoPayload {};

}  // namespace tbl::rules
