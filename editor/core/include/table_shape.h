// How a table file's length and count header agree with a table's record
// size. The list is built from the length alone; this tells what does not
// fit, so the user can be warned that the rows may be another table's or
// that bytes will be cut.
#pragma once

#include <cstdint>
#include <optional>

namespace tbl {

struct TableShape {
  std::int64_t records = 0;              // whole records after the header
  std::int64_t strayBytes = 0;           // bytes after the last whole record
  std::optional<std::int32_t> header{};  // the count header; none below 4 bytes

  bool headerDisagrees() const { return header && *header != records; }
  bool fits() const { return strayBytes == 0 && !headerDisagrees(); }
};

TableShape shapeOf(std::int64_t length, std::optional<std::int32_t> header, int recordSize);

}  // namespace tbl
