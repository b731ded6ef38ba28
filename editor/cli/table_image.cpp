/*
 * Reads a table file whole into memory and answers questions about it from the bytes and the
 * record size alone. loadTableImage must set both, since the record count, and from it the stray
 * tail, are worked out from them on each call.
 */
#include "table_image.h"

#include "field_codec.h"
#include "table_file.h"

namespace tbl::cli {

std::size_t TableImage::count() const {
  return static_cast<std::size_t>(format::recordCount(static_cast<std::int64_t>(bytes.size()),
                                                      static_cast<std::int64_t>(recordSize)));
}

// The number stored in the file, which may differ from count(), worked out from the length.
std::optional<std::int32_t> TableImage::header() const {
  if (static_cast<std::int64_t>(bytes.size()) < format::kHeaderSize) return std::nullopt;
  return loadInt32(bytes.data());
}

std::span<const std::uint8_t> TableImage::stray() const {
  const std::size_t end = offsetOf(count());
  // Also covers a file that ends before its first record would start.
  if (bytes.size() <= end) return {};
  return {bytes.data() + end, bytes.size() - end};
}

std::string fieldName(const FieldRow& row) {
  if (!row.box.empty()) return std::string(row.box) + " " + std::string(row.caption);
  // The last offset is inclusive: offset 100 and width 8 give 100-107.
  return "bytes " + std::to_string(row.offset) + "-" + std::to_string(row.offset + row.width - 1) +
         " (no box)";
}

std::optional<TableImage> loadTableImage(const std::string& path, const TableLayout& layout,
                                         std::string& error) {
  OpenResult opened = openTableFile(path, OpenMode::ReadOnly);
  if (!opened.file) {
    error = opened.error;
    return std::nullopt;
  }
  std::int64_t length = 0;
  if (IoStatus s = opened.file->length(length); !s) {
    error = path + ": " + errorText(s.error);
    return std::nullopt;
  }
  TableImage image;
  image.recordSize = static_cast<std::size_t>(layout.recordSize);
  // readAt fills the buffer in place, so it must have the file's full length beforehand.
  image.bytes.resize(static_cast<std::size_t>(length));
  if (IoStatus s = opened.file->readAt(0, image.bytes.data(), image.bytes.size()); !s) {
    error = path + ": " + errorText(s.error);
    return std::nullopt;
  }
  return image;
}

}  // namespace tbl::cli
