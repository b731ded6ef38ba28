#include "cmd_git_setup.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "command.h"
#include "program_run.h"
#include "table_file.h"

namespace tbl::cli {
namespace {

constexpr std::string_view kAttributes = "*.tbl diff=tbl merge=tbl";

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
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
  // git runs drivers through sh (on Windows too), where a backslash escapes.
  if (self.find_first_not_of(
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:") ==
      std::string::npos) {
    return self;
  }
  std::string quoted = "'";
  for (char c : self) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Adds the attributes line to the work tree's .gitattributes unless a line
// already says exactly that. False with error set when it cannot be written.
bool markTables(const std::string& topLevel, std::ostream& out, std::string& error) {
  const std::string path = topLevel + "/.gitattributes";
  std::string text;
  {
    std::ifstream in(nativePath(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (withoutLineEnd(line) == kAttributes) {
      out << path << ": already has " << kAttributes << '\n';
      return true;
    }
  }
  std::ofstream file(nativePath(path), std::ios::binary | std::ios::app);
  if (!text.empty() && text.back() != '\n') file << '\n';
  file << kAttributes << '\n';
  file.close();
  if (!file) {
    error = path + ": cannot be written";
    return false;
  }
  out << path << ": added " << kAttributes << '\n';
  return true;
}

}  // namespace

int runGitSetup(bool global, std::ostream& out, std::ostream& err) {
  std::string topLevel;
  const int inTree = runProgram({"git", "rev-parse", "--show-toplevel"}, topLevel);
  if (inTree < 0) {
    err << "tblcli: git-setup: cannot run git; is it installed and on PATH?\n";
    return kFailed;
  }
  topLevel = withoutLineEnd(topLevel);
  if (inTree != 0 || topLevel.empty()) {
    err << "tblcli: git-setup: not in a git work tree\n";
    return kUsage;
  }

  std::string error;
  if (!markTables(topLevel, out, error)) {
    err << "tblcli: git-setup: " << error << '\n';
    return kFailed;
  }

  const std::string tblcli = tblcliCommand();
  const std::string scope = global ? "--global" : "--local";
  const std::pair<std::string, std::string> settings[] = {
      {"diff.tbl.textconv", tblcli + " export"},
      {"merge.tbl.name", "tblcli merge: table records by key, box by box"},
      {"merge.tbl.driver", tblcli + " merge %O %A %B --path %P"},
  };
  for (const auto& [key, value] : settings) {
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
  return kOk;
}

namespace {

class GitSetupCommand final : public Command {
 public:
  GitSetupCommand()
      : Command({"git-setup", kTeam,
                 "In a git work tree: mark *.tbl in .gitattributes and set the tbl diff and "
                 "merge drivers in the repository's config (or the user's, with --global); "
                 "prints what it changed",
                 "0 done; 1 a step failed (git missing, the config or .gitattributes not "
                 "written); 2 also when not in a git work tree"}) {}

  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_flag("--global", global_, "Set the drivers in the user's git config");
  }

  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& err) override {
    return runGitSetup(global_, out, err);
  }

 private:
  bool global_ = false;
};

}  // namespace

std::unique_ptr<Command> makeGitSetupCommand() {
  return std::make_unique<GitSetupCommand>();
}

}  // namespace tbl::cli
