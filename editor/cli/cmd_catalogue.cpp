// The commands on the tables themselves, no file read: tables and boxes.
#include <CLI/CLI.hpp>
#include <ostream>

#include "catalogue.h"
#include "command.h"
#include "table_choice.h"

namespace tbl::cli {
namespace {

// Prints the catalogue itself, so it needs no argument and touches no file. The 26 in the help
// text is a literal that does not follow catalogue(); a change to the number of tables has to be
// made there too.
class TablesCommand final : public Command {
 public:
  TablesCommand()
      : Command({"tables", kTablesInOut,
                 "List the 26 tables: FILE, RECORD_SIZE, EDIT_BOXES, WINDOW_CLASS", "0 done"}) {}

  void addOptions(CLI::App& /*command*/, SharedOptions& /*shared*/) override {}

  // One line per table in catalogue order, tab-separated and with no heading line, so a script can
  // split it as it comes.
  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& /*err*/) override {
    for (const TableLayout* t : catalogue()) {
      out << t->fileName << '\t' << t->recordSize << '\t' << t->editBoxes << '\t' << t->windowClass
          << '\n';
    }
    return kOk;
  }
};

// The names BOX=TEXT takes, without reading the file: the shell completion
// asks for them.
class BoxesCommand final : public Command {
 public:
  BoxesCommand()
      : Command({"boxes", kTablesInOut,
                 "The boxes of FILE's table, the names BOX=TEXT takes: BOX<TAB>CAPTION (FILE is "
                 "not read and need not exist)",
                 "0 done"}) {}

  void addOptions(CLI::App& command, SharedOptions& shared) override {
    command.add_option("FILE", file_, "A file named as its table, or any name with --table")
        ->required();
    addTableOption(command, shared);
  }

  // file_ serves only to choose the layout, and shared.table can name the table instead. The rows
  // are printed in the order editedRows() gives them.
  int run(const SharedOptions& shared, std::ostream& out, std::ostream& /*err*/) override {
    const TableLayout& layout = resolveTable(shared.table, file_);
    for (const FieldRow* row : layout.editedRows()) {
      out << row->box << '\t' << row->caption << '\n';
    }
    return kOk;
  }

 private:
  // Bound by reference in addOptions and filled when the command line is parsed, so this object
  // must outlive the parsing.
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> makeTablesCommand() {
  return std::make_unique<TablesCommand>();
}
std::unique_ptr<Command> makeBoxesCommand() {
  return std::make_unique<BoxesCommand>();
}

}  // namespace tbl::cli
