// A whole table file in memory, for what looks at every byte of it (check,
// diff, merge, the rules across tables), read under the readers' lock as
// every reader reads a table.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "field_codec.h"
#include "file_step.h"
#include "layout.h"
#include "table_format.h"
#include "table_read.h"
#include "table_shape.h"

namespace tbl {

struct TableImage {
  std::size_t recordSize = 0;
  std::unique_ptr<std::uint8_t[]> data;
  std::span<const std::uint8_t> bytes;  // the whole file, in data

  std::size_t count() const;  // whole records after the count header
  std::span<const std::uint8_t> record(std::size_t index) const {
    return {bytes.data() + offsetOf(index), recordSize};
  }
  // The record's key: its int32 at offset 0.
  std::int32_t key(std::size_t index) const { return loadInt32(record(index).data()); }
  // The count header; nullopt when the file is too short to hold one.
  std::optional<std::int32_t> header() const;
  // Bytes after the last whole record.
  std::span<const std::uint8_t> stray() const;
  // How the length and count header fit the record size, by the rule the
  // session applies at open.
  TableShape shape() const;
  // The file offset of a record's first byte.
  std::size_t offsetOf(std::size_t index) const {
    return static_cast<std::size_t>(format::recordOffset(static_cast<std::int64_t>(index),
                                                         static_cast<std::int64_t>(recordSize)));
  }
};

// A copy of bytes held as a table's image (a file git keeps, say).
TableImage imageOf(std::span<const std::uint8_t> bytes, const TableLayout& layout);
// A table read whole (readWholeTable), kept as the table's image.
TableImage imageOf(WholeTable&& whole, const TableLayout& layout);

// Record indices ordered by key, the records of one key in file order;
// empty when the records already stand in that order.
std::vector<std::uint32_t> keyOrder(const TableImage& image);

// Reads the file as the table's; nullopt with failure set when it cannot
// be opened or read.
std::optional<TableImage> loadTableImage(const std::string& path, const TableLayout& layout,
                                         OpenFailure& failure);

}  // namespace tbl
