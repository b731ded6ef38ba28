#include "table_shape.h"

#include "table_format.h"

namespace tbl {

TableShape shapeOf(std::int64_t length, std::optional<std::int32_t> header, int recordSize) {
  TableShape shape;
  if (length < format::kHeaderSize) {
    shape.strayBytes = length;  // too short for a header: the first Add writes one over them
    return shape;
  }
  shape.header = header;
  shape.records = format::recordCount(length, recordSize);
  shape.strayBytes = length - format::recordOffset(shape.records, recordSize);
  return shape;
}

}  // namespace tbl
