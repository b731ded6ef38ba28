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

  // Asks the processor for v's first slot ahead of its use: over a table
  // larger than the cache, each lookup would otherwise wait on memory.
  void prefetch(Slot v) const {
    const std::size_t at = hash(v);
    __builtin_prefetch(&slots_[at]);
    if constexpr (!std::is_empty_v<Payload>) __builtin_prefetch(&payload_[at]);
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

// How many records ahead a walk over a table asks for the slot it will
// look at: enough lookups under way to hide the memory's latency.
inline constexpr std::size_t kPrefetchAhead = 16;

// Whether values from low to high are few enough, against n records, to be
// looked up by their place in a table of them.
inline bool denseEnough(std::int64_t low, std::int64_t high, std::size_t n) {
  const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  return span < std::max<std::uint64_t>(std::uint64_t{4} * n, std::uint64_t{1} << 16);
}

// Whether the values from low to high stay apart cast to 32 bits: all
// within int32's range, or all within uint32's.
inline bool fits32(std::int64_t low, std::int64_t high) {
  return (low >= std::numeric_limits<std::int32_t>::min() &&
          high <= std::numeric_limits<std::int32_t>::max()) ||
         (low >= 0 && high <= std::numeric_limits<std::uint32_t>::max());
}

// For i from 0 to n - 1 in order, calls repeat(i, first) for each i whose
// value(i) an earlier one holds, first being the earliest that does: by
// place when the values lie close together, else by hashing. Nothing is
// gathered, so the repeats come out as they are found.
template <class Value, class Repeat>
void eachRepeat(std::size_t n, Value value, Repeat repeat) {
  if (n == 0) return;
  std::int64_t low = value(0), high = low;
  for (std::size_t i = 1; i < n; ++i) {
    const std::int64_t v = value(i);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  if (denseEnough(low, high, n)) {
    std::vector<std::uint32_t> first(static_cast<std::size_t>(high - low) + 1, kNone);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kPrefetchAhead < n) {
        __builtin_prefetch(&first[static_cast<std::size_t>(value(i + kPrefetchAhead) - low)]);
      }
      std::uint32_t& slot = first[static_cast<std::size_t>(value(i) - low)];
      if (slot == kNone) {
        slot = static_cast<std::uint32_t>(i);
      } else {
        repeat(i, static_cast<std::size_t>(slot));
      }
    }
    return;
  }
  const auto hashed = [&](auto slotType) {
    using Slot = decltype(slotType);
    HashSlots<Slot, std::uint32_t> firsts(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kPrefetchAhead < n) firsts.prefetch(static_cast<Slot>(value(i + kPrefetchAhead)));
      if (const std::uint32_t* first =
              firsts.insert(static_cast<Slot>(value(i)), static_cast<std::uint32_t>(i))) {
        repeat(i, static_cast<std::size_t>(*first));
      }
    }
  };
  if (fits32(low, high)) {
    hashed(std::uint32_t{});
  } else {
    hashed(std::uint64_t{});
  }
}

}  // namespace tbl::rules
