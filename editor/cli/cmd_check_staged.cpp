// tblcli check-staged: what the commit being made would hold, checked
// before git makes it (the pre-commit and pre-merge-commit hooks git-setup
// installs run it; so can CI): no table with unresolved conflicts, and the
// staged tables, the index's and not the work tree's, held to their
// folder's tblrules.toml.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include "catalogue.h"
#include "cmd_rules.h"
#include "command.h"
#include "conflict_record.h"
#include "file_replace.h"
#include "table_choice.h"

namespace tbl::cli {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A folder of its own for the staged files, removed when done.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    std::error_code ec;
    path_ = std::filesystem::temp_directory_path(ec) /
            ("tblcli-staged-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_, ec);
    made_ = !ec;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (made_) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool made() const { return made_; }
  std::string file(const std::string& name) const {
    const auto u8 = (path_ / name).u8string();
    return std::string(u8.begin(), u8.end());
  }
  std::string path() const { return file(""); }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

// The staged tables of one folder that has rules, checked as the index
// holds them; the findings' lines, named from the repository's top, go to
// err. False when an error is found or the check cannot be made.
bool checkStagedFolder(const std::string& folder, const std::vector<std::string>& staged,
                       std::ostream& err) {
  ScratchFolder scratch;
  if (!scratch.made()) {
    err << "tblcli: cannot make a folder for the staged tables of " << folder << '\n';
    return false;
  }
  const std::string prefix = folder.empty() ? "" : folder + "/";
  for (const std::string& path : staged) {
    const auto bytes = team::stagedBytes(path);
    const std::string name = path.substr(prefix.size());
    if (!bytes || !writeBytes(scratch.file(name), *bytes)) {
      err << "tblcli: cannot read the staged " << path << '\n';
      return false;
    }
  }
  std::ostringstream out, problems;
  const int code = runCheckFolder(scratch.path(), "", false, out, problems);
  std::string said = problems.str();
  for (std::size_t at; (at = said.find(scratch.path())) != std::string::npos;) {
    said.replace(at, scratch.path().size(), prefix);
  }
  err << said;
  if (code == kOk) return true;
  for (const std::string& line : linesOf(out.str())) {
    if (line != "no findings") err << prefix << line << '\n';
  }
  return false;
}

// True while a rebase, cherry-pick or revert replays commits: git then
// commits a resolved step (rebase --continue) without the commit hooks.
bool replaying() {
  for (const char* name : {"rebase-merge", "rebase-apply", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
    const auto path = team::gitPath(name);
    std::error_code ec;
    if (path && std::filesystem::exists(nativePath(*path), ec)) return true;
  }
  return false;
}

// The reference-transaction hook's check, its updates ("OLD NEW REF" lines)
// on in: while commits are replayed, a branch or HEAD may not move to a
// commit that holds a table as its merge left it, conflicts unresolved.
int runCheckTransaction(std::istream& in, std::ostream& err) {
  std::vector<std::string> commits;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string from, to, ref;
    words >> from >> to >> ref;
    if (ref != "HEAD" && !ref.starts_with("refs/heads/")) continue;
    if (to.empty() || to.find_first_not_of('0') == std::string::npos) continue;
    commits.push_back(to);
  }
  if (commits.empty() || !replaying()) return kOk;
  // A ref moved to the commit HEAD already is (the branch, once a rebase
  // ends or skips a step) commits nothing new.
  const std::string head = team::headCommit();
  std::erase(commits, head);
  if (commits.empty()) return kOk;
  bool refused = false;
  for (const std::string& path : team::recordedPaths()) {
    std::string error;
    const auto record = team::liveRecord(path, error);
    if (!record || record->conflicts.empty() || record->merged.empty()) continue;
    for (const std::string& commit : commits) {
      std::string object = commit;
      object.append(":").append(path);
      const auto blob = team::gitLine({"rev-parse", "-q", "--verify", object});
      if (!blob || *blob != record->merged) continue;
      refused = true;
      err << "tblcli: " << path << ": " << record->conflicts.size() << " unresolved "
          << (record->conflicts.size() == 1 ? "conflict" : "conflicts")
          << " would be committed as the merge left them; see 'tblcli conflicts " << path
          << "', then 'tblcli resolve " << path << " KEY [BOX] --ours|--theirs|...' and go on\n";
      break;
    }
  }
  return refused ? kFailed : kOk;
}

int runCheckStaged(bool all, std::ostream& err) {
  if (!team::gitPath("tbl-conflicts")) throw UsageError{"not in a git repository"};
  const std::string advice = team::unsetDriversAdvice(team::unsetDrivers());
  if (!advice.empty()) err << "tblcli: warning: " << advice << '\n';

  bool refused = false;
  // Conflicts first: a merge's record that still holds some.
  for (const std::string& path : team::recordedPaths()) {
    std::string error;
    const auto record = team::liveRecord(path, error);
    if (!record || record->conflicts.empty()) continue;
    refused = true;
    err << "tblcli: " << path << ": " << record->conflicts.size() << " unresolved "
        << (record->conflicts.size() == 1 ? "conflict" : "conflicts") << ":";
    for (const auto& c : record->conflicts) {
      err << " key " << c.key;
      if (c.occurrence) err << " (occurrence " << c.occurrence + 1 << ")";
      err << ' ' << (c.box.empty() ? std::string("the whole record") : c.box) << ';';
    }
    err << " see 'tblcli conflicts " << path << "', then 'tblcli resolve " << path
        << " KEY [BOX] --ours|--theirs|...'\n";
  }

  // Then the rules, in each folder where the commit changes a table or the
  // rules (every folder with --all), over the tables as staged.
  const auto changed = team::gitOutput({"diff", "--cached", "--name-only", "--no-renames"});
  const auto indexed = team::gitOutput({"ls-files", "--cached"});
  if (!changed || !indexed) {
    err << "tblcli: cannot read git's index\n";
    return kFailed;
  }
  std::set<std::string> folders;
  for (const std::string& path : linesOf(*changed)) {
    const std::string name = baseName(path);
    if (findTable(name) || name == "tblrules.toml") folders.insert(folderOf(path));
  }
  std::map<std::string, std::vector<std::string>> staged;  // folder: its tables
  std::set<std::string> withRules;
  for (const std::string& path : linesOf(*indexed)) {
    const std::string folder = folderOf(path);
    if (!all && !folders.count(folder)) continue;
    const std::string name = baseName(path);
    if (name == "tblrules.toml") {
      withRules.insert(folder);
      staged[folder].push_back(path);
    } else if (findTable(name)) {
      staged[folder].push_back(path);
    }
  }
  for (const std::string& folder : withRules) {
    if (!checkStagedFolder(folder, staged[folder], err)) refused = true;
  }
  if (refused) {
    err << "tblcli: commit refused: the staged tables above need fixing first (git commit "
           "--no-verify skips this check)\n";
    return kFailed;
  }
  return kOk;
}

class CheckStagedCommand final : public Command {
 public:
  CheckStagedCommand()
      : Command({"check-staged", kTeam,
                 "Refuse a commit while a table has unresolved conflicts, and hold the staged "
                 "tables (what the commit holds, not the work tree) to their folder's "
                 "tblrules.toml, naming file, key and box (the hooks git-setup installs run it)",
                 "0 the commit may go ahead; 1 unresolved conflicts or rule errors (each named "
                 "on stderr)"}) {}
  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_flag("--all", all_,
                     "Every folder with rules, not only those the commit changes (in CI, where "
                     "the index is the commit checked out)");
    command.add_flag("--transaction", transaction_,
                     "The reference-transaction hook's check: ref updates on standard input; "
                     "while a rebase or cherry-pick goes on, refuse one that would commit a "
                     "table with its conflicts unresolved");
  }
  int run(const SharedOptions& /*shared*/, std::ostream& /*out*/, std::ostream& err) override {
    if (!team::gitPath("tbl-conflicts")) throw UsageError{"not in a git repository"};
    if (transaction_) return runCheckTransaction(std::cin, err);
    return runCheckStaged(all_, err);
  }

 private:
  bool all_ = false;
  bool transaction_ = false;
};

}  // namespace

std::unique_ptr<Command> makeCheckStagedCommand() {
  return std::make_unique<CheckStagedCommand>();
}

}  // namespace tbl::cli
