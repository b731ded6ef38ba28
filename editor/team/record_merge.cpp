/*
 * Splits a record into parts along the layout's rows and merges three versions of a record part by
 * part. Conflicts are reported as indexes into the parts passed to mergeRecord, so callers must
 * look them up in that same list.
 */
#include "record_merge.h"

#include <cstring>

namespace tbl::team {
namespace {

bool samePart(const RecordPart& part, const std::uint8_t* a, const std::uint8_t* b) {
  for (const ByteRange& r : part.ranges) {
    if (std::memcmp(a + r.offset, b + r.offset, r.size) != 0) return false;
  }
  return true;
}

void copyPart(const RecordPart& part, const std::uint8_t* from, std::uint8_t* to) {
  for (const ByteRange& r : part.ranges) std::memcpy(to + r.offset, from + r.offset, r.size);
}

}  // namespace

// Each row with a box becomes its own part; rows without one gather in a single part, placed last.
std::vector<RecordPart> recordParts(const TableLayout& layout) {
  std::vector<RecordPart> parts;
  RecordPart uncovered;
  for (const FieldRow& row : layout.rows) {
    const ByteRange range{static_cast<std::size_t>(row.offset),
                          static_cast<std::size_t>(row.width)};
    if (!row.box.empty()) {
      parts.push_back({&row, {range}});
    } else if (!uncovered.ranges.empty() &&
               uncovered.ranges.back().offset + uncovered.ranges.back().size == range.offset) {
      // Rows at offset 36 and 40, each 4 wide, become one range of 8 bytes at 36.
      uncovered.ranges.back().size += range.size;  // neighbours read as one range
    } else {
      uncovered.ranges.push_back(range);
    }
  }
  if (!uncovered.ranges.empty()) parts.push_back(std::move(uncovered));
  return parts;
}

std::vector<std::uint8_t> partBytes(const RecordPart& part, const std::uint8_t* record) {
  std::vector<std::uint8_t> bytes;
  for (const ByteRange& r : part.ranges) {
    bytes.insert(bytes.end(), record + r.offset, record + r.offset + r.size);
  }
  return bytes;
}

// A null base means no common ancestor, so each part that differs is a conflict. Conflicts are
// appended, never cleared here.
bool mergeRecord(std::span<const RecordPart> parts, std::size_t recordSize,
                 const std::uint8_t* base, const std::uint8_t* ours, const std::uint8_t* theirs,
                 std::uint8_t* out, std::vector<std::size_t>& conflicts) {
  // Most records changed on one side at most: whole records decide them.
  const bool oursKept = base && std::memcmp(ours, base, recordSize) == 0;
  if (oursKept || std::memcmp(ours, theirs, recordSize) == 0 ||
      (base && std::memcmp(theirs, base, recordSize) == 0)) {
    std::memcpy(out, oursKept ? theirs : ours, recordSize);
    // False when all three are equal: nothing came from theirs.
    return oursKept && std::memcmp(ours, theirs, recordSize) != 0;
  }
  // Starting from ours leaves conflicting parts, and those only ours changed, with our bytes.
  std::memcpy(out, ours, recordSize);
  bool fromTheirs = false;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const RecordPart& part = parts[i];
    if (samePart(part, ours, theirs)) continue;
    if (base && samePart(part, ours, base)) {
      copyPart(part, theirs, out);
      fromTheirs = true;
    } else if (!base || !samePart(part, theirs, base)) {
      conflicts.push_back(i);
    }
  }
  return fromTheirs;
}

}  // namespace tbl::team
