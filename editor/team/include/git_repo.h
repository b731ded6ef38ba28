// What the team's commands ask git of the repository they run in: where its
// folder keeps a file, which merge is in progress and who its sides are,
// the bytes of a staged file, and whether the table drivers are set.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tbl::team {

// git with args in the current folder (or the GitFolder in force on this
// thread); its output, nullopt when it fails or cannot be run (its error
// message is not shown).
std::optional<std::string> gitOutput(const std::vector<std::string>& args);

// While it lives, this thread's git commands run in folder rather than in
// the program's working folder: the editor asks about the repository of
// the table it shows, wherever it was started.
class GitFolder {
 public:
  explicit GitFolder(std::string folder);
  ~GitFolder();
  GitFolder(const GitFolder&) = delete;
  GitFolder& operator=(const GitFolder&) = delete;

 private:
  std::string previous_;
};

// The first line of what git says, without its line end.
std::optional<std::string> gitLine(const std::vector<std::string>& args);

// Where the repository's git folder keeps name (git rev-parse --git-path),
// as a full path; nullopt outside a repository.
std::optional<std::string> gitPath(const std::string& name);

// The commit HEAD names; empty when there is none yet.
std::string headCommit();

// True while a merge, cherry-pick, revert or rebase waits for its
// conflicts to be resolved.
bool mergeInProgress();

// Who "ours" and "theirs" are in the merge in progress: in a merge ours is
// the branch merged into and theirs the one merged; in a rebase ours is the
// upstream the commits are replayed onto and theirs the commit being
// applied (so "ours" is not the user's own work); in a cherry-pick or
// revert theirs is the commit picked.
struct SideNames {
  std::string operation;  // "merge", "rebase", "cherry-pick", "revert", "" unknown
  std::string ours;       // e.g. `upstream main (1a2b3c4)`; "" when unknown
  std::string theirs;     // e.g. `commit 4371cb6 "Raise the price"`
  // A rebase's ours is another's work: messages must say so.
  bool oursIsUpstream() const { return operation == "rebase"; }
};
SideNames sideNames();

// A staged file's bytes at a stage (0 the merged one, 1 base, 2 ours, 3
// theirs); nullopt when the index holds none.
std::optional<std::string> stagedBytes(const std::string& path, int stage = 0);

// git's id of a file's bytes as a blob (git hash-object), and of the
// file the index holds for path; nullopt when there is none.
std::optional<std::string> blobId(const std::string& file);
std::optional<std::string> stagedId(const std::string& path);

// The table drivers .gitattributes names (diff=tbl, merge=tbl, ...) whose
// configuration git lacks in this repository: a clone made before its user
// ran `tblcli git-setup --global` diffs and merges tables as binary files.
// Each entry is the missing key (merge.tbl.driver, diff.tbl.textconv).
std::vector<std::string> unsetDrivers();

// The words that tell the user so and what to run; "" when nothing is unset.
std::string unsetDriversAdvice(const std::vector<std::string>& unset);

}  // namespace tbl::team
