// tblcli merge: a three-way merge of table files by key and occurrence,
// part by part within a record; git's merge driver for table files.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "command.h"
#include "conflict_record.h"
#include "conflict_words.h"
#include "failure_words.h"
#include "field_codec.h"
#include "field_words.h"
#include "new_table_file.h"
#include "output_file.h"
#include "record_codec.h"
#include "table_choice.h"
#include "table_format.h"
#include "table_merge.h"
#include "table_read.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

struct MergeOptions {
  std::string base, ours, theirs;
  std::string output;  // empty: written over ours
  std::string path;    // the file's name in the repository, which names the table
  std::string report;  // the conflicts as JSON, when not empty
};

using team::Conflict;
using team::ConflictKind;
using team::kBase;
using team::kNoRecord;
using team::kOurs;
using team::kTheirs;
using team::RecordPart;
using Inputs = team::MergeInputs;

// The merged records go straight into the new file.
class NewFileOutput : public team::MergeOutput {
 public:
  explicit NewFileOutput(NewTableFile& file) : file_(file) {}
  std::uint8_t* next() override { return file_.next(); }

 private:
  NewTableFile& file_;
};

void removeReport(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(nativePath(path), ignored);
}

// The conflicts as a JSON array, one object a line, put in place whole or
// not at all.
std::optional<OutputFailure> writeReport(const std::string& path, const TableLayout& layout,
                                         const team::ConflictRecord& record) {
  std::string document = "[";
  for (std::size_t i = 0; i < record.conflicts.size(); ++i) {
    document += i ? ",\n" : "\n";
    document += conflictJson(layout, record.conflicts[i]).dump();
  }
  document += record.conflicts.empty() ? "]\n" : "\n]\n";
  OutputFile file(path);
  if (std::optional<OutputFailure> why = file.open()) return why;
  file.stream().write(document.data(), static_cast<std::streamsize>(document.size()));
  return file.commit();
}

// Reads the three files; the exit status when one cannot be read or does
// not fit the table.
std::optional<int> readInputs(const TableLayout& layout, const MergeOptions& options, Inputs& in,
                              std::ostream& err) {
  in.recordSize = static_cast<std::size_t>(layout.recordSize);
  const std::array<const std::string*, 3> paths{&options.base, &options.ours, &options.theirs};
  for (std::size_t side : {kBase, kOurs, kTheirs}) {
    OpenFailure failure;
    auto image = readWholeTable(*paths[side], layout, failure);
    if (!image) {
      err << "tblcli: cannot open " << describe(failure) << '\n';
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
    // A count that disagrees with the length is most likely another table's
    // file whose length happens to fit: merged, its records would be read
    // as this table's (the editor opens such a file read-only).
    if (const TableShape shape = image->shape(); shape.headerDisagrees()) {
      err << "tblcli: '" << *paths[side] << "' holds " << shape.records << ' ' << layout.fileName
          << " records by its length, but its count header says " << *shape.header
          << ": most likely another table's file; nothing written\n";
      return kUsage;
    }
    in.files[side] = std::move(*image);
  }
  return std::nullopt;
}

// Exit status 0 merged cleanly, 1 merged with conflicts (the file written,
// each conflict on stderr), 2 usage error or a file that is not whole
// records of the table (nothing written), 3 a file cannot be read or
// written.
int runMerge(const std::string& tableName, const MergeOptions& options, std::ostream& /*out*/,
             std::ostream& err) {
  const TableLayout& layout =
      resolveTable(tableName, options.path.empty() ? options.ours : options.path);
  Inputs in;
  if (auto code = readInputs(layout, options, in, err)) return *code;

  const team::MergePlan plan = team::planMerge(in);
  const std::string& target = options.output.empty() ? options.ours : options.output;
  std::error_code ec;
  if (!options.report.empty() &&
      (options.report == target ||
       std::filesystem::equivalent(nativePath(options.report), nativePath(target), ec))) {
    throw UsageError{"--report " + options.report + " would be written over the merged file"};
  }
  NewTableStart start = beginNewTable(target, in.recordSize, !options.output.empty());
  if (!start.file) {
    err << "tblcli: cannot write " << describe(start.failure) << '\n';
    return kCannotOpen;
  }
  NewTableFile& merged = *start.file;
  const auto failed = [&](const FileFailure& why) {
    err << "tblcli: merge failed: " << describeNewFile(why) << "; " << target << " is as it was\n";
    return kCannotOpen;
  };
  const std::vector<RecordPart> parts = team::recordParts(layout);
  NewFileOutput output(merged);
  const team::MergeTally tally = team::writeMerged(in, plan, parts, output);
  if (const std::optional<FileFailure> why = merged.complete()) return failed(*why);
  // The conflicts as a record, kept in the repository while git merges;
  // the driver is given the file's path there.
  team::ConflictRecord record = team::recordOf(options.path, layout, in, tally.conflicts);
  const bool inGit = !options.path.empty() && team::gitPath("tbl-conflicts").has_value();
  if (inGit && !record.conflicts.empty()) {
    record.head = team::headCommit();
    record.sides = team::sideNames();
  }
  // The report and the record go first: one that cannot be written leaves
  // the target as it was, and they are taken back when the merged file
  // cannot be put in place.
  const auto takeBack = [&] {
    if (!options.report.empty()) removeReport(options.report);
    std::string ignored;
    if (inGit) team::removeRecord(options.path, ignored);
  };
  if (!options.report.empty()) {
    if (const std::optional<OutputFailure> why = writeReport(options.report, layout, record)) {
      err << "tblcli: cannot write the report " << describe(*why) << "; " << target
          << " is as it was\n";
      return kCannotOpen;
    }
  }
  if (inGit) {
    std::string error;
    if (!team::saveRecord(record, error)) {
      takeBack();
      err << "tblcli: cannot record the conflicts: " << error << "; " << target
          << " is as it was\n";
      return kCannotOpen;
    }
  }
  if (const std::optional<FileFailure> why = merged.commit()) {
    if (!merged.committed()) {
      takeBack();
      return failed(*why);
    }
    err << "tblcli: " << target << " was replaced, but " << describe(*why) << '\n';
    return kCannotOpen;
  }

  if (inGit && !record.conflicts.empty()) {
    // The file as merged, to tell it staged unresolved from a merge given up.
    if (auto id = team::blobId(target)) {
      record.merged = *id;
      std::string ignored;
      team::saveRecord(record, ignored);
    }
  }

  // git's files have meaningless names: the file is named by its path in the repository.
  const std::string& file = options.path.empty() ? target : options.path;
  if (!record.conflicts.empty()) err << sidesLine(file, record.sides);
  for (const team::RecordedConflict& c : record.conflicts) {
    printConflict(file, layout, c, record.sides, err);
  }
  for (const auto& [key, held] : plan.repeatedKeys) {
    err << "tblcli: " << file << ": note: key " << key << " is held by " << held
        << " records of the merged file\n";
  }
  err << "tblcli: " << file << ": merged " << merged.count() << " records: " << tally.fromTheirs
      << " taken from theirs, " << tally.deleted << " deleted by theirs, " << tally.conflicts.size()
      << (tally.conflicts.size() == 1 ? " conflict\n" : " conflicts\n");
  return tally.conflicts.empty() ? kOk : kFailed;
}

class MergeCommand final : public Command {
 public:
  MergeCommand()
      : Command({"merge", kTeam,
                 "Three-way merge of table files by key, box by box (git's merge driver): "
                 "written over OURS or to OUT, with each conflict named on stderr",
                 "0 merged; 1 merged with conflicts (the file written, each conflict named on "
                 "stderr)"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    command.add_option("BASE", options_.base, "The common ancestor (git's %O)")->required();
    command.add_option("OURS", options_.ours, "Our version, replaced by the result (git's %A)")
        ->required();
    command.add_option("THEIRS", options_.theirs, "Their version (git's %B)")->required();
    command.add_option("-o,--output", options_.output, "Write the result to OUT instead of OURS")
        ->type_name("OUT");
    command.add_option("--path", options_.path,
                       "The file's name in the repository, which names the table (git's %P)");
    command.add_option("--report", options_.report, "Also write the conflicts to FILE.json")
        ->type_name("FILE.json");
    addTableOption(command, shared);
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    return runMerge(shared.table, options_, out, err);
  }

 private:
  MergeOptions options_;
};

}  // namespace

std::unique_ptr<Command> makeMergeCommand() {
  return std::make_unique<MergeCommand>();
}

}  // namespace tbl::cli
