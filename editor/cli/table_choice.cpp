/*
 * Settles which layout a file is read with, and stops a write through one that does not fit.
 * resolveTable takes an explicit name first, then the file's own name, and throws when neither
 * settles it. refuseUnfitTable belongs before a write and compares the file's length with the
 * chosen record size. Both list candidate tables in their errors through fittingTables.
 */
#include "table_choice.h"

#include <filesystem>
#include <system_error>

#include "catalogue.h"
#include "table_file.h"
#include "table_format.h"

namespace tbl::cli {
namespace {

std::string fittingTables(std::int64_t length) {
  std::string fits;
  for (const TableLayout* t : tablesFitting(length)) {
    fits += "\n  ";
    fits += t->fileName;
  }
  return fits;
}

}  // namespace

std::string baseName(const std::string& path) {
  return fileNameOf(path);
}

// A file no longer than the count header has no room for a record, so no record size can disagree
// with it.
bool lengthFits(std::int64_t length, const TableLayout& table) {
  return length <= format::kHeaderSize || format::recordSizeFits(length, table.recordSize);
}

const TableLayout* tableNamed(const std::string& name) {
  // The name as given wins; only when it finds nothing is the ending added, so "ObjectBase" is
  // looked up again as "ObjectBase.tbl".
  if (const TableLayout* t = findTable(name)) return t;
  return findTable(name + ".tbl");
}

const TableLayout& resolveTable(const std::string& tableName, const std::string& path) {
  if (!tableName.empty()) {
    // An unknown explicit name is an error even when the file's own name would have settled the
    // table.
    if (const TableLayout* t = tableNamed(tableName)) return *t;
    throw UsageError{"unknown table '" + tableName + "' (see 'tblcli tables')"};
  }
  if (const TableLayout* t = findTable(baseName(path))) return *t;
  std::error_code ec;
  // With ec, a failed lookup counts as not a folder instead of throwing, so such a path goes on to
  // the usage error below.
  if (std::filesystem::is_directory(nativePath(path), ec)) {
    throw CannotOpenError{path + ": a folder, not a table file"};
  }

  std::string message = "cannot tell the table of '" + path + "' from its name; give --table NAME";
  if (auto length = regularFileSize(path)) {
    const std::string fits = fittingTables(*length);
    if (!fits.empty()) message += ". Tables whose record size fits its length:" + fits;
  }
  throw UsageError{message};
}

void refuseUnfitTable(const std::string& tableName, const TableLayout& table,
                      const std::string& path, bool force) {
  // Compared by address: table must be the object findTable returns, not a copy of it.
  if (tableName.empty() || force || findTable(baseName(path)) == &table) return;
  const auto length = regularFileSize(path);
  // A file whose length cannot be had is not refused here.
  if (!length || lengthFits(*length, table)) return;
  std::string message = "'" + path + "' is " + std::to_string(*length) + " bytes: after the " +
                        std::to_string(format::kHeaderSize) +
                        "-byte count, not a whole number of " + std::string(table.fileName) +
                        " records (" + std::to_string(table.recordSize) +
                        " bytes each); writing would shift every record. ";
  const std::string fits = fittingTables(*length);
  message += fits.empty() ? std::string("No table's record size fits its length.")
                          : "Tables whose record size fits its length:" + fits;
  message += "\nGive --force to write as " + std::string(table.fileName) + " all the same.";
  throw UsageError{message};
}

}  // namespace tbl::cli
