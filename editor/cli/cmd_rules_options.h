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

inline constexpr const char* kRefsAbout =
    "Every record, in every table of FOLDER, whose box refers to KEY of TABLE by a ref rule of "
    "its tblrules.toml (read-only)";
// Repeats in words what runRefs returns, so the two must change together.
inline constexpr const char* kRefsStatus = "0 one or more; 1 none";

inline constexpr const char* kRekeyAbout =
    "Give the record(s) of TABLE whose key is OLD the key NEW, and NEW to every box that holds "
    "OLD and refers to TABLE's key by a ref rule of FOLDER's tblrules.toml, in every table of "
    "the folder: all or nothing across the files, whatever fails";
inline constexpr const char* kRekeyStatus =
    "0 done (each changed box printed); 1 refused (OLD no key, NEW already a key or \"no "
    "reference\") or failed, nothing changed";

void addRulesOption(CLI::App* command, FolderRequest& rq);
void addRefsCommand(CLI::App* refs, std::string& folder, FolderRequest& rq);
void addRekeyCommand(CLI::App* rekey, std::string& folder, FolderRequest& rq);

}  // namespace tbl::cli
