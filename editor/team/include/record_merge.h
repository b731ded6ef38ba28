// A three-way merge of one record, part by part. The parts are each edit
// box's field, compared as bytes, and one part for all the bytes no box
// covers (fixed values and unshown bytes), as a spreadsheet merges cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layout.h"

namespace tbl::team {

struct ByteRange {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct RecordPart {
  const FieldRow* row = nullptr;  // the box; null for the bytes no box covers
  std::vector<ByteRange> ranges;  // one for a box
};

// The table's parts: its boxes in row order, then the bytes no box covers
// when there are any.
std::vector<RecordPart> recordParts(const TableLayout& layout);

// A part's bytes of one record, one after the other.
std::vector<std::uint8_t> partBytes(const RecordPart& part, const std::uint8_t* record);

// Merges ours and theirs into out (all of one record size), each part by
// the rule: theirs' bytes where ours kept base's, ours' where theirs kept
// base's, either where they agree; else a conflict, and ours' bytes stay.
// With no base (a record both sides added) agreeing parts are taken and
// every other part is a conflict. The conflicting parts' indices go to
// conflicts. Returns true when out differs from ours.
bool mergeRecord(std::span<const RecordPart> parts, std::size_t recordSize,
                 const std::uint8_t* base, const std::uint8_t* ours, const std::uint8_t* theirs,
                 std::uint8_t* out, std::vector<std::size_t>& conflicts);

}  // namespace tbl::team
