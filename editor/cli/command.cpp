/*
 * Builds the list of commands by including commands.def twice with different meanings of
 * TBL_COMMAND: once to declare the makers, once to call them in the order of its entries. The
 * option helpers hand CLI11 references into the caller's objects, so those must stay in place
 * until parsing is done.
 */
#include "command.h"

#include <CLI/CLI.hpp>

namespace tbl::cli {

// Each command's unit defines its maker.
#define TBL_COMMAND(make) std::unique_ptr<Command> make();
#include "commands.def"
#undef TBL_COMMAND

std::vector<std::unique_ptr<Command>> makeCommands() {
  std::vector<std::unique_ptr<Command>> commands;
#define TBL_COMMAND(make) commands.push_back(make());
#include "commands.def"
#undef TBL_COMMAND
  return commands;
}

void addTableOption(CLI::App& command, SharedOptions& shared) {
  command
      .add_option("--table", shared.table,
                  "The table of the file, as 'tblcli tables' lists it (ObjectBase.tbl or "
                  "ObjectBase; default: the file's own name)")
      ->type_name("NAME");
  // Shares its string with --table: whoever reads shared.table must accept a layout's name there
  // as well as a table's.
  command
      .add_option("--layout", shared.table,
                  "The layout to read the file with, as 'tblcli layouts' names it (default: the "
                  "one of its table whose record size fits the file)")
      ->type_name("NAME");
}

void addFileOption(CLI::App& command, std::string& file, SharedOptions& shared) {
  command.add_option("FILE", file, "The table file (never created)")->required();
  addTableOption(command, shared);
}

void addForceOption(CLI::App& command, SharedOptions& shared) {
  command.add_flag("--force", shared.force,
                   "Write through --table even when that table's records do not fill the file");
}

}  // namespace tbl::cli
