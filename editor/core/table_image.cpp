/*
 * Reads a table's bytes as records of one fixed size: the whole records are counted, and whatever
 * follows the last of them is the stray tail. Sorting by key moves no bytes but yields record
 * indexes in key order. An image, by contrast, owns a copy of the bytes given.
 */
#include "table_image.h"

#include <algorithm>
#include <utility>

#include "field_codec.h"

namespace tbl {

std::size_t TableView::count() const {
  return static_cast<std::size_t>(format::recordCount(static_cast<std::int64_t>(bytes.size()),
                                                      static_cast<std::int64_t>(recordSize)));
}

std::span<const std::uint8_t> TableView::stray() const {
  const std::size_t end = offsetOf(count());
  if (bytes.size() <= end) return {};
  return {bytes.data() + end, bytes.size() - end};
}

TableShape TableView::shape() const {
  return shapeOf(static_cast<std::int64_t>(bytes.size()), header(), static_cast<int>(recordSize));
}

std::vector<std::uint32_t> keyOrder(const TableView& image) {
  const std::size_t n = image.count();
  bool ordered = true;
  for (std::size_t i = 1; i < n && ordered; ++i) ordered = image.key(i - 1) <= image.key(i);
  // Empty means file order already is key order, as with no records or one.
  if (ordered) return {};

  // A stable radix sort on the key's two halves keeps file order within a key.
  std::vector<std::uint32_t> order(n), next(n);
  std::vector<std::uint32_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = static_cast<std::uint32_t>(i);
    // Flipping the sign bit lets unsigned halves sort signed keys: -1 becomes 0x7FFFFFFF, 0
    // becomes 0x80000000.
    keys[i] = static_cast<std::uint32_t>(image.key(i)) ^ 0x80000000u;  // signed order
  }
  std::vector<std::size_t> start(std::size_t{1} << 16);
  // Low half first: the second pass keeps its order among equal high halves.
  for (int shift : {0, 16}) {
    std::fill(start.begin(), start.end(), 0);
    for (std::uint32_t i : order) ++start[keys[i] >> shift & 0xFFFF];
    std::size_t sum = 0;
    // Turns counts into first positions: 2, 0, 3 become 0, 2, 2.
    for (std::size_t& s : start) sum += std::exchange(s, sum);
    for (std::uint32_t i : order) next[start[keys[i] >> shift & 0xFFFF]++] = i;
    order.swap(next);
  }
  return order;
}

TableImage imageOf(std::span<const std::uint8_t> bytes, const TableLayout& layout) {
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), data.get());
  return TableImage(layout, std::move(data), bytes.size());
}

}  // namespace tbl
