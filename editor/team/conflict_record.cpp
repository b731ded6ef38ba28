/*
 * Merges the three staged versions of a table file record by record, keeps the conflicts left over
 * as a JSON record in a folder git names, and applies the choices made about them. mergeStages
 * builds the merged bytes and the record; saveRecord and liveRecord carry the record to and from
 * disk, and liveRecord drops it once the repository has moved on. applyResolution changes bytes
 * and record in memory, and writeResolution then puts both on disk and stages the file when no
 * conflict is left. A conflict finds its record by key and occurrence, so these must follow each
 * deletion.
 */
#include "conflict_record.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "field_codec.h"
#include "file_replace.h"
#include "hex_digits.h"
#include "table_format.h"

namespace tbl::team {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFolder = "tbl-conflicts";
// Written by encodeRecord and demanded by decodeRecord: after a change here, records already on
// disk are refused, and recordedPaths leaves them out.
constexpr int kVersion = 1;

std::string hexOf(const Bytes& bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    s += hex::digit(b >> 4);
    s += hex::digit(b);
  }
  return s;
}

// Undoes hexOf: "0a1f" gives 0 << 4 | 10 = 10 and 1 << 4 | 15 = 31. An odd length or a character
// that is no hex digit gives nullopt, while an empty text gives empty bytes, which is not the same
// as an absent side.
std::optional<Bytes> bytesOf(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  Bytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex::digitValue(text[i]), lo = hex::digitValue(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
  }
  return bytes;
}

// Indexed by side, so the order must be that of kBase, kOurs and kTheirs. The names are also the
// keys in the saved JSON.
constexpr std::array<const char*, 3> kSideNames{"base", "ours", "theirs"};

Json sidesJson(const std::array<std::optional<Bytes>, 3>& sides) {
  Json o = Json::object();
  // A side without bytes is written as null, which readSides takes as absent; an empty string
  // would come back as a side that is present with no bytes.
  for (std::size_t s = 0; s < 3; ++s) o[kSideNames[s]] = sides[s] ? Json(hexOf(*sides[s])) : Json();
  return o;
}

// Leaves a missing or null side as it finds it, so the caller must pass sides that start out
// unset. A value that is neither null nor readable hex fails the whole read.
bool readSides(const Json& o, std::array<std::optional<Bytes>, 3>& sides) {
  if (!o.is_object()) return false;
  for (std::size_t s = 0; s < 3; ++s) {
    const auto found = o.find(kSideNames[s]);
    if (found == o.end() || found->is_null()) continue;
    if (!found->is_string()) return false;
    sides[s] = bytesOf(found->get<std::string>());
    if (!sides[s]) return false;
  }
  return true;
}

// Compares with kindName, the same words encodeRecord writes. A kind missing from this list could
// be saved but not read back, and decodeRecord would refuse its whole record.
std::optional<ConflictKind> kindNamed(const std::string& name) {
  for (ConflictKind k : {ConflictKind::BothChanged, ConflictKind::ChangedDeleted,
                         ConflictKind::DeletedChanged, ConflictKind::BothAdded}) {
    if (kindName(k) == name) return k;
  }
  return std::nullopt;
}

// The parts of a record a conflict names: a box's field, or every range no
// box covers, or the whole record.
std::vector<ByteRange> rangesOf(const TableLayout& layout, const std::string& box) {
  if (box.empty()) return {{0, static_cast<std::size_t>(layout.recordSize)}};
  for (const RecordPart& part : recordParts(layout)) {
    // "-" is what recordOf writes for the part that has no row. A box the layout does not know
    // falls through to an empty list.
    if ((part.row && part.row->box == box) || (!part.row && box == "-")) return part.ranges;
  }
  return {};
}

std::size_t rangesSize(const std::vector<ByteRange>& ranges) {
  std::size_t size = 0;
  for (const ByteRange& r : ranges) size += r.size;
  return size;
}

// The bytes lie packed one range after another, as partBytes gathers them. With ranges of 2 bytes
// at offset 4 and 3 bytes at offset 10, bytes 0-1 go to 4-5 and bytes 2-4 to 10-12. The caller
// must supply at least rangesSize(ranges) bytes, since nothing is checked here.
void putPart(const std::vector<ByteRange>& ranges, const Bytes& bytes, std::uint8_t* record) {
  std::size_t at = 0;
  for (const ByteRange& r : ranges) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), r.size, record + r.offset);
    at += r.size;
  }
}

std::string recordWords(std::int32_t key, std::uint32_t occurrence) {
  std::string words = "key " + std::to_string(key);
  // Occurrences count from 0 but are shown from 1, and the first goes unmentioned: occurrence 1 of
  // key 7 reads "key 7 (occurrence 2)".
  if (occurrence) words += " (occurrence " + std::to_string(occurrence + 1) + ")";
  return words;
}

// The merged records gathered in memory.
class BytesOutput : public MergeOutput {
 public:
  BytesOutput(Bytes& bytes, std::size_t recordSize) : bytes_(bytes), size_(recordSize) {}
  // Grows the buffer by one record and returns where it starts. The pointer holds until the next
  // call, as the resize may move the buffer.
  std::uint8_t* next() override {
    bytes_.resize(bytes_.size() + size_);
    return bytes_.data() + bytes_.size() - size_;
  }

 private:
  Bytes& bytes_;
  std::size_t size_;
};

}  // namespace

// Scans from the start, reading each record's key from its first four bytes. In a file with keys
// 7, 3, 7, occurrence 1 of key 7 is index 2. Nullopt means the file holds fewer records of the key
// than asked for.
std::optional<std::size_t> recordIndex(std::span<const std::uint8_t> file,
                                       const TableLayout& layout, std::int32_t key,
                                       std::uint32_t occurrence) {
  const auto size = static_cast<std::size_t>(layout.recordSize);
  const auto count = static_cast<std::size_t>(
      format::recordCount(static_cast<std::int64_t>(file.size()), layout.recordSize));
  std::uint32_t seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (loadInt32(file.data() + format::kHeaderSize + i * size) != key) continue;
    if (seen++ == occurrence) return i;
  }
  return std::nullopt;
}

std::optional<StagedMerge> mergeStages(const std::string& path, const TableLayout& layout,
                                       std::string& error) {
  MergeInputs in;
  in.recordSize = static_cast<std::size_t>(layout.recordSize);
  for (std::size_t side : {kBase, kOurs, kTheirs}) {
    // Git numbers the stages 1 for the base, 2 for ours and 3 for theirs, one more than the side's
    // index.
    const int stage = static_cast<int>(side) + 1;
    auto bytes = stagedBytes(path, stage);
    if (!bytes) {
      if (side == kBase)
        bytes = std::string();  // both added the file
      else {
        error = std::string("git holds no ") + (side == kOurs ? "ours" : "theirs") +
                " of the file (stage :" + std::to_string(stage) +
                "): " + (side == kOurs ? "deleted in ours" : "deleted in theirs");
        return std::nullopt;
      }
    }
    const auto length = static_cast<std::int64_t>(bytes->size());
    // An empty stage passes without the size test, because a missing base was just replaced by an
    // empty string.
    if (length != 0 && !format::recordSizeFits(length, layout.recordSize)) {
      error = "stage :" + std::to_string(stage) + " is " + std::to_string(length) +
              " bytes: not a count and whole " + std::string(layout.fileName) + " records";
      return std::nullopt;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    in.files[side] = imageOf({data, bytes->size()}, layout);
  }
  StagedMerge result;
  // Leaves room for the header, whose record count is known only once writeMerged returns. The
  // count is then stored through a fresh data() pointer, since the buffer has grown in between.
  result.merged.resize(format::kHeaderSize);
  BytesOutput output(result.merged, in.recordSize);
  const std::vector<RecordPart> parts = recordParts(layout);
  const MergeTally tally = writeMerged(in, planMerge(in), parts, output);
  storeInt32(result.merged.data(), static_cast<std::int32_t>(tally.records));
  result.record = recordOf(path, layout, in, tally.conflicts);
  // liveRecord compares this with HEAD later, and discards the record when they differ.
  result.record.head = headCommit();
  result.record.sides = sideNames();
  return result;
}

// Turns the whole record into texts, replaces the one text and converts back, so the new value
// meets the same checks as any edited record. Returns the refusal if there is one. Nullopt comes
// back on success and also when no edited row has this box, in which case value is left untouched.
std::optional<TextRefusal> boxValue(const TableLayout& layout, std::span<const std::uint8_t> record,
                                    const std::string& box, const std::string& text, Bytes& value) {
  const auto rows = layout.editedRows();
  std::vector<std::string> texts = recordToTexts(layout, record);
  std::size_t at = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]->box == box) at = i;
  }
  if (at == rows.size()) return std::nullopt;
  texts[at] = text;
  Bytes built(record.size());
  if (auto refused = textsToRecord(layout, texts, built, record)) return refused;
  const FieldRow& row = *rows[at];
  value.assign(built.begin() + row.offset, built.begin() + row.offset + row.width);
  return std::nullopt;
}

ConflictRecord recordOf(const std::string& path, const TableLayout& layout, const MergeInputs& in,
                        const std::vector<Conflict>& conflicts) {
  ConflictRecord record;
  record.path = path;
  record.table = std::string(layout.fileName);
  for (const Conflict& c : conflicts) {
    RecordedConflict r;
    r.key = c.key;
    r.occurrence = c.occurrence;
    r.kind = c.kind;
    // Empty for a conflict over the whole record, the row's box for a field, "-" for the bytes
    // outside the boxes. rangesOf reads these three forms back.
    r.box = !c.part ? "" : c.part->row ? std::string(c.part->row->box) : "-";
    for (std::size_t s = 0; s < 3; ++s) {
      const std::uint8_t* bytes = in.record(s, c.records[s]);
      // A side without the record leaves both its entries unset, which applyResolution takes as
      // deleted or never there.
      if (!bytes) continue;
      r.records[s] = Bytes(bytes, bytes + in.recordSize);
      // For a conflict over the whole record, the part is the record itself.
      r.part[s] = c.part ? partBytes(*c.part, bytes) : *r.records[s];
    }
    record.conflicts.push_back(std::move(r));
  }
  return record;
}

std::string encodeRecord(const ConflictRecord& record) {
  Json o;
  o["version"] = kVersion;
  o["path"] = record.path;
  o["table"] = record.table;
  o["head"] = record.head;
  o["merged"] = record.merged;
  o["operation"] = record.sides.operation;
  o["ours"] = record.sides.ours;
  o["theirs"] = record.sides.theirs;
  Json list = Json::array();
  for (const RecordedConflict& c : record.conflicts) {
    Json e;
    e["key"] = c.key;
    e["occurrence"] = c.occurrence;
    e["box"] = c.box;
    e["kind"] = kindName(c.kind);
    e["part"] = sidesJson(c.part);
    e["records"] = sidesJson(c.records);
    list.push_back(std::move(e));
  }
  o["conflicts"] = std::move(list);
  return o.dump(1) + "\n";
}

std::optional<ConflictRecord> decodeRecord(const std::string& text, std::string& error) {
  // Parses without exceptions: broken JSON gives a discarded value, which is not an object and so
  // fails the first test below.
  const Json o = Json::parse(text, nullptr, false);
  const auto fail = [&](const std::string& why) -> std::optional<ConflictRecord> {
    error = why;
    return std::nullopt;
  };
  if (!o.is_object()) return fail("not a record of conflicts (no JSON object)");
  if (o.value("version", 0) != kVersion) return fail("a record of another version");
  ConflictRecord record;
  try {
    record.path = o.at("path").get<std::string>();
    record.table = o.at("table").get<std::string>();
    // Fields read with value() may be missing and are then empty. An empty merged rules out
    // staysStaged in liveRecord, and an empty operation makes it ask git for the side names again.
    record.head = o.value("head", "");
    record.merged = o.value("merged", "");
    record.sides.operation = o.value("operation", "");
    record.sides.ours = o.value("ours", "");
    record.sides.theirs = o.value("theirs", "");
    for (const Json& e : o.at("conflicts")) {
      RecordedConflict c;
      c.key = e.at("key").get<std::int32_t>();
      c.occurrence = e.at("occurrence").get<std::uint32_t>();
      c.box = e.at("box").get<std::string>();
      const auto kind = kindNamed(e.at("kind").get<std::string>());
      // One unreadable conflict refuses the whole record; skipping it would make the file look
      // closer to resolved than it is.
      if (!kind || !readSides(e.at("part"), c.part) || !readSides(e.at("records"), c.records)) {
        return fail("a conflict that cannot be read");
      }
      c.kind = *kind;
      record.conflicts.push_back(std::move(c));
    }
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("a record that cannot be read: ") + e.what());
  }
  return record;
}

// The record's place mirrors the file's path in the repository: "data/items.bin" becomes
// "data/items.bin.json" below the folder. recordedPaths takes the same steps backwards.
std::optional<std::string> recordFile(const std::string& path) {
  const auto folder = gitPath(kFolder);
  if (!folder) return std::nullopt;
  return *folder + "/" + path + ".json";
}

// A record without conflicts is removed rather than written. Otherwise the text goes to a
// temporary file that is renamed over the old one, so a failed write leaves the earlier record in
// place.
bool saveRecord(const ConflictRecord& record, std::string& error) {
  if (record.conflicts.empty()) return removeRecord(record.path, error);
  const auto file = recordFile(record.path);
  if (!file) {
    error = "not in a git repository";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(nativePath(*file).parent_path(), ec);
  const std::string text = encodeRecord(record);
  // The ending after ".json" keeps a leftover temporary file out of recordedPaths, which looks for
  // the extension ".json".
  const std::string temporary = *file + ".new";
  {
    std::ofstream out(nativePath(temporary), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only now. A folder
    // that could not be created above also shows up here, as a file that never opened.
    out.close();
    if (!out) {
      std::filesystem::remove(nativePath(temporary), ec);
      error = *file + ": cannot be written";
      return false;
    }
  }
  std::filesystem::rename(nativePath(temporary), nativePath(*file), ec);
  if (ec) {
    std::filesystem::remove(nativePath(temporary), ec);
    error = *file + ": " + ec.message();
    return false;
  }
  return true;
}

// Succeeds when there is nothing to remove: outside a repository, or with no such file, which
// std::filesystem::remove does not count as an error.
bool removeRecord(const std::string& path, std::string& error) {
  const auto file = recordFile(path);
  if (!file) return true;
  std::error_code ec;
  std::filesystem::remove(nativePath(*file), ec);
  if (ec) {
    error = *file + ": " + ec.message();
    return false;
  }
  return true;
}

// Returns the record if it still applies to the repository as it stands. A missing or outdated
// record gives nullopt with error untouched, while one that cannot be decoded gives nullopt with
// error set. Reading can write too: an outdated record is deleted, and side names learned late are
// saved.
std::optional<ConflictRecord> liveRecord(const std::string& path, std::string& error) {
  const auto file = recordFile(path);
  if (!file) return std::nullopt;
  std::ifstream in(nativePath(*file), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // Closed before the steps below may delete or replace the same file, which Windows refuses while
  // it is open.
  in.close();
  auto record = decodeRecord(text.str(), error);
  if (!record) {
    error = *file + ": " + error;
    return std::nullopt;
  }
  // Asked only when the answers before it leave the record in doubt: each
  // is a git run.
  const auto unmerged = [&] {
    const auto listed = gitOutput({"ls-files", "-u", "--", path});
    return listed && !listed->empty();
  };
  // Staged as merged, and not as HEAD holds it (which a merge given up
  // leaves, and whose commit would change nothing).
  const auto staysStaged = [&] {
    if (record->merged.empty()) return false;
    const auto staged = stagedId(path);
    if (!staged || *staged != record->merged) return false;
    const auto committed = gitLine({"rev-parse", "-q", "--verify", "HEAD:" + path});
    // No committed id means HEAD lacks the path, so the staged file is new and committing it would
    // change something.
    return !committed || *committed != *staged;
  };
  // A moved HEAD settles it at once. With HEAD unmoved, any one of three keeps the record: a merge
  // in progress, unmerged entries for the path, or the merged file still staged. The cheaper
  // answers come first, since || and && stop at the first that decides.
  if (record->head != headCommit() || (!mergeInProgress() && !unmerged() && !staysStaged())) {
    std::string ignored;
    removeRecord(path, ignored);
    return std::nullopt;
  }
  // A cherry-pick's driver runs before git names the commit picked.
  if (record->sides.operation.empty()) {
    record->sides = sideNames();
    if (!record->sides.operation.empty()) {
      std::string ignored;
      // A failed save is ignored: the record returned already has the names, and the next read
      // asks git again.
      saveRecord(*record, ignored);
    }
  }
  return record;
}

std::vector<std::string> recordedPaths() {
  std::vector<std::string> paths;
  const auto folder = gitPath(kFolder);
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(nativePath(*folder), ec)) return paths;
  const std::filesystem::path root = nativePath(*folder);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    if (!it->is_regular_file(ec) || p.extension() != ".json") continue;
    const auto u8 = std::filesystem::relative(p, root, ec).generic_u8string();
    std::string relative(u8.begin(), u8.end());
    // "data/items.bin.json" loses its last 5 characters and is the repository path again, with
    // forward slashes from generic_u8string.
    relative.resize(relative.size() - 5);  // .json
    std::string error;
    // Leaves out outdated records, which this call deletes, and unreadable ones, whose error is
    // dropped.
    if (liveRecord(relative, error)) paths.push_back(relative);
  }
  // Directory iteration has no set order, so the list is sorted to come out the same each time.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::optional<std::string> repositoryPath(const std::string& file) {
  const auto top = gitLine({"rev-parse", "--show-toplevel"});
  if (!top) return std::nullopt;
  std::error_code ec;
  // Both paths are resolved the same way, so a symbolic link in one of them does not hide that the
  // file lies under the root. The weak form also takes a file that does not exist.
  const auto absolute = std::filesystem::weakly_canonical(nativePath(file), ec);
  const auto root = std::filesystem::weakly_canonical(nativePath(*top), ec);
  const auto rel = absolute.lexically_relative(root);
  // With the root /w/repo, /w/repo/data/a.bin gives data/a.bin, while /w/other/b gives ../other/b,
  // whose first part shows that it lies outside. An empty result means there is no relative path,
  // as between two Windows drives.
  if (ec || rel.empty() || *rel.begin() == "..") return std::nullopt;
  const auto u8 = rel.generic_u8string();
  return std::string(u8.begin(), u8.end());
}

// Applies one resolution to the chosen conflicts, which are given as positions in
// record.conflicts. The edits go to a copy, and file and record are assigned at the very end, so a
// false return leaves both as they were. Records are edited in place first, then deletions and
// additions are made in one pass, and last the remaining conflicts are renumbered.
bool applyResolution(const TableLayout& layout, Bytes& file, ConflictRecord& record,
                     const std::vector<std::size_t>& chosen, const Resolution& resolution,
                     std::string& error) {
  const auto size = static_cast<std::size_t>(layout.recordSize);
  Bytes result = file;
  std::vector<std::size_t> deleted;  // record indices in file
  std::vector<Bytes> added;
  const auto recordAt = [&](std::size_t index) {
    return result.data() + format::kHeaderSize + index * size;
  };
  for (std::size_t i : chosen) {
    const RecordedConflict& c = record.conflicts[i];
    const std::string where =
        recordWords(c.key, c.occurrence) + (c.box.empty() ? std::string() : " " + c.box);
    // Looked up in the unchanged file. The index holds for result as well, since no record is
    // removed or inserted there.
    const auto index = recordIndex(file, layout, c.key, c.occurrence);
    const bool whole = c.box.empty();
    // Keeps the file's bytes as they are, yet the conflict still counts as resolved and leaves the
    // record below.
    if (resolution.choice == Choice::Keep) continue;
    if (resolution.choice == Choice::Both) {
      if (c.kind != ConflictKind::BothAdded) {
        error = where + ": --both keeps two records of a key both sides added; this conflict is " +
                std::string(kindName(c.kind));
        return false;
      }
      continue;  // handled once per record below
    }
    std::size_t side = kOurs;
    switch (resolution.choice) {
      case Choice::Ours:
        side = kOurs;
        break;
      case Choice::Theirs:
        side = kTheirs;
        break;
      case Choice::Base:
        side = kBase;
        break;
      default:
        // Value arrives here too, but is dealt with below before side is used.
        break;
    }
    if (resolution.choice == Choice::Value) {
      if (whole || !index) {
        error = where + (whole ? ": a whole record takes --ours, --theirs or --base, not a value"
                               : ": the file holds no such record any more");
        return false;
      }
      const auto ranges = rangesOf(layout, c.box);
      // putPart reads as many bytes as the ranges ask for, so a shorter value would be read past
      // its end.
      if (rangesSize(ranges) != resolution.value.size()) {
        error = where + ": the value does not fit the box";
        return false;
      }
      putPart(ranges, resolution.value, recordAt(*index));
      continue;
    }
    const std::optional<Bytes>& bytes = whole ? c.records[side] : c.part[side];
    if (!bytes) {
      if (!whole) {
        error = where + ": " +
                (side == kBase ? "the base has no such record (both sides added it)"
                               : "that side has no such record");
        return false;
      }
      // That side deleted the record: so does the choice.
      if (index && std::find(deleted.begin(), deleted.end(), *index) == deleted.end()) {
        deleted.push_back(*index);
      }
      continue;
    }
    if (!index) {
      if (!whole) {
        error = where + ": the file holds no such record any more";
        return false;
      }
      added.push_back(*bytes);  // a record deleted since comes back
      continue;
    }
    putPart(rangesOf(layout, c.box), *bytes, recordAt(*index));
  }
  if (resolution.choice == Choice::Both) {
    // Keyed by record, so several conflicts in different boxes of one record make a single entry
    // and its two versions are kept once.
    std::map<std::pair<std::int32_t, std::uint32_t>, const RecordedConflict*> records;
    for (std::size_t i : chosen) {
      const RecordedConflict& c = record.conflicts[i];
      records.emplace(std::pair{c.key, c.occurrence}, &c);
    }
    if (recordIndex(file, layout, resolution.newKey, 0)) {
      error = "key " + std::to_string(resolution.newKey) + " is already held by a record";
      return false;
    }
    if (records.size() != 1) {
      error = "--both keeps the two records of one key: name the key";
      return false;
    }
    const RecordedConflict& c = *records.begin()->second;
    const auto index = recordIndex(file, layout, c.key, c.occurrence);
    if (!index || !c.records[kOurs] || !c.records[kTheirs]) {
      error = recordWords(c.key, c.occurrence) + ": the file holds no such record any more";
      return false;
    }
    // Ours replaces the whole record in its place, and theirs is appended under the new key, so
    // the two no longer share a key.
    std::copy(c.records[kOurs]->begin(), c.records[kOurs]->end(), recordAt(*index));
    Bytes theirs = *c.records[kTheirs];
    storeInt32(theirs.data(), resolution.newKey);
    added.push_back(std::move(theirs));
  }
  // Deleted records go; added ones follow the others.
  std::sort(deleted.begin(), deleted.end());
  Bytes out(result.begin(), result.begin() + format::kHeaderSize);
  const auto count = static_cast<std::size_t>(format::recordCount(
      static_cast<std::int64_t>(result.size()), static_cast<std::int64_t>(size)));
  for (std::size_t i = 0; i < count; ++i) {
    if (std::binary_search(deleted.begin(), deleted.end(), i)) continue;
    out.insert(out.end(), recordAt(i), recordAt(i) + size);
  }
  for (const Bytes& a : added) out.insert(out.end(), a.begin(), a.end());
  // Bytes after the last whole record stay where they were.
  out.insert(out.end(),
             result.begin() + static_cast<std::ptrdiff_t>(format::kHeaderSize + count * size),
             result.end());
  // The header's count is rewritten only when records came or went: 10 records with 2 deleted and
  // 1 added give 9. Otherwise the header stays byte for byte.
  if (!deleted.empty() || !added.empty()) {
    if (out.size() < static_cast<std::size_t>(format::kHeaderSize)) out.resize(format::kHeaderSize);
    storeInt32(out.data(), static_cast<std::int32_t>(count - deleted.size() + added.size()));
  }

  // The resolved conflicts leave the record; the others' occurrences follow
  // the records deleted before them.
  std::vector<std::pair<std::int32_t, std::uint32_t>> gone;
  for (std::size_t d : deleted) {
    const std::int32_t key = loadInt32(file.data() + format::kHeaderSize + d * size);
    std::uint32_t occurrence = 0;
    for (std::size_t j = 0; j < d; ++j) {
      // Adds 1 for each earlier record of the same key: in a file with keys 7, 3, 7, 7, the
      // deleted index 2 is occurrence 1.
      occurrence += loadInt32(file.data() + format::kHeaderSize + j * size) == key;
    }
    gone.emplace_back(key, occurrence);
  }
  std::vector<RecordedConflict> left;
  for (std::size_t i = 0; i < record.conflicts.size(); ++i) {
    if (std::find(chosen.begin(), chosen.end(), i) != chosen.end()) continue;
    RecordedConflict c = record.conflicts[i];
    const std::uint32_t before = c.occurrence;
    // Compares with the occurrence before any change. If occurrences 0 and 2 of a key are gone,
    // occurrence 3 drops by two to 1; comparing with the running value would stop at 2, since 2 <
    // 2 fails. Added records follow all others and shift nothing.
    for (const auto& [key, occurrence] : gone) c.occurrence -= key == c.key && occurrence < before;
    left.push_back(std::move(c));
  }
  record.conflicts = std::move(left);
  file = std::move(out);
  return true;
}

// Writes the result of applyResolution in an order that can be undone: open the new table, save
// the record, commit the file, and put the original record back if the commit fails. The caller
// may pass a table it has already opened; otherwise one is opened here, and only if the bytes
// changed.
ResolvedWrite writeResolution(const std::string& file, const TableLayout& layout,
                              const Bytes& before, const Bytes& resolved,
                              const ConflictRecord& original, const ConflictRecord& left,
                              NewTableFile* table) {
  ResolvedWrite done;
  const auto size = static_cast<std::size_t>(layout.recordSize);
  std::unique_ptr<NewTableFile> opened;
  if (!table && resolved != before) {
    NewTableStart start = beginNewTable(file, size, false);
    if (!start.file) {
      done.openFailure = start.failure;
      return done;
    }
    opened = std::move(start.file);
    table = opened.get();
  }
  // With no conflicts left, this removes the record. A failure stops here, before the table file
  // is replaced.
  if (!saveRecord(left, done.recordError)) return done;
  if (resolved != before) {
    const auto count = static_cast<std::size_t>(
        format::recordCount(static_cast<std::int64_t>(resolved.size()), layout.recordSize));
    for (std::size_t i = 0; i < count; ++i) {
      std::copy_n(resolved.data() + format::kHeaderSize + i * size, size, table->next());
    }
    done.fileFailure = table->commit();
    done.committed = table->committed();
    // A failure reported after the file was replaced does not count here: the new bytes are in
    // place, so the new record must stay with them.
    if (done.fileFailure && !done.committed) {
      std::string ignored;
      saveRecord(original, ignored);
      return done;
    }
  }
  if (!left.conflicts.empty() && resolved != before) {
    // What is left belongs to the file as it is now.
    ConflictRecord now = left;
    // staysStaged in liveRecord compares this id with the staged one, so it has to be taken after
    // the commit, from the file's new content.
    if (auto id = blobId(file)) now.merged = *id;
    std::string ignored;
    saveRecord(now, ignored);
  }
  // Runs even when the bytes did not change, as after Keep: staging is what tells git that the
  // conflict is settled.
  if (left.conflicts.empty()) {
    // Tests for a value and not for text, since a successful git add prints nothing.
    done.staged = gitOutput({"add", "--", file}).has_value();
    done.stageFailed = !done.staged;
  }
  return done;
}

}  // namespace tbl::team
