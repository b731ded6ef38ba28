// The command-line words of the commands on a folder and its rules.
#pragma once

#include <string>

namespace CLI {
// A forward declaration is enough for the pointers below and keeps CLI11's large header out of the
// files that include this one.
class App;
}

namespace tbl::cli {

// One struct serves both commands: key takes KEY for refs and OLD for rekey, while newKey and
// allowDuplicate keep their defaults under refs.
struct FolderRequest {
  std::string rules;   // --rules FILE
  std::string table;   // TABLE
  std::string key;     // KEY, OLD
  std::string newKey;  // NEW
  bool allowDuplicate = false;
};

void addRulesOption(CLI::App& command, FolderRequest& rq);

}  // namespace tbl::cli
