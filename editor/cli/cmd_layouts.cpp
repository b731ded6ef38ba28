// tblcli layouts: the layouts known, the shipped ones and a folder's own,
// and where each comes from; --show prints one as its file reads, to start
// a folder's own layout from it.
#include <CLI/CLI.hpp>
#include <ostream>

#include "catalogue.h"
#include "command.h"
#include "table_choice.h"

namespace tbl::cli {
namespace {

class LayoutsCommand final : public Command {
 public:
  LayoutsCommand()
      : Command({"layouts", kTablesInOut,
                 "List the layouts known with FOLDER's own (tbllayouts/): NAME, FILE, "
                 "RECORD_SIZE, FROM; --show NAME prints one as its file reads",
                 "0 done; 2 a layout file of FOLDER is broken (FILE:LINE:COLUMN and why), or no "
                 "layout has NAME"}) {}

  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_option("FOLDER", folder_, "A folder of tables (default: the working folder)");
    command.add_option("--show", show_, "Print the layout NAME as its file reads")
        ->type_name("NAME");
  }

  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& /*err*/) override {
    if (const std::string faults = folderLayoutFaults(folder_ + "/"); !faults.empty()) {
      throw UsageError{"the folder's layouts cannot be read:\n" + faults};
    }
    if (!show_.empty()) {
      const LoadedLayout* loaded = layoutNamed(show_);
      if (!loaded) throw UsageError{"no layout '" + show_ + "' (see 'tblcli layouts')"};
      out << loaded->text();
      return kOk;
    }
    for (const LoadedLayout* loaded : knownLayouts()) {
      out << nameToUse(*loaded) << '\t' << loaded->layout().fileName << '\t'
          << loaded->layout().recordSize << '\t' << loaded->origin() << '\n';
    }
    return kOk;
  }

 private:
  std::string folder_ = ".";
  std::string show_;
};

}  // namespace

std::unique_ptr<Command> makeLayoutsCommand() {
  return std::make_unique<LayoutsCommand>();
}

}  // namespace tbl::cli
