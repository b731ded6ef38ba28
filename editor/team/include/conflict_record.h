// The conflicts a merge left in a table file, kept as state where git keeps
// the merge in progress (one record per path under the git folder's
// tbl-conflicts/) until each is resolved or the merge is given up; and the
// choices that resolve them, applied to the file's bytes all or nothing.
// tblcli's conflicts and resolve and the editor's merge window share it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "git_repo.h"
#include "layout.h"
#include "new_table_file.h"
#include "record_codec.h"
#include "table_merge.h"

namespace tbl::team {

using Bytes = std::vector<std::uint8_t>;

// One conflict as recorded: the record by key and occurrence in the merged
// file, the box (or the bytes no box covers, or the whole record), and each
// side's bytes of it (nullopt where a side has no record).
struct RecordedConflict {
  std::int32_t key = 0;
  std::uint32_t occurrence = 0;  // the key's records before it in the file
  std::string box;               // "Edit2"; "-" the bytes no box covers; "" the whole record
  ConflictKind kind = ConflictKind::BothChanged;
  std::array<std::optional<Bytes>, 3> part;     // base, ours, theirs: the box's bytes
  std::array<std::optional<Bytes>, 3> records;  // the same sides' whole records
};

struct ConflictRecord {
  std::string path;   // in the repository, '/' between folders
  std::string table;  // the table's file name (HairColour.tbl)
  std::string head;   // the commit HEAD named when the merge ran
  // git's id of the file as the merge (or the last resolve) left it: a
  // conflict staged unresolved where git keeps no state of the merge (a
  // stash applied) is told by it from a merge given up.
  std::string merged;
  SideNames sides;
  std::vector<RecordedConflict> conflicts;
};

// The merge's conflicts as a record (texts of bytes taken from in).
ConflictRecord recordOf(const std::string& path, const TableLayout& layout, const MergeInputs& in,
                        const std::vector<Conflict>& conflicts);

// The record as JSON text, and back; nullopt with error set when the text
// is no record.
std::string encodeRecord(const ConflictRecord& record);
std::optional<ConflictRecord> decodeRecord(const std::string& text, std::string& error);

// The record's file for a path in the repository; nullopt outside one.
std::optional<std::string> recordFile(const std::string& path);

// Written whole or not at all (beside it, then renamed); an empty record
// removes the file. False with error set when it cannot be.
bool saveRecord(const ConflictRecord& record, std::string& error);
bool removeRecord(const std::string& path, std::string& error);

// The record of path when one is kept and still belongs to the merge in
// progress. A record left by a merge that has since been committed past or
// given up (HEAD moved; or no merge waits, git holds no conflict for the
// path and the index holds another file than the merge left) is stale: it
// is removed and nullopt returned.
std::optional<ConflictRecord> liveRecord(const std::string& path, std::string& error);

// Every path with a live record.
std::vector<std::string> recordedPaths();

// The path of a file as git names it from the repository's top.
std::optional<std::string> repositoryPath(const std::string& file);

// The index of the file's record with key and occurrence (the key's
// records before it); nullopt when the file holds none.
std::optional<std::size_t> recordIndex(std::span<const std::uint8_t> file,
                                       const TableLayout& layout, std::int32_t key,
                                       std::uint32_t occurrence);

// A merge made again from git's index stages (1 base, 2 ours, 3 theirs) of
// a conflicted path, for a clone whose merge ran without the driver: the
// merged file's bytes and its conflicts. nullopt with error set when git
// holds no such stages or one is not the table's.
struct StagedMerge {
  Bytes merged;
  ConflictRecord record;
};
std::optional<StagedMerge> mergeStages(const std::string& path, const TableLayout& layout,
                                       std::string& error);

// How a conflict is to be resolved.
enum class Choice {
  Ours,    // ours' bytes
  Theirs,  // theirs' bytes
  Base,    // the base's bytes (none for a record both sides added)
  Value,   // bytes the caller gives for the box
  Keep,    // what the file holds now (an edit made by hand)
  Both,    // both added one key: ours' record stays, theirs' is added under newKey
};

struct Resolution {
  Choice choice = Choice::Ours;
  Bytes value;              // Value: the box's bytes (boxValue)
  std::int32_t newKey = 0;  // Both
};

// The bytes box would hold with text typed into it in record (a box of the
// edited rows, or "-" never); the refusal when the text does not fit.
std::optional<TextRefusal> boxValue(const TableLayout& layout, std::span<const std::uint8_t> record,
                                    const std::string& box, const std::string& text, Bytes& value);

// Applies resolution to the chosen conflicts of record (indices into
// record.conflicts) in the file's bytes. The file is changed in memory
// only; the resolved conflicts leave record and the occurrences of the
// others follow a record deleted or added. Nothing changes and error is set
// when a choice cannot be made (no base for a record both sides added, a
// record the file no longer holds, a new key already held, ...).
bool applyResolution(const TableLayout& layout, Bytes& file, ConflictRecord& record,
                     const std::vector<std::size_t>& chosen, const Resolution& resolution,
                     std::string& error);

// What writing a resolution did: each step's failure as data, for the
// front to word.
struct ResolvedWrite {
  std::optional<OpenFailure> openFailure;  // the table could not be held for writing
  std::optional<FileFailure> fileFailure;  // writing it failed
  bool committed = false;                  // the new file is in place (even if a later step failed)
  std::string recordError;                 // the record of what is left could not be written
  bool staged = false;                     // nothing was left and git add staged the file
  bool stageFailed = false;                // nothing was left but git add failed
  bool ok() const { return !openFailure && !fileFailure && recordError.empty() && !stageFailed; }
};

// Writes the resolved bytes over the table (held from before it was read
// when table is given, else opened now) and the record of what is left:
// the record first, put back as it was when the file cannot be written;
// the file whole or not at all (as import writes), only when it changed;
// and once no conflict is left, the file staged (git add). The editor's
// merge window and tblcli resolve both save through it.
ResolvedWrite writeResolution(const std::string& file, const TableLayout& layout,
                              const Bytes& before, const Bytes& resolved,
                              const ConflictRecord& original, const ConflictRecord& left,
                              NewTableFile* table = nullptr);

}  // namespace tbl::team
