// A whole table file as its table's records: the one view of a whole table
// that check, diff, merge, rekey, the rules across tables and the editor's
// notes on other tables work from, and the image in memory that holds the
// bytes, read under the readers' lock as every reader reads a table
// (table_read.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "field_codec.h"
#include "layout.h"
#include "table_format.h"
#include "table_shape.h"

namespace tbl {

// The bytes of a whole table file seen as the records of its table; it
// holds none of them.
struct TableView {
  TableView() = default;
  TableView(const TableLayout& table, std::span<const std::uint8_t> fileBytes)
      : layout(&table), recordSize(static_cast<std::size_t>(table.recordSize)), bytes(fileBytes) {}

  const TableLayout* layout = nullptr;
  std::size_t recordSize = 0;           // layout's, at hand for the loops over records
  std::span<const std::uint8_t> bytes;  // the whole file

  std::size_t count() const;  // whole records after the count header
  std::span<const std::uint8_t> record(std::size_t index) const {
    return {bytes.data() + offsetOf(index), recordSize};
  }
  // The record's key: its int32 at offset 0.
  std::int32_t key(std::size_t index) const { return loadInt32(record(index).data()); }
  // The count header; nullopt when the file is too short to hold one.
  std::optional<std::int32_t> header() const { return format::decodeCount(bytes); }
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

// A whole table file in memory: the view over bytes it holds.
struct TableImage : TableView {
  TableImage() = default;
  TableImage(const TableLayout& table, std::unique_ptr<std::uint8_t[]> fileData, std::size_t size)
      : TableView(table, {fileData.get(), size}), data(std::move(fileData)) {}

  std::unique_ptr<std::uint8_t[]> data;
};

// A copy of bytes held as a table's image (a file git keeps, say).
TableImage imageOf(std::span<const std::uint8_t> bytes, const TableLayout& layout);

// Record indices ordered by key, the records of one key in file order;
// empty when the records already stand in that order.
std::vector<std::uint32_t> keyOrder(const TableView& table);

}  // namespace tbl
