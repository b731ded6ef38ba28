// A three-way merge of table files by key and occurrence, part by part
// within a record (record_merge.h): what git's merge driver, the conflicts
// of a merge and the editor's merge window all work from.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record_merge.h"
#include "record_pairing.h"
#include "table_image.h"

namespace tbl::team {

enum class ConflictKind { BothChanged, ChangedDeleted, DeletedChanged, BothAdded };

// both-changed, changed-deleted, deleted-changed, both-added.
std::string_view kindName(ConflictKind kind);

enum Side : std::size_t { kBase, kOurs, kTheirs };

struct Conflict {
  std::int32_t key = 0;
  std::uint32_t occurrence = 0;      // the key's records before it in the merged file
  const RecordPart* part = nullptr;  // null: the whole record
  ConflictKind kind = ConflictKind::BothChanged;
  std::array<std::uint32_t, 3> records{};  // base, ours, theirs; kNoRecord where a side has none
};

struct MergeInputs {
  std::array<TableImage, 3> files;  // base, ours, theirs
  std::size_t recordSize = 0;
  const std::uint8_t* record(std::size_t side, std::uint32_t index) const {
    return index == kNoRecord ? nullptr : files[side].record(index).data();
  }
  bool same(std::size_t a, std::uint32_t i, std::size_t b, std::uint32_t j) const {
    return std::memcmp(record(a, i), record(b, j), recordSize) == 0;
  }
};

// What the walk through the keys decides; the records are then written in
// ours' order, then theirs'.
struct MergePlan {
  std::vector<std::uint32_t> oursBase, oursTheirs;  // each ours record's partners
  std::vector<bool> theirsFollow;                   // theirs' records written after ours'
  // Only the records that need it: the pairing of a record deleted in ours
  // that theirs changed.
  std::unordered_map<std::uint32_t, Pairing<3>> deletedInOurs;
  std::vector<std::pair<std::int32_t, std::size_t>> repeatedKeys;  // key, records holding it
};

MergePlan planMerge(const MergeInputs& in);

// Where the merged records go, one at a time.
class MergeOutput {
 public:
  virtual ~MergeOutput() = default;
  // Zeroed room for the next record.
  virtual std::uint8_t* next() = 0;
  void put(const std::uint8_t* record, std::size_t size) { std::memcpy(next(), record, size); }
};

struct MergeTally {
  std::size_t records = 0;     // in the merged file
  std::size_t fromTheirs = 0;  // records that differ from ours' because of theirs
  std::size_t deleted = 0;     // ours' records deleted by theirs
  std::vector<Conflict> conflicts;
};

// Writes the merged records, ours' in ours' order, then those theirs adds.
// A conflicting part keeps ours' bytes; a record deleted on one side and
// changed on the other stays as changed.
MergeTally writeMerged(const MergeInputs& in, const MergePlan& plan,
                       std::span<const RecordPart> parts, MergeOutput& out);

}  // namespace tbl::team
