// The table files of a folder, as the rules across its tables see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout.h"

namespace tbl::rules {

// An entry of the folder whose name names a table (a file, or whatever else
// stands there under that name: reading it says what it is).
struct FolderFile {
  std::string name;  // as in the folder: "objectbase.tbl"
  std::string path;
  const TableLayout* layout = nullptr;
};

// The folder's table files, by name; nullopt, with error set ("cannot open
// FOLDER: reason"), when the folder cannot be listed. Two files naming one
// table (two cases of its name) are both listed; the first by name is the
// table's for the rules.
std::optional<std::vector<FolderFile>> tableFilesIn(const std::string& folder, std::string& error);

}  // namespace tbl::rules
