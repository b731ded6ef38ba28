// Records of several files of one table matched by key and occurrence: the
// n-th record with key k in one file pairs with the n-th record with key k
// in every other. diff pairs two files, merge three; a record whose key
// changed is a record gone from one key and one new at another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "table_image.h"

namespace tbl::team {

inline constexpr std::uint32_t kNoRecord = std::numeric_limits<std::uint32_t>::max();

// Asks the processor for memory that a walk in another order than the
// file's will read soon.
inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// How far ahead a walk fetches.
inline constexpr std::size_t kFetchAhead = 16;

// One key and occurrence, and the record that holds it in each file
// (kNoRecord where a file has none).
template <std::size_t N>
struct Pairing {
  std::int32_t key = 0;
  std::uint32_t occurrence = 0;  // 0 for a key's first record in each file
  std::array<std::uint32_t, N> records{};
};

// Calls visit(const Pairing<N>&) for every key and occurrence that any of
// the files holds, in key order, a key's occurrences in file order.
template <std::size_t N, class Visit>
void pairRecords(const std::array<const TableImage*, N>& files, Visit&& visit) {
  std::array<std::vector<std::uint32_t>, N> orders;  // empty: the file's own order
  std::array<std::size_t, N> counts{};
  std::array<std::size_t, N> next{};
  for (std::size_t f = 0; f < N; ++f) {
    orders[f] = keyOrder(*files[f]);
    counts[f] = files[f]->count();
  }
  const auto recordAt = [&](std::size_t f) {
    return orders[f].empty() ? static_cast<std::uint32_t>(next[f]) : orders[f][next[f]];
  };
  Pairing<N> p;
  bool first = true;
  for (;;) {
    bool any = false;
    std::int32_t key = 0;
    for (std::size_t f = 0; f < N; ++f) {
      if (next[f] == counts[f]) continue;
      const std::int32_t k = files[f]->key(recordAt(f));
      if (!any || k < key) key = k;
      any = true;
    }
    if (!any) return;
    for (std::size_t f = 0; f < N; ++f) {
      const bool holds = next[f] < counts[f] && files[f]->key(recordAt(f)) == key;
      p.records[f] = holds ? recordAt(f) : kNoRecord;
      if (!holds) continue;
      ++next[f];
      if (!orders[f].empty() && next[f] + kFetchAhead < counts[f]) {
        prefetch(files[f]->record(orders[f][next[f] + kFetchAhead]).data());
      }
    }
    p.occurrence = !first && p.key == key ? p.occurrence + 1 : 0;
    p.key = key;
    first = false;
    visit(static_cast<const Pairing<N>&>(p));
  }
}

}  // namespace tbl::team
