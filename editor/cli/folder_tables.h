// The tables of a folder and its rules, for the commands that work on a
// folder of tables at once (check FOLDER, refs, rekey).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rule_check.h"
#include "rules.h"
#include "table_folder.h"
#include "table_image.h"

namespace tbl::cli {

using rules::FolderFile;

// The folder's table files (rules::tableFilesIn); nullopt, said on err,
// when the folder cannot be listed. A second file naming a table already
// found (another case of its name) is left out of the rules' tables but
// still listed.
std::optional<std::vector<FolderFile>> tableFilesIn(const std::string& folder, std::ostream& err);

bool isFolder(const std::string& path);

// The rules of a folder command: rulesPath when given, else the folder's
// tblrules.toml. A usable file gives its rules; a missing default gives no
// rules unless required. Otherwise the fault is written to err and nullopt
// returned (exit status 2).
std::optional<rules::Rules> folderRules(const std::string& folder, const std::string& rulesPath,
                                        bool required, std::ostream& err);

// A table's file read in whole, through the same read export and check use.
struct LoadedTable {
  const FolderFile* file = nullptr;
  TableImage image;
};

// The tables, read as one moment (readWholeTables), in the order given:
// the folder's (tableFilesIn), which rekey takes its locks in too. nullopt
// with the reason on err when one cannot be read.
std::optional<std::vector<LoadedTable>> loadTables(const std::vector<const FolderFile*>& files,
                                                   std::ostream& err);

// The tables as the rules see them: the first file of each table.
rules::Tables rulesTables(const std::vector<LoadedTable>& tables);

// The table TABLE names ("ObjectBase" or "ObjectBase.tbl"); UsageError if none.
const TableLayout& namedTable(const std::string& name);

// KEY as an int32 (decimal, or hex as the boxes take it); UsageError if not.
std::int32_t parseKey(const std::string& text, const char* what);

}  // namespace tbl::cli
