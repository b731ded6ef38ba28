/*
 * Serves the commands that work on a folder: lists its table files, loads its rules, reads the
 * tables and arranges them by layout for the rules. Listing, loading rules and reading write a
 * fault to err and return nullopt, while a table name or key that cannot be used throws
 * UsageError. Each loaded table points back at its FolderFile, so the caller's list must outlive
 * the loaded tables.
 */
#include "folder_tables.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "catalogue.h"
#include "failure_words.h"
#include "field_codec.h"
#include "table_choice.h"
#include "table_file.h"
#include "table_read.h"

namespace tbl::cli {

bool isFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(nativePath(path), ec);
}

std::optional<std::vector<FolderFile>> tableFilesIn(const std::string& folder, std::ostream& err) {
  std::string error;
  auto files = rules::tableFilesIn(folder, error);
  if (!files) err << "tblcli: " << error << '\n';
  return files;
}

std::optional<rules::Rules> folderRules(const std::string& folder, const std::string& rulesPath,
                                        bool required, std::ostream& err) {
  const bool given = !rulesPath.empty();
  const std::string path = given ? rulesPath : folder + "/" + std::string(rules::kRulesFileName);
  // Only a missing default means no rules: one that is there and cannot be
  // read (a folder, a FIFO) is said, not taken for none.
  std::error_code ec;
  // symlink_status does not follow a link, so a dangling link counts as present and goes on to
  // loadRules.
  if (!given && std::filesystem::symlink_status(nativePath(path), ec).type() ==
                    std::filesystem::file_type::not_found) {
    if (!required) return rules::Rules{std::string(rules::kRulesFileName), {}};
    err << "tblcli: no rules file " << path << " (give --rules FILE)\n";
    return std::nullopt;
  }
  rules::RulesError error;
  auto loaded =
      rules::loadRules(path, given ? rulesPath : std::string(rules::kRulesFileName), error);
  if (!loaded) err << "tblcli: " << error.describe() << '\n';
  return loaded;
}

std::optional<std::vector<LoadedTable>> loadTables(const std::vector<const FolderFile*>& files,
                                                   std::ostream& err) {
  std::vector<TableAt> paths;
  paths.reserve(files.size());
  for (const FolderFile* f : files) paths.push_back({f->path, f->layout});
  OpenFailure failure;
  std::optional<std::vector<TableImage>> read = readWholeTables(paths, failure);
  if (!read) {
    err << "tblcli: cannot open " << describe(failure) << '\n';
    return std::nullopt;
  }
  std::vector<LoadedTable> tables;
  tables.reserve(files.size());
  // Relies on the images coming back in the order of paths, which is that of files: index k pairs
  // each image with its own file.
  for (std::size_t k = 0; k < files.size(); ++k)
    tables.push_back({files[k], std::move((*read)[k])});
  return tables;
}

rules::Tables rulesTables(const std::vector<LoadedTable>& tables) {
  rules::Tables byLayout;
  // try_emplace leaves an entry already there, so of two files with one layout the earlier in the
  // list is kept.
  for (const LoadedTable& t : tables) byLayout.try_emplace(t.file->layout, t.image);
  return byLayout;
}

const TableLayout& namedTable(const std::string& name) {
  const TableLayout* table = findTable(name);
  // The name is tried as it stands, then with .tbl added, so both spellings of a table are taken.
  if (!table) table = findTable(name + ".tbl");
  if (!table) throw UsageError{"unknown table '" + name + "' (see 'tblcli tables')"};
  return *table;
}

std::int32_t parseKey(const std::string& text, const char* what) {
  if (auto key = tryParseInt32(text)) return *key;
  throw UsageError{std::string(what) + " must be a 32-bit integer, not '" + text + "'"};
}

}  // namespace tbl::cli
