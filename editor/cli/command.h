// One tblcli command: its name, its group in the command list, its help
// line, what its exit statuses mean, its options and what it runs. Each
// command lives in its own unit and is listed once in commands.def; the
// help (and from it the manual's check and the shell completion) is built
// from these.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exit_code.h"

namespace CLI {
class App;
}

namespace tbl::cli {

// Taken by the commands on a table file, also before the command's name.
struct SharedOptions {
  std::string table;   // --table
  bool force = false;  // --force
};

// The groups of the command list, in the order they are shown.
inline constexpr const char* kRecords = "Records";
inline constexpr const char* kTablesInOut = "Tables in and out";
inline constexpr const char* kChecks = "Checks";
inline constexpr const char* kTeam = "Team";

class Command {
 public:
  struct About {
    const char* name;
    const char* group;
    std::string help;         // the line in the command list
    std::string status;       // what exit statuses 0 and 1 (and any of its own) mean
    bool takesTexts = false;  // its help says how texts are escaped
  };

  explicit Command(About about) : about_(std::move(about)) {}
  virtual ~Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const About& about() const { return about_; }

  // Its arguments and options, bound to the command's own members (--table
  // and --force to shared).
  virtual void addOptions(CLI::App& command, SharedOptions& shared) = 0;

  // Runs it once its words are parsed; returns the exit status. May throw
  // UsageError or CannotOpenError (table_choice.h), which run() words.
  virtual int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) = 0;

 private:
  About about_;
};

// The options several commands share, worded once.
void addTableOption(CLI::App& command, SharedOptions& shared);
// FILE, an existing table file, and --table.
void addFileOption(CLI::App& command, std::string& file, SharedOptions& shared);
void addForceOption(CLI::App& command, SharedOptions& shared);

// Every command, in the order the command list shows them.
std::vector<std::unique_ptr<Command>> makeCommands();

}  // namespace tbl::cli
