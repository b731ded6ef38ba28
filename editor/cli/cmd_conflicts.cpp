// tblcli conflicts and resolve: the conflicts a merge left in table files,
// listed from the record the merge driver keeps in the repository, and
// resolved by key and box, the file written all or nothing and staged once
// nothing is left.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "catalogue.h"
#include "command.h"
#include "conflict_record.h"
#include "conflict_words.h"
#include "failure_words.h"
#include "file_replace.h"
#include "folder_tables.h"
#include "new_table_file.h"
#include "table_choice.h"
#include "table_format.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using team::ConflictRecord;

struct ConflictsOptions {
  // Left empty, it stands for every path runConflicts finds: those with a record, and the table
  // files git holds unmerged.
  std::vector<std::string> paths;
  std::string format = "text";
};

struct ResolveOptions {
  std::string path, key, box;
  unsigned occurrence = 0;  // from 1; 0 when not given
  bool ours = false, theirs = false, base = false, keep = false;
  std::string value;  // --value
  // An empty text can be given on purpose, so value.empty() cannot tell whether --value was on the
  // command line; this flag can.
  bool hasValue = false;
  std::string both;  // --both NEWKEY
};

// Both commands call this before any other git question. Outside a repository gitPath yields
// nothing, and the user gets a usage error instead of an empty listing.
void requireRepository() {
  if (!team::gitPath("tbl-conflicts")) throw UsageError{"not in a git repository"};
}

// Says on err when the clone's config lacks the drivers its attributes name.
void adviseUnsetDrivers(std::ostream& err) {
  const std::string advice = team::unsetDriversAdvice(team::unsetDrivers());
  if (!advice.empty()) err << "tblcli: warning: " << advice << '\n';
}

// The table files git holds conflicts for.
std::vector<std::string> unmergedTables() {
  std::vector<std::string> paths;
  // U keeps just the unmerged paths. If git cannot be run the list is empty, and runConflicts then
  // goes by the recorded paths alone.
  const auto listed = team::gitOutput({"diff", "--name-only", "--diff-filter=U"});
  if (!listed) return paths;
  std::istringstream lines(*listed);
  for (std::string line; std::getline(lines, line);) {
    // Conflicts in source files and the like are none of this tool's business: a name no table
    // layout answers to is skipped.
    if (findTable(baseName(line))) paths.push_back(line);
  }
  return paths;
}

// ls-files -u prints a line for each stage of an unmerged path and nothing for a merged one, so
// any output at all means unmerged. A git run that fails counts as merged.
bool unmerged(const std::string& path) {
  const auto listed = team::gitOutput({"ls-files", "-u", "--", path});
  return listed && !listed->empty();
}

// The conflicts of one path: its record, else a merge made again from
// git's stages; nullopt with the reason on err.
struct Listed {
  ConflictRecord record;
  // False when the conflicts come from mergeStages. The file on disk then does not hold the merge
  // yet, which the listing has to say.
  bool recorded = true;
};
// An empty result has two meanings, told apart by failed: left alone, the path simply has no
// conflicts; set, the reason is already on err. It is only ever set to true here, so one flag
// gathers the failures of a whole run over many paths.
std::optional<Listed> conflictsOf(const std::string& path, std::ostream& err, bool& failed) {
  std::string error;
  if (auto record = team::liveRecord(path, error)) return Listed{std::move(*record), true};
  // No record and no error means none was kept, and git's stages are tried next. A record that
  // cannot be read stops here, so its conflicts are not quietly replaced by a fresh merge's.
  if (!error.empty()) {
    err << "tblcli: " << error << '\n';
    failed = true;
    return std::nullopt;
  }
  if (!unmerged(path)) return std::nullopt;
  const TableLayout* layout = findTable(baseName(path));
  if (!layout) return std::nullopt;
  auto staged = team::mergeStages(path, *layout, error);
  if (!staged) {
    err << "tblcli: " << path << ": " << error << '\n';
    failed = true;
    return std::nullopt;
  }
  return Listed{std::move(staged->record), false};
}

// One file outside the work tree throws for the whole call, so nothing is listed for the others
// either.
std::vector<std::string> pathsOf(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  for (const std::string& f : files) {
    auto path = team::repositoryPath(f);
    if (!path) throw UsageError{"'" + f + "' is not in this repository's work tree"};
    paths.push_back(*path);
  }
  return paths;
}

// The table named in the record goes before the file's own name, so that conflicts are shown with
// the layout they were recorded under. The name decides only when no known table matches the
// record.
const TableLayout& layoutOf(const ConflictRecord& record, const std::string& path) {
  if (const TableLayout* t = tableNamed(record.table)) return *t;
  return resolveTable("", path);
}

void addConflictsCommand(CLI::App& command, ConflictsOptions& options) {
  command.add_option("PATH", options.paths, "Table files of the work tree (default: every one)");
  // The empty description keeps the check's own wording out of the help, where type_name already
  // shows the choices. Other formats are refused during parsing, so runConflicts need only test
  // for json.
  command.add_option("--format", options.format, "text (default) or json")
      ->check(CLI::IsMember({"text", "json"}).description(""))
      ->type_name("text|json");
}

void addResolveCommand(CLI::App& command, ResolveOptions& options) {
  command.add_option("PATH", options.path, "The conflicted table file")->required();
  command.add_option("KEY", options.key, "Only this key's conflicts");
  command.add_option("BOX", options.box, "Only this box's (Edit2; '-' the bytes no box covers)");
  command
      .add_option("--occurrence", options.occurrence,
                  "Which of the records holding KEY, from 1, when more than one does")
      ->type_name("N");
  auto* ours = command.add_flag("--ours", options.ours, "Ours' bytes");
  auto* theirs = command.add_flag("--theirs", options.theirs, "Theirs' bytes");
  auto* base = command.add_flag("--base", options.base, "The base's bytes");
  auto* keep = command.add_flag("--keep", options.keep,
                                "What the file holds now (a value set by hand with save or the "
                                "editor)");
  auto* value = command.add_option("--value", options.value, "This text for BOX, as save takes it")
                    ->type_name("TEXT");
  auto* both = command
                   .add_option("--both", options.both,
                               "A key both sides added: keep ours' record and theirs' under "
                               "NEWKEY")
                   ->type_name("NEWKEY");
  // Each choice excludes the five others, so at most one reaches runResolve and the order in which
  // it tests them does not matter. An option may not exclude itself, hence the a != b test.
  std::vector<CLI::Option*> choices{ours, theirs, base, keep, value, both};
  for (CLI::Option* a : choices) {
    for (CLI::Option* b : choices) {
      if (a != b) a->excludes(b);
    }
  }
  // This runs during parsing, after this function has returned, so options is captured by
  // reference and must outlive the parse. The command object holds it as a member.
  value->each([&options](const std::string&) { options.hasValue = true; });
}

int runConflicts(const ConflictsOptions& options, std::ostream& out, std::ostream& err) {
  requireRepository();
  adviseUnsetDrivers(err);
  std::vector<std::string> paths = pathsOf(options.paths);
  // A file can be both recorded and unmerged in git; the search keeps it from being listed twice.
  // Sorting then mixes the two sources into one order by path.
  if (options.paths.empty()) {
    paths = team::recordedPaths();
    for (const std::string& p : unmergedTables()) {
      if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
    }
    std::sort(paths.begin(), paths.end());
  }
  bool failed = false;
  std::size_t total = 0;
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const std::string& path : paths) {
    const auto listed = conflictsOf(path, err, failed);
    if (!listed) continue;
    // Merged as a binary file, git left ours' file: even with no conflict
    // the merge is not in the file yet.
    const bool unwritten = !listed->recorded && listed->record.conflicts.empty();
    // Recorded files whose conflicts are all resolved drop out here, and do not count towards the
    // exit status.
    if (listed->record.conflicts.empty() && !unwritten) continue;
    const ConflictRecord& record = listed->record;
    const TableLayout& layout = layoutOf(record, path);
    total += record.conflicts.size();
    if (options.format == "json") {
      nlohmann::ordered_json f;
      f["path"] = path;
      f["table"] = layout.fileName;
      // False tells a reader of the JSON that the file does not hold this merge yet, the same
      // thing the text form says in words.
      f["recorded"] = listed->recorded;
      f["operation"] = record.sides.operation;
      f["ours"] = record.sides.ours;
      f["theirs"] = record.sides.theirs;
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const auto& c : record.conflicts) list.push_back(conflictJson(layout, c));
      f["conflicts"] = std::move(list);
      files.push_back(std::move(f));
      // An unwritten merge adds nothing to total, so without this a run that found only such files
      // would exit with 0.
      failed = failed || unwritten;
      continue;
    }
    if (unwritten) {
      out << "tblcli: " << path
          << ": git left it unmerged, merged as a binary file (no merge driver ran); merged "
             "again from git's stages it has no conflicts: 'tblcli resolve "
          << path << "' writes that merge into the file and stages it\n";
      failed = true;
      continue;
    }
    if (!listed->recorded) {
      out << "tblcli: " << path
          << ": merged again from git's stages (no merge driver recorded these conflicts); "
             "'tblcli resolve' writes that merge into the file first\n";
    }
    out << sidesLine(path, record.sides);
    for (const auto& c : record.conflicts) printConflict(path, layout, c, record.sides, out);
  }
  // The JSON object is printed even with nothing to list, as an empty files array, so a script can
  // parse the output in each case. The text form says "no conflicts" only if nothing failed: an
  // unreadable record must not pass for a resolved one.
  if (options.format == "json") {
    nlohmann::ordered_json o;
    o["files"] = std::move(files);
    out << o.dump(1) << '\n';
  } else if (total == 0 && !failed) {
    out << "no conflicts\n";
  }
  return total || failed ? kFailed : kOk;
}

// Declared early because runResolve calls it from two places. The table passed must be the one
// opened for path, still held since the bytes in before were read.
int writeResolved(const std::string& path, const TableLayout& layout, const team::Bytes& before,
                  const team::Bytes& resolved, const ConflictRecord& record,
                  const ConflictRecord& left, NewTableFile& table, std::ostream& out,
                  std::ostream& err);

// The order is: check the options, hold and read the table, find or remake the record, pick the
// conflicts, apply the choice to copies, and write. Each refusal before writeResolved returns or
// throws with the changes still only in memory.
int runResolve(const std::string& tableName, const ResolveOptions& options, std::ostream& out,
               std::ostream& err) {
  requireRepository();
  const auto path = team::repositoryPath(options.path);
  if (!path) throw UsageError{"'" + options.path + "' is not in this repository's work tree"};
  const bool choiceGiven = options.ours || options.theirs || options.base || options.keep ||
                           options.hasValue || !options.both.empty();
  // Built once and thrown at two points. With KEY given a choice is required at once; PATH alone
  // waits until the record is known, since a merge remade without conflicts needs no choice.
  const UsageError sayHow{
      "say how: --ours, --theirs, --base, --keep, --value TEXT or --both NEWKEY"};
  if (!choiceGiven && !options.key.empty()) throw sayHow;
  // BOX comes after KEY on the command line, so a box that was given implies a key as well.
  if (options.hasValue && options.box.empty()) throw UsageError{"--value needs KEY and BOX"};
  if (!options.both.empty() && options.key.empty()) throw UsageError{"--both needs KEY"};

  const TableLayout& layout = resolveTable(tableName, options.path);
  std::string error;
  auto record = team::liveRecord(*path, error);
  if (!error.empty()) {
    err << "tblcli: " << error << '\n';
    return kFailed;
  }
  // The table is held from before it is read until it is written.
  NewTableStart start =
      beginNewTable(options.path, static_cast<std::size_t>(layout.recordSize), false);
  if (!start.file) {
    err << "tblcli: cannot open " << describe(start.failure) << '\n';
    return kCannotOpen;
  }
  // This refers into start, which therefore has to live until writeResolved has returned.
  NewTableFile& table = *start.file;
  team::Bytes file;
  {
    std::int64_t length = 0;
    // s keeps the first failure: the read is tried only if the length was obtained, and the one
    // test below covers both.
    IoStatus s = table.current()->length(length);
    if (s) {
      file.resize(static_cast<std::size_t>(length));
      s = table.current()->readAt(0, file.data(), file.size());
    }
    if (!s) {
      err << "tblcli: cannot read " << options.path << ": " << errorText(s.error) << '\n';
      return kCannotOpen;
    }
  }
  // Kept apart because file may be swapped for the remade merge below, while writeResolution still
  // needs the bytes the disk held when they were read.
  const team::Bytes before = file;
  if (!record) {
    // A merge made without the driver left ours' file: merge it again.
    auto staged = unmerged(*path) ? team::mergeStages(*path, layout, error) : std::nullopt;
    // Two cases meet here: git does not hold the path as unmerged, and error is empty, or the
    // merge could not be remade, and the message adds the reason in brackets.
    if (!staged) {
      err << "tblcli: " << options.path << ": no conflicts recorded"
          << (error.empty() ? "" : " (" + error + ")") << '\n';
      return kFailed;
    }
    // Stage 2 in git's index is ours' version. The remade merge replaces the whole file, so the
    // file must still equal that stage byte for byte; otherwise edits made by hand since the merge
    // would be lost.
    const auto ours = team::stagedBytes(*path, 2);
    if (!ours || std::string(file.begin(), file.end()) != *ours) {
      err << "tblcli: " << options.path
          << ": git's merge left it unmerged and it has changed since; nothing written\n";
      return kFailed;
    }
    // From here on file is the remade merge, not what the disk holds, and record positions are
    // looked up in these bytes.
    file = staged->merged;
    record = std::move(staged->record);
    // No conflict in it: the merge alone is written, whatever the choice.
    if (record->conflicts.empty() && options.key.empty()) {
      // Passing the same record as both the old and the remaining one tells writeResolved that
      // there was nothing to resolve and nothing is left.
      return writeResolved(options.path, layout, before, file, *record, *record, table, out, err);
    }
  }
  if (!choiceGiven) throw sayHow;

  // The conflicts chosen.
  std::vector<std::size_t> chosen;
  // Unset when KEY was not given, so no key number has to stand for "every key".
  std::optional<std::int32_t> key;
  if (!options.key.empty()) key = parseKey(options.key, "KEY");
  for (std::size_t i = 0; i < record->conflicts.size(); ++i) {
    const auto& c = record->conflicts[i];
    if (key && c.key != *key) continue;
    // The record counts occurrences from 0 and the option from 1: --occurrence 2 picks conflicts
    // whose occurrence is 1. Without the option its 0 switches the test off.
    if (options.occurrence && c.occurrence + 1 != options.occurrence) continue;
    if (!options.box.empty() && c.box != options.box) continue;
    chosen.push_back(i);
  }
  if (chosen.empty()) {
    err << "tblcli: " << options.path << ": no conflict "
        << (key ? "at key " + options.key + (options.box.empty() ? "" : " " + options.box)
                : std::string("left"))
        << "; 'tblcli conflicts " << options.path << "' lists them\n";
    return kFailed;
  }
  // Suppose key 1003 stands in two records and both have conflicts: occurrences 0 and 1 are then
  // both chosen, and the user must say which is meant. Comparing with the first chosen one is
  // enough to find a difference. Without KEY the whole file is meant, so nothing is ambiguous.
  if (key && !options.occurrence) {
    for (std::size_t i : chosen) {
      if (record->conflicts[i].occurrence != record->conflicts[chosen[0]].occurrence) {
        throw UsageError{"key " + options.key +
                         " has conflicts in more than one record; give --occurrence N"};
      }
    }
  }

  team::Resolution how;
  // choiceGiven holds by now, so falling through all five tests can only mean --both.
  how.choice = options.ours       ? team::Choice::Ours
               : options.theirs   ? team::Choice::Theirs
               : options.base     ? team::Choice::Base
               : options.keep     ? team::Choice::Keep
               : options.hasValue ? team::Choice::Value
                                  : team::Choice::Both;
  if (how.choice == team::Choice::Both) how.newKey = parseKey(options.both, "NEWKEY");
  if (how.choice == team::Choice::Value) {
    if (chosen.size() != 1) throw UsageError{"--value sets one box: name KEY and BOX"};
    const auto& c = record->conflicts[chosen[0]];
    // The record is looked up again by key and occurrence because the table may have been edited
    // since the merge, which can move or remove it.
    const auto index = team::recordIndex(file, layout, c.key, c.occurrence);
    if (!index) {
      err << "tblcli: " << options.path << ": the file holds no record with key " << c.key
          << " any more\n";
      return kFailed;
    }
    std::string typed;
    if (const auto bad = unescapeInto(options.value, typed)) {
      throw UsageError{"--value: " + describe(*bad)};
    }
    // Records follow the header back to back. With a recordSize of 100, index 2 starts at
    // kHeaderSize + 200.
    const auto at = file.begin() +
                    static_cast<std::ptrdiff_t>(
                        format::kHeaderSize + *index * static_cast<std::size_t>(layout.recordSize));
    const std::span<const std::uint8_t> current(&*at, static_cast<std::size_t>(layout.recordSize));
    // A returned value is the refusal; otherwise how.value has been filled in for applyResolution.
    if (auto refused = team::boxValue(layout, current, c.box, typed, how.value)) {
      err << "tblcli: " << describe(*refused) << "; nothing written\n";
      return kFailed;
    }
  }

  // applyResolution changes the bytes and the conflict list together, on copies. The originals
  // stay as they were because writeResolved needs the old record beside the new one to count what
  // was done.
  team::Bytes resolved = file;
  team::ConflictRecord left = *record;
  if (!team::applyResolution(layout, resolved, left, chosen, how, error)) {
    err << "tblcli: " << options.path << ": " << error << "; nothing written\n";
    return kFailed;
  }
  return writeResolved(options.path, layout, before, resolved, *record, left, table, out, err);
}

// Writes what resolve chose and says what is left.
int writeResolved(const std::string& path, const TableLayout& layout, const team::Bytes& before,
                  const team::Bytes& resolved, const ConflictRecord& record,
                  const ConflictRecord& left, NewTableFile& table, std::ostream& out,
                  std::ostream& err) {
  const team::ResolvedWrite wrote =
      team::writeResolution(path, layout, before, resolved, record, left, &table);
  // This is tested before the file's own failure: when the remaining conflicts could not be
  // recorded, the table was not written either.
  if (!wrote.recordError.empty()) {
    err << "tblcli: cannot record the conflicts left: " << wrote.recordError
        << "; nothing written\n";
    return kFailed;
  }
  if (wrote.fileFailure) {
    // Committed means the new bytes are already in place and a later step failed, so the message
    // must not claim the old file still stands.
    if (wrote.committed) {
      err << "tblcli: " << path << " was replaced, but " << describe(*wrote.fileFailure) << '\n';
    } else {
      err << "tblcli: cannot write " << describeNewFile(*wrote.fileFailure) << "; " << path
          << " is as it was\n";
    }
    return kCannotOpen;
  }
  // With 5 conflicts recorded and 2 left, this prints "3 conflicts resolved, 2 left".
  const std::size_t done = record.conflicts.size() - left.conflicts.size();
  if (record.conflicts.empty()) {
    out << path << ": merged again from git's stages with no conflicts, written";
  } else {
    out << path << ": " << done << (done == 1 ? " conflict" : " conflicts") << " resolved";
  }
  // Conflicts that remain are no failure of this run, which did what was asked: the status is 0.
  if (!left.conflicts.empty()) {
    out << ", " << left.conflicts.size() << " left\n";
    return kOk;
  }
  // The table is written and fully resolved at this point; only git add failed. The status is
  // still 1, so a script does not go on to commit an unstaged file.
  if (wrote.stageFailed) {
    out << "; none left\n";
    err << "tblcli: git add " << path << " failed; stage it yourself\n";
    return kFailed;
  }
  out << "; none left, staged (git add)\n";
  return kOk;
}

// addOptions binds the parser to options_ and run reads it afterwards, so the object must stay
// alive from one to the other. There is no table option here, as one listing can cover files of
// several tables.
class ConflictsCommand final : public Command {
 public:
  ConflictsCommand()
      : Command({"conflicts", kTeam,
                 "The conflicts a merge, rebase or cherry-pick left in table files, by file, key "
                 "and box, with the base, ours and theirs texts (from the merge driver's record, "
                 "else merged again from git's stages)",
                 "0 no conflicts; 1 conflicts listed (or a record that cannot be read)"}) {}
  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    addConflictsCommand(command, options_);
  }
  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& err) override {
    return runConflicts(options_, out, err);
  }

 private:
  ConflictsOptions options_;
};

// Works on a single file, so unlike the listing it takes the shared table option, which runResolve
// hands to resolveTable with the path.
class ResolveCommand final : public Command {
 public:
  ResolveCommand()
      : Command({"resolve", kTeam,
                 "Resolve the conflicts of PATH (all, KEY's, or KEY's BOX) with one side's "
                 "bytes, a typed value, or both records of a key both sides added; written all "
                 "or nothing, and the file staged (git add) once none is left",
                 "0 resolved; 1 the choice cannot be made (nothing written) or the write "
                 "failed",
                 true}) {}
  void addOptions(CLI::App& command, SharedOptions& shared) override {
    addResolveCommand(command, options_);
    addTableOption(command, shared);
  }
  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    return runResolve(shared.table, options_, out, err);
  }

 private:
  ResolveOptions options_;
};

}  // namespace

// The command classes are local to this file; this function and the next are how other code gets
// them.
std::unique_ptr<Command> makeConflictsCommand() {
  return std::make_unique<ConflictsCommand>();
}

std::unique_ptr<Command> makeResolveCommand() {
  return std::make_unique<ResolveCommand>();
}

}  // namespace tbl::cli
