#include "cmd_merge.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "failure_words.h"
#include "field_codec.h"
#include "file_replace.h"
#include "record_codec.h"
#include "record_merge.h"
#include "record_pairing.h"
#include "record_sink.h"
#include "table_choice.h"
#include "table_format.h"
#include "tblcli_app.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

enum class ConflictKind { BothChanged, ChangedDeleted, DeletedChanged, BothAdded };

std::string_view kindName(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::BothChanged:
      return "both-changed";
    case ConflictKind::ChangedDeleted:
      return "changed-deleted";
    case ConflictKind::DeletedChanged:
      return "deleted-changed";
    case ConflictKind::BothAdded:
      return "both-added";
  }
  return "";
}

std::string_view kindWords(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::BothChanged:
      return "changed in ours and in theirs";
    case ConflictKind::ChangedDeleted:
      return "changed in ours, deleted in theirs";
    case ConflictKind::DeletedChanged:
      return "deleted in ours, changed in theirs";
    case ConflictKind::BothAdded:
      return "added in ours and in theirs";
  }
  return "";
}

struct Conflict {
  std::int32_t key = 0;
  std::uint32_t occurrence = 0;      // from 0
  const RecordPart* part = nullptr;  // null: the whole record
  ConflictKind kind = ConflictKind::BothChanged;
  std::array<std::uint32_t, 3> records{};  // base, ours, theirs; kNoRecord where a side has none
};

enum Side : std::size_t { kBase, kOurs, kTheirs };

struct Inputs {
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
struct Plan {
  std::vector<std::uint32_t> oursBase, oursTheirs;  // each ours record's partners
  std::vector<bool> theirsFollow;                   // theirs' records written after ours'
  // Only the records that need it: an ours record's occurrence when not
  // its key's first, and the pairing of a record deleted in ours that
  // theirs changed.
  std::unordered_map<std::uint32_t, std::uint32_t> oursOccurrence;
  std::unordered_map<std::uint32_t, Pairing<3>> deletedInOurs;
  std::vector<std::pair<std::int32_t, std::size_t>> repeatedKeys;  // key, records holding it
};

Plan planMerge(const Inputs& in) {
  Plan plan;
  plan.oursBase.resize(in.files[kOurs].count());
  plan.oursTheirs.resize(in.files[kOurs].count());
  plan.theirsFollow.assign(in.files[kTheirs].count(), false);
  std::int32_t runKey = 0;
  std::size_t held = 0;  // records of the merged file with runKey
  const auto endRun = [&] {
    if (held > 1) plan.repeatedKeys.emplace_back(runKey, held);
  };
  pairRecords<3>({&in.files[kBase], &in.files[kOurs], &in.files[kTheirs]},
                 [&](const Pairing<3>& p) {
                   const auto [b, o, t] = p.records;
                   bool kept = false;
                   if (o != kNoRecord) {
                     plan.oursBase[o] = b;
                     plan.oursTheirs[o] = t;
                     if (p.occurrence) plan.oursOccurrence.emplace(o, p.occurrence);
                     // Deleted in theirs and unchanged in ours: gone.
                     kept = !(t == kNoRecord && b != kNoRecord && in.same(kOurs, o, kBase, b));
                   } else if (t != kNoRecord) {
                     // Added in theirs, or deleted in ours and changed in theirs.
                     kept = b == kNoRecord || !in.same(kTheirs, t, kBase, b);
                     plan.theirsFollow[t] = kept;
                     if (kept && b != kNoRecord) plan.deletedInOurs.emplace(t, p);
                   }
                   if (p.occurrence == 0) {
                     endRun();
                     runKey = p.key;
                     held = 0;
                   }
                   held += kept;
                 });
  endRun();
  return plan;
}

struct Tally {
  std::size_t fromTheirs = 0;  // records that differ from ours' because of theirs
  std::size_t deleted = 0;     // ours' records deleted by theirs
  std::vector<Conflict> conflicts;
};

// Writes the merged records, ours' in ours' order, then those theirs adds.
Tally writeMerged(const Inputs& in, const Plan& plan, std::span<const RecordPart> parts,
                  RecordSink& sink) {
  Tally tally;
  std::vector<std::size_t> conflicting;
  const TableImage& ours = in.files[kOurs];
  const std::size_t oursCount = ours.count();
  for (std::uint32_t o = 0; o < oursCount; ++o) {
    // Ours' partners stand anywhere in their files when the keys are in no order.
    if (o + kFetchAhead < oursCount) {
      for (auto [side, partners] :
           {std::pair{kBase, &plan.oursBase}, {kTheirs, &plan.oursTheirs}}) {
        if (const auto* r = in.record(side, (*partners)[o + kFetchAhead])) prefetch(r);
      }
    }
    const std::uint32_t b = plan.oursBase[o], t = plan.oursTheirs[o];
    const auto occurrence = plan.oursOccurrence.find(o);
    Conflict c{ours.key(o),
               occurrence == plan.oursOccurrence.end() ? 0 : occurrence->second,
               nullptr,
               ConflictKind::BothChanged,
               {b, o, t}};
    if (t == kNoRecord) {
      if (b != kNoRecord) {
        if (in.same(kOurs, o, kBase, b)) {
          ++tally.deleted;
          continue;
        }
        c.kind = ConflictKind::ChangedDeleted;
        tally.conflicts.push_back(c);
      }
      sink.put(in.record(kOurs, o));
      continue;
    }
    conflicting.clear();
    if (mergeRecord(parts, in.recordSize, in.record(kBase, b), in.record(kOurs, o),
                    in.record(kTheirs, t), sink.next(), conflicting)) {
      ++tally.fromTheirs;
    }
    c.kind = b == kNoRecord ? ConflictKind::BothAdded : ConflictKind::BothChanged;
    for (std::size_t i : conflicting) {
      c.part = &parts[i];
      tally.conflicts.push_back(c);
    }
  }
  const TableImage& theirs = in.files[kTheirs];
  const std::size_t theirsCount = theirs.count();
  for (std::uint32_t t = 0; t < theirsCount; ++t) {
    if (!plan.theirsFollow[t]) continue;
    sink.put(in.record(kTheirs, t));
    ++tally.fromTheirs;
    if (auto d = plan.deletedInOurs.find(t); d != plan.deletedInOurs.end()) {
      tally.conflicts.push_back({d->second.key, d->second.occurrence, nullptr,
                                 ConflictKind::DeletedChanged, d->second.records});
    }
  }
  sink.flush();
  return tally;
}

// A side's text of a conflict, as show prints it: a box's text; the bytes
// no box covers in hex; a whole record as show's lines (BOX, caption, text).
class ConflictTexts {
 public:
  ConflictTexts(const TableLayout& layout, const Inputs& in)
      : layout_(layout), rows_(layout.editedRows()), in_(in) {}

  // nullopt where the side has no record.
  std::optional<std::string> json(const Conflict& c, std::size_t side) const {
    const std::uint8_t* record = in_.record(side, c.records[side]);
    if (!record) return std::nullopt;
    if (c.part) return partText(*c.part, record);
    std::string shown;
    const auto texts = recordToTexts(layout_, {record, in_.recordSize});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      shown.append(rows_[i]->box).append("\t").append(rows_[i]->caption).append("\t");
      escapeInto(texts[i], shown);
      shown += '\n';
    }
    return shown;
  }

  // The same on one line: a whole record as BOX=TEXT words, as save takes them.
  std::string line(const Conflict& c, std::size_t side) const {
    const std::uint8_t* record = in_.record(side, c.records[side]);
    if (!record) return "none";
    if (c.part) return '"' + partText(*c.part, record) + '"';
    std::string shown;
    const auto texts = recordToTexts(layout_, {record, in_.recordSize});
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (i) shown += ' ';
      shown.append(rows_[i]->box).append("=");
      escapeInto(texts[i], shown);
    }
    return shown;
  }

 private:
  std::string partText(const RecordPart& part, const std::uint8_t* record) const {
    if (!part.row) return hexBytes(partBytes(part, record));
    return escapeText(fieldText(*part.row, {record, in_.recordSize}));
  }

  const TableLayout& layout_;
  std::vector<const FieldRow*> rows_;
  const Inputs& in_;
};

void printConflict(const std::string& file, const Conflict& c, const ConflictTexts& texts,
                   std::ostream& err) {
  err << "tblcli: " << file << ": conflict: key " << c.key;
  if (c.occurrence) err << " (occurrence " << c.occurrence + 1 << ")";
  err << ", ";
  if (!c.part) {
    err << "the whole record";
  } else if (c.part->row) {
    err << c.part->row->box << ' ' << c.part->row->caption;
  } else {
    err << "the bytes no box covers";
  }
  err << ", " << kindWords(c.kind) << ": base " << texts.line(c, kBase) << ", ours "
      << texts.line(c, kOurs) << ", theirs " << texts.line(c, kTheirs) << "; "
      << (c.kind == ConflictKind::DeletedChanged ? "theirs" : "ours")
      << (c.part ? " kept\n" : "' record kept\n");
}

void removeReport(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(nativePath(path), ignored);
}

// The conflicts as a JSON array, one object a line. A report that cannot be
// written completely is removed.
bool writeReport(const std::string& path, const std::vector<Conflict>& conflicts,
                 const ConflictTexts& texts, std::string& error) {
  std::string document = "[";
  for (std::size_t i = 0; i < conflicts.size(); ++i) {
    const Conflict& c = conflicts[i];
    nlohmann::ordered_json o;
    o["key"] = c.key;
    o["occurrence"] = c.occurrence + 1;
    if (!c.part) {
      o["box"] = nullptr;
      o["caption"] = nullptr;
    } else if (c.part->row) {
      o["box"] = c.part->row->box;
      o["caption"] = c.part->row->caption;
    } else {
      o["box"] = "-";
      o["caption"] = nullptr;
    }
    o["kind"] = kindName(c.kind);
    for (auto [name, side] : {std::pair{"base", kBase}, {"ours", kOurs}, {"theirs", kTheirs}}) {
      const auto text = texts.json(c, side);
      o[name] = text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
    }
    document += i ? ",\n" : "\n";
    document += o.dump();
  }
  document += conflicts.empty() ? "]\n" : "\n]\n";
  std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  file.write(document.data(), static_cast<std::streamsize>(document.size()));
  file.close();
  if (file) return true;
  error = path + ": " + std::strerror(errno);
  removeReport(path);  // cut short: it would say less than there is
  return false;
}

// Reads the three files; the exit status when one cannot be read or does
// not fit the table.
std::optional<int> readInputs(const TableLayout& layout, const MergeOptions& options, Inputs& in,
                              std::ostream& err) {
  in.recordSize = static_cast<std::size_t>(layout.recordSize);
  const std::array<const std::string*, 3> paths{&options.base, &options.ours, &options.theirs};
  for (std::size_t side : {kBase, kOurs, kTheirs}) {
    std::string error;
    auto image = loadTableImage(*paths[side], layout, error);
    if (!image) {
      err << "tblcli: cannot open " << error << '\n';
      return kCannotOpen;
    }
    // An empty file is an empty table (git's base when both sides added the file).
    const auto length = static_cast<std::int64_t>(image->bytes.size());
    if (length != 0 && !format::recordSizeFits(length, layout.recordSize)) {
      err << "tblcli: '" << *paths[side] << "' is " << length << " bytes: not a "
          << format::kHeaderSize << "-byte count and whole " << layout.fileName << " records ("
          << layout.recordSize << " bytes each); nothing written\n";
      return kUsage;
    }
    in.files[side] = std::move(*image);
  }
  return std::nullopt;
}

}  // namespace

void addMergeCommand(CLI::App& command, MergeOptions& options) {
  command.add_option("BASE", options.base, "The common ancestor (git's %O)")->required();
  command.add_option("OURS", options.ours, "Our version, replaced by the result (git's %A)")
      ->required();
  command.add_option("THEIRS", options.theirs, "Their version (git's %B)")->required();
  command.add_option("-o,--output", options.output, "Write the result to OUT instead of OURS")
      ->type_name("OUT");
  command.add_option("--path", options.path,
                     "The file's name in the repository, which names the table (git's %P)");
  command.add_option("--report", options.report, "Also write the conflicts to FILE.json")
      ->type_name("FILE.json");
}

int runMerge(const std::string& tableName, const MergeOptions& options, std::ostream& /*out*/,
             std::ostream& err) {
  const TableLayout& layout =
      resolveTable(tableName, options.path.empty() ? options.ours : options.path);
  Inputs in;
  if (auto code = readInputs(layout, options, in, err)) return *code;

  const Plan plan = planMerge(in);
  const std::string& target = options.output.empty() ? options.ours : options.output;
  std::error_code ec;
  if (!options.report.empty() &&
      (options.report == target ||
       std::filesystem::equivalent(nativePath(options.report), nativePath(target), ec))) {
    throw UsageError{"--report " + options.report + " would be written over the merged file"};
  }
  ReplacementStart start = beginReplacement(target, !options.output.empty());
  if (!start.replacement) {
    err << "tblcli: cannot write " << describe(start.failure) << '\n';
    return kCannotOpen;
  }
  FileReplacement& replacement = *start.replacement;
  const auto failed = [&](const std::string& why) {
    err << "tblcli: merge failed: " << why << "; " << target << " is as it was\n";
    return kCannotOpen;
  };
  std::uint8_t header[4] = {};  // the count goes in last
  if (IoStatus s = replacement.write(header, sizeof header); !s) {
    return failed("write the new file: " + errorText(s.error));
  }
  const std::vector<RecordPart> parts = recordParts(layout);
  RecordSink sink(replacement, in.recordSize);
  const Tally tally = writeMerged(in, plan, parts, sink);
  if (!sink.status()) return failed("write the new file: " + errorText(sink.status().error));
  if (format::recordOffset(static_cast<std::int64_t>(sink.count()), layout.recordSize) >=
      format::kMaxFileSize) {
    return failed("the merged file would reach 2 GiB");
  }
  storeInt32(header, static_cast<std::int32_t>(sink.count()));
  if (IoStatus s = replacement.writeAt(0, header, sizeof header); !s) {
    return failed("write the new file: " + errorText(s.error));
  }
  // The report goes first: one that cannot be written leaves the target as
  // it was, and it is taken back when the merged file cannot be put in place.
  const ConflictTexts texts(layout, in);
  if (!options.report.empty()) {
    std::string error;
    if (!writeReport(options.report, tally.conflicts, texts, error)) {
      err << "tblcli: cannot write the report " << error << "; " << target << " is as it was\n";
      return kCannotOpen;
    }
  }
  if (const std::optional<FileFailure> why = replacement.commit()) {
    if (!replacement.committed()) {
      if (!options.report.empty()) removeReport(options.report);
      return failed(describe(*why));
    }
    err << "tblcli: " << target << " was replaced, but " << describe(*why) << '\n';
    return kCannotOpen;
  }

  // git's files have meaningless names: the file is named by its path in the repository.
  const std::string& file = options.path.empty() ? target : options.path;
  for (const Conflict& c : tally.conflicts) printConflict(file, c, texts, err);
  for (const auto& [key, held] : plan.repeatedKeys) {
    err << "tblcli: " << file << ": note: key " << key << " is held by " << held
        << " records of the merged file\n";
  }
  err << "tblcli: " << file << ": merged " << sink.count() << " records: " << tally.fromTheirs
      << " taken from theirs, " << tally.deleted << " deleted by theirs, " << tally.conflicts.size()
      << (tally.conflicts.size() == 1 ? " conflict\n" : " conflicts\n");
  return tally.conflicts.empty() ? kOk : kFailed;
}

}  // namespace tbl::cli
