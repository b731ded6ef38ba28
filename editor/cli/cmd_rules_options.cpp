/*
 * Binds --rules by reference to the request, which must therefore outlive the parsing.
 */
#include "cmd_rules_options.h"

#include <CLI/CLI.hpp>

namespace tbl::cli {

void addRulesOption(CLI::App& command, FolderRequest& rq) {
  command.add_option("--rules", rq.rules,
                     "The rules file (default: FOLDER/tblrules.toml, with a folder)");
}

}  // namespace tbl::cli
