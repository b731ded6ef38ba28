#include "cmd_rules_options.h"

#include <CLI/CLI.hpp>

namespace tbl::cli {

void addRulesOption(CLI::App* command, FolderRequest& rq) {
  command->add_option("--rules", rq.rules,
                      "The rules file (default: FOLDER/tblrules.toml, with a folder)");
}

void addRefsCommand(CLI::App* refs, std::string& folder, FolderRequest& rq) {
  refs->add_option("FOLDER", folder, "The folder of table files and their rules")->required();
  refs->add_option("TABLE", rq.table, "The table whose key is referred to (ObjectBase)")
      ->required();
  refs->add_option("KEY", rq.key, "The key")->required();
  addRulesOption(refs, rq);
}

}  // namespace tbl::cli
