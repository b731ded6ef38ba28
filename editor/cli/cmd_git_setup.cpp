// tblcli git-setup: makes git diff table files through `tblcli export` and
// merge them through `tblcli merge`, in one step.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "git_repo.h"
#include "input_file.h"
#include "program_run.h"
#include "table_file.h"

namespace tbl::cli {
namespace {

constexpr std::string_view kAttributes = "*.tbl diff=tbl merge=tbl";

// Removes every trailing CR and LF, so git's output and lines of CRLF files compare equal to plain
// strings.
std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A word for git's shell: as it is when it needs no quoting, else quoted.
std::string shellWord(const std::string& word) {
  // git runs drivers through sh (on Windows too), where a backslash escapes.
  if (word.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:") ==
      std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// How git's shell is to run this tblcli: by its bare name when PATH finds
// this very program, else by its absolute path, quoted for the shell.
std::string tblcliCommand() {
  std::string self = ownProgramPath();
  const std::string found = findOnPath("tblcli");
  std::error_code ec;
  if (self.empty() ||
      (!found.empty() && std::filesystem::equivalent(nativePath(self), nativePath(found), ec))) {
    return "tblcli";
  }
  return shellWord(self);
}

// The system's words for a failed file call, when it left them in errno.
std::string reasonOf(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

// Adds the attributes line to the work tree's .gitattributes unless a line
// already says exactly that. False with error set when it cannot be written.
bool markTables(const std::string& topLevel, std::ostream& out, std::string& error) {
  const std::string path = topLevel + "/.gitattributes";
  // git reads only a regular file there (a link it ignores), and writing
  // through a link would change a file outside the work tree.
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(nativePath(path), ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    error = path + ": " + ec.message();
    return false;
  }
  const auto type = status.type();
  if (type == std::filesystem::file_type::symlink) {
    error = path +
            ": is a symbolic link, which git does not read as attributes; make it a "
            "regular file";
    return false;
  }
  if (type != std::filesystem::file_type::not_found &&
      type != std::filesystem::file_type::regular) {
    error = path + ": is not a regular file";
    return false;
  }
  std::string text;
  if (type == std::filesystem::file_type::regular) {
    errno = 0;
    std::ifstream in(nativePath(path), std::ios::binary);
    std::ostringstream content;
    if (in) content << in.rdbuf();
    if (!in || in.bad()) {
      error = path + ": cannot be read: " + reasonOf(errno);
      return false;
    }
    text = content.str();
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (withoutLineEnd(line) == kAttributes) {
      out << path << ": already has " << kAttributes << '\n';
      return true;
    }
  }
  errno = 0;
  std::ofstream file(nativePath(path), std::ios::binary | std::ios::app);
  if (!text.empty() && text.back() != '\n') file << '\n';
  file << kAttributes << '\n';
  file.close();
  if (!file) {
    error = path + ": cannot be written: " + reasonOf(errno);
    return false;
  }
  out << path << ": added " << kAttributes << '\n';
  return true;
}

constexpr std::string_view kHookMark = "# tblcli git-setup hook";

// The hook that runs check-staged, after the hook that was there before
// it (kept beside it as NAME.before-tblcli).
std::string hookScript(const std::string& name, const std::string& tblcli) {
  const std::string before = "before=\"$(dirname \"$0\")/" + name + ".before-tblcli\"\n";
  if (name == "reference-transaction") {
    // git replays a rebase's or cherry-pick's resolved step without the
    // commit hooks; a ref that would move to such a commit is refused here.
    // It runs at every ref update, so it asks tblcli only when there are
    // recorded conflicts.
    return "#!/bin/sh\n" + std::string(kHookMark) +
           ": while a rebase or cherry-pick goes on, refuses to\n"
           "# commit a table with its conflicts unresolved ('tblcli check-staged "
           "--transaction').\n"
           "updates=$(cat)\n" +
           before +
           "if [ -x \"$before\" ]; then\n"
           "  printf '%s\\n' \"$updates\" | \"$before\" \"$@\" || exit $?\n"
           "fi\n"
           "[ \"$1\" = prepared ] || exit 0\n"
           "[ -d \"$(git rev-parse --git-path tbl-conflicts)\" ] || exit 0\n"
           "printf '%s\\n' \"$updates\" | " +
           tblcli + " check-staged --transaction\n";
  }
  return "#!/bin/sh\n" + std::string(kHookMark) +
         ": refuses a commit while a table has unresolved conflicts\n"
         "# and holds the staged tables to tblrules.toml ('tblcli check-staged').\n" +
         before + "if [ -x \"$before\" ]; then \"$before\" \"$@\" || exit $?; fi\n" + "exec " +
         tblcli + " check-staged\n";
}

// No hook is refused for its length: one not read is written over.
std::optional<std::string> readText(const std::string& path) {
  std::string text, reason;
  if (!readInputFile(path, std::numeric_limits<std::uint64_t>::max(), text, reason)) {
    return std::nullopt;
  }
  return text;
}

// Installs the pre-commit and pre-merge-commit hooks, chained after any the
// repository has: those are renamed, never written over.
bool installHooks(const std::string& tblcli, std::ostream& out, std::string& error) {
  const auto folder = team::gitPath("hooks");
  if (!folder) {
    error = "cannot find the repository's hooks folder";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(nativePath(*folder), ec);
  for (const std::string name : {"pre-commit", "pre-merge-commit", "reference-transaction"}) {
    const std::string path = *folder + "/" + name;
    const std::string script = hookScript(name, tblcli);
    // A hook that is a link (to a script kept elsewhere, or to nothing) is
    // kept as the link it is and chained: nothing is written through it,
    // which would change, or make, a file outside the git folder.
    const bool link = std::filesystem::is_symlink(nativePath(path), ec);
    const auto old = link ? std::optional<std::string>(std::string()) : readText(path);
    if (old && *old == script) {
      out << path << ": already runs tblcli check-staged\n";
      continue;
    }
    if (old && (link || old->find(kHookMark) == std::string::npos)) {
      const std::string kept = path + ".before-tblcli";
      if (std::filesystem::exists(nativePath(kept), ec)) {
        error = path;
        error.append(": another hook is there and ")
            .append(kept)
            .append(" is taken; chain tblcli check-staged into it yourself");
        return false;
      }
      std::filesystem::rename(nativePath(path), nativePath(kept), ec);
      if (ec) {
        error = path;
        error.append(": cannot be renamed to ").append(kept).append(": ").append(ec.message());
        return false;
      }
      out << path << ": the hook that was there is now " << kept << ", run first\n";
    }
    {
      std::ofstream file(nativePath(path), std::ios::binary | std::ios::trunc);
      file << script;
      file.close();
      if (!file) {
        error = path + ": cannot be written";
        return false;
      }
    }
    std::filesystem::permissions(
        nativePath(path),
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
            std::filesystem::perms::others_exec,
        ec);
    out << path << ": runs tblcli check-staged\n";
  }
  return true;
}

// How git's shell is to run the editor: found on PATH, else beside this
// tblcli (installed) or in the build's gui folder, else by its bare name.
std::string tbltoolCommand() {
  if (!findOnPath("tbltool").empty()) return "tbltool";
  const std::filesystem::path self = nativePath(ownProgramPath());
  for (const auto& candidate :
       {self.parent_path() / "tbltool", self.parent_path().parent_path() / "gui" / "tbltool"}) {
    std::error_code ec;
    if (!self.empty() && std::filesystem::exists(candidate, ec)) {
      const auto u8 = candidate.u8string();
      return shellWord(std::string(u8.begin(), u8.end()));
    }
  }
  return "tbltool";
}

// Exit status 0 done, 1 a step failed (git missing, a config or
// .gitattributes that cannot be written), 2 not in a git work tree.
int runGitSetup(bool global, bool hooks, std::ostream& out, std::ostream& err) {
  std::string topLevel;
  const int inTree = runProgram({"git", "rev-parse", "--show-toplevel"}, topLevel);
  if (inTree < 0) {
    err << "tblcli: git-setup: cannot run git; is it installed and on PATH?\n";
    return kFailed;
  }
  topLevel = withoutLineEnd(topLevel);
  // --global, once per machine, may run anywhere: outside a work tree only
  // the user's settings are made.
  const bool repository = inTree == 0 && !topLevel.empty();
  if (!repository && !global) {
    err << "tblcli: git-setup: not in a git work tree\n";
    return kUsage;
  }

  std::string error;
  if (repository && !markTables(topLevel, out, error)) {
    err << "tblcli: git-setup: " << error << '\n';
    return kFailed;
  }

  const std::string tblcli = tblcliCommand();
  // The drivers and the tool go where --global says; how git mergetool
  // treats its files stays with the repository, so that other
  // repositories' tools keep their own ways.
  struct Setting {
    std::string key, value;
    bool repositoryOnly = false;
  };
  const Setting settings[] = {
      {"diff.tbl.textconv", tblcli + " export --format lines"},
      {"merge.tbl.name", "tblcli merge: table records by key, box by box"},
      {"merge.tbl.driver", tblcli + " merge %O %A %B --path %P"},
      // git mergetool opens the editor's three-way window; git removes the
      // copies it hands the tool, and keeps no .orig beside the file.
      {"mergetool.tbltool.cmd",
       tbltoolCommand() + " --merge \"$BASE\" \"$LOCAL\" \"$REMOTE\" \"$MERGED\""},
      {"mergetool.tbltool.trustExitCode", "true"},
      {"mergetool.keepBackup", "false", true},
      {"mergetool.writeToTemp", "true", true},
  };
  for (const Setting& setting : settings) {
    if (!repository && setting.repositoryOnly) continue;
    const std::string scope = global && !setting.repositoryOnly ? "--global" : "--local";
    const std::string& key = setting.key;
    const std::string& value = setting.value;
    std::string old;
    const bool had = runProgram({"git", "config", scope, "--get", key}, old) == 0;
    old = withoutLineEnd(old);
    if (had && old == value) {
      out << "git config " << scope << ' ' << key << ": already " << value << '\n';
      continue;
    }
    std::string ignored;
    if (runProgram({"git", "config", scope, key, value}, ignored) != 0) {
      err << "tblcli: git-setup: git config " << scope << ' ' << key << " failed\n";
      return kFailed;
    }
    out << "git config " << scope << ' ' << key << " = " << value;
    if (had) out << " (was " << old << ')';
    out << '\n';
  }
  if (!repository) {
    out << "outside a git work tree: the user's settings only; run 'tblcli git-setup' in each "
           "repository for its .gitattributes and hooks\n";
    return kOk;
  }
  // git mergetool opens the editor here unless the user has chosen a tool.
  std::string tool;
  if (runProgram({"git", "config", "--get", "merge.tool"}, tool) != 0) {
    std::string ignored;
    if (runProgram({"git", "config", "--local", "merge.tool", "tbltool"}, ignored) != 0) {
      err << "tblcli: git-setup: git config --local merge.tool failed\n";
      return kFailed;
    }
    out << "git config --local merge.tool = tbltool\n";
  }
  if (hooks) {
    if (!installHooks(tblcli, out, error)) {
      err << "tblcli: git-setup: " << error << '\n';
      return kFailed;
    }
  }
  return kOk;
}

class GitSetupCommand final : public Command {
 public:
  GitSetupCommand()
      : Command({"git-setup", kTeam,
                 "In a git work tree: mark *.tbl in .gitattributes, set the tbl diff and merge "
                 "drivers and git mergetool's tbltool in the repository's config (or the "
                 "user's, with --global), and install the pre-commit and pre-merge-commit hooks "
                 "that run check-staged; prints what it changed",
                 "0 done; 1 a step failed (git missing, the config, .gitattributes or a hook "
                 "not written); 2 also when not in a git work tree"}) {}

  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_flag("--global", global_, "Set the drivers in the user's git config");
    command.add_flag("--no-hooks", noHooks_, "Install no pre-commit and pre-merge-commit hooks");
  }

  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& err) override {
    return runGitSetup(global_, !noHooks_, out, err);
  }

 private:
  bool global_ = false;
  bool noHooks_ = false;
};

}  // namespace

std::unique_ptr<Command> makeGitSetupCommand() {
  return std::make_unique<GitSetupCommand>();
}

}  // namespace tbl::cli
