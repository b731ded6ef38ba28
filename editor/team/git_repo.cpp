#include "git_repo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "file_replace.h"
#include "input_file.h"
#include "program_run.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace tbl::team {
namespace {

std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The files git keeps for a rebase (onto, done, original-commit) hold a
// commit id, or a line for each commit: far below this bound.
constexpr std::uint64_t kMaxStateFile = std::uint64_t{16} << 20;

std::optional<std::string> readSmallFile(const std::string& path) {
  std::string text, reason;
  if (!readInputFile(path, kMaxStateFile, text, reason)) return std::nullopt;
  return text;
}

bool pathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(nativePath(path), ec);
}

bool exists(const std::string& gitName) {
  const auto path = gitPath(gitName);
  return path && pathExists(*path);
}

// A commit as the messages name it: its short id and subject.
std::string commitWords(const std::string& commit) {
  const auto line = gitLine({"log", "-1", "--format=%h \"%s\"", commit});
  return line ? "commit " + *line : "commit " + commit.substr(0, 7);
}

// A commit as the branch (or tag) nearest it names it, with its short id:
// "origin/main (1a2b3c4)"; a remote's HEAD, which only stands for one of
// its branches, is not taken.
std::string refWords(const std::string& commit) {
  const auto id = gitLine({"rev-parse", "--short", commit});
  auto named = gitLine({"name-rev", "--name-only", "--no-undefined", "--exclude=*/HEAD", commit});
  if (!named) return id ? *id : commit;
  if (named->starts_with("remotes/")) named->erase(0, std::string_view("remotes/").size());
  return *named + " (" + (id ? *id : commit) + ")";
}

// True for a full commit id, which git gives in place of a name when the
// commit merged was named by none (git pull merges what it fetched).
bool isCommitId(const std::string& name) {
  return (name.size() == 40 || name.size() == 64) &&
         name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The branch HEAD is on, or its short id.
std::string headWords() {
  if (auto branch = gitLine({"symbolic-ref", "-q", "--short", "HEAD"})) return *branch;
  const auto id = gitLine({"rev-parse", "--short", "HEAD"});
  return id ? *id : "HEAD";
}

// While git merges, it names the commit being merged in an environment
// variable GITHEAD_<id> whose value is the name the user gave.
std::string mergedName() {
#ifndef _WIN32
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("GITHEAD_")) return std::string(entry.substr(entry.find('=') + 1));
  }
#endif
  return "";
}

}  // namespace

namespace {
thread_local std::string gitFolder;  // where this thread's git commands run; empty: here
}  // namespace

GitFolder::GitFolder(std::string folder) : previous_(std::move(gitFolder)) {
  gitFolder = std::move(folder);
}

GitFolder::~GitFolder() {
  gitFolder = std::move(previous_);
}

std::optional<std::string> gitOutput(const std::vector<std::string>& args) {
  // Paths as they are, not quoted as octal escapes.
  std::vector<std::string> argv{"git", "-c", "core.quotePath=false"};
  if (!gitFolder.empty()) argv.insert(argv.end(), {"-C", gitFolder});
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (runProgram(argv, out, false) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> gitLine(const std::vector<std::string>& args) {
  auto out = gitOutput(args);
  if (!out) return std::nullopt;
  std::string line = firstLine(*out);
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> gitPath(const std::string& name) {
  // A full path: git may be asked from another folder than this program's.
  return gitLine({"rev-parse", "--path-format=absolute", "--git-path", name});
}

std::string headCommit() {
  const auto id = gitLine({"rev-parse", "-q", "--verify", "HEAD"});
  return id ? *id : "";
}

bool mergeInProgress() {
  // One git run names every state file: this is asked for each record read.
  std::vector<std::string> args{"rev-parse", "--path-format=absolute"};
  for (const char* name : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD", "REBASE_HEAD",
                           "rebase-merge", "rebase-apply"}) {
    args.emplace_back("--git-path");
    args.emplace_back(name);
  }
  const auto paths = gitOutput(args);
  if (!paths) return false;
  std::istringstream lines(*paths);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && pathExists(line)) return true;
  }
  return false;
}

SideNames sideNames() {
  SideNames names;
  if (const auto folder = gitPath("rebase-merge"); folder && pathExists(*folder)) {
    names.operation = "rebase";
    if (auto onto = readSmallFile(*folder + "/onto")) {
      names.ours = "upstream " + refWords(firstLine(*onto));
    } else {
      names.ours = "upstream";
    }
    // The commit being applied is the last one done.
    if (auto done = readSmallFile(*folder + "/done")) {
      std::istringstream lines(*done);
      std::string last;
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') last = line;
      }
      std::istringstream words(last);
      std::string verb, commit;
      words >> verb >> commit;
      if (!commit.empty()) names.theirs = "your " + commitWords(commit);
    }
    if (names.theirs.empty()) names.theirs = "your commit being applied";
    return names;
  }
  if (exists("rebase-apply")) {
    names.operation = "rebase";
    names.ours = "upstream";
    names.theirs = "your commit being applied";
    if (const auto folder = gitPath("rebase-apply")) {
      if (auto commit = readSmallFile(*folder + "/original-commit")) {
        names.theirs = "your " + commitWords(firstLine(*commit));
      }
    }
    return names;
  }
  names.ours = headWords();
  for (const auto& [state, operation] :
       {std::pair{"CHERRY_PICK_HEAD", "cherry-pick"}, {"REVERT_HEAD", "revert"}}) {
    if (!exists(state)) continue;
    names.operation = operation;
    if (auto commit = gitLine({"rev-parse", "-q", "--verify", state})) {
      // A revert's theirs is the commit's parent: the table before it.
      names.theirs = names.operation == "revert"
                         ? "the table before " + commitWords(*commit) + ", the commit reverted"
                         : commitWords(*commit);
    }
    return names;
  }
  if (const std::string merged = mergedName(); !merged.empty()) {
    names.operation = "merge";
    names.theirs = isCommitId(merged) ? refWords(merged) : merged;
  } else if (exists("MERGE_HEAD")) {
    names.operation = "merge";
    if (auto merging = gitLine({"rev-parse", "-q", "--verify", "MERGE_HEAD"})) {
      const auto named = gitLine({"name-rev", "--name-only", "--no-undefined", *merging});
      names.theirs = named ? *named : commitWords(*merging);
    }
  }
  return names;
}

std::optional<std::string> stagedBytes(const std::string& path, int stage) {
  return gitOutput({"cat-file", "blob", ":" + std::to_string(stage) + ":" + path});
}

std::optional<std::string> blobId(const std::string& file) {
  return gitLine({"hash-object", "--no-filters", "--", file});
}

std::optional<std::string> stagedId(const std::string& path) {
  // 100644 <id> 0\t<path>
  const auto line = gitLine({"ls-files", "-s", "--", path});
  if (!line) return std::nullopt;
  const auto first = line->find(' ');
  const auto second = first == std::string::npos ? first : line->find(' ', first + 1);
  if (second == std::string::npos) return std::nullopt;
  return line->substr(first + 1, second - first - 1);
}

std::vector<std::string> unsetDrivers() {
  std::vector<std::string> unset;
  const auto top = gitLine({"rev-parse", "--show-toplevel"});
  if (!top) return unset;
  // What the work tree's attributes give table files, asked of git itself
  // so that every .gitattributes and pattern counts.
  std::vector<std::string> ask{"check-attr", "diff", "merge", "--", "x.tbl"};
  if (const auto tracked = gitOutput({"ls-files", "--", "*.tbl", "*.TBL"})) {
    std::istringstream files(*tracked);
    for (std::string file; std::getline(files, file) && ask.size() < 200;) ask.push_back(file);
  }
  const auto said = gitOutput(ask);
  if (!said) return unset;
  std::istringstream lines(*said);
  for (std::string line; std::getline(lines, line);) {
    // x.tbl: diff: tbl
    const auto value = line.rfind(": ");
    const auto attribute = line.find(": ");
    if (value == std::string::npos || attribute == value) continue;
    const std::string name = line.substr(attribute + 2, value - attribute - 2);
    const std::string driver = line.substr(value + 2);
    if (driver == "unspecified" || driver == "set" || driver == "unset") continue;
    const std::string key =
        name == "diff" ? "diff." + driver + ".textconv" : "merge." + driver + ".driver";
    if (std::find(unset.begin(), unset.end(), key) == unset.end() &&
        !gitLine({"config", "--get", key})) {
      unset.push_back(key);
    }
  }
  return unset;
}

std::string unsetDriversAdvice(const std::vector<std::string>& unset) {
  if (unset.empty()) return "";
  std::string words = ".gitattributes names table drivers that this clone's git config lacks (";
  for (std::size_t i = 0; i < unset.size(); ++i) words += (i ? ", " : "") + unset[i];
  words +=
      "), so git diffs and merges these tables as binary files; run 'tblcli git-setup --global' "
      "once on this machine (or 'tblcli git-setup' in this clone)";
  return words;
}

}  // namespace tbl::team
