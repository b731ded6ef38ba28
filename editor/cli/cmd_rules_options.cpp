/*
 * Declares the folder commands' arguments to CLI11 and binds each to a variable of the caller.
 * CLI11 writes through these references while it parses, so folder and rq must live until then. A
 * --rules left out keeps its string empty, and an empty path makes folderRules fall back to the
 * folder's default file.
 */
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

void addRekeyCommand(CLI::App* rekey, std::string& folder, FolderRequest& rq) {
  rekey->add_option("FOLDER", folder, "The folder of table files and their rules")->required();
  rekey->add_option("TABLE", rq.table, "The table whose key changes (ObjectBase)")->required();
  rekey->add_option("OLD", rq.key, "The key now")->required();
  rekey->add_option("NEW", rq.newKey, "The key it becomes")->required();
  rekey->add_flag("--allow-duplicate", rq.allowDuplicate,
                  "Go ahead when NEW already is a key of TABLE");
  addRulesOption(rekey, rq);
}

}  // namespace tbl::cli
