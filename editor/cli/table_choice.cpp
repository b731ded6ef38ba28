/*
 * Decides which layout a file is read with, and refuses a write that would not fit it.
 * resolveTable takes the given name if there is one, else lets the file's name and length choose,
 * and otherwise throws with the candidates listed. refuseUnfitTable is a second check, for a
 * command about to write with the table so resolved.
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

bool lengthFits(std::int64_t length, const TableLayout& table) {
  // A file no longer than the count header holds no records, so it fits whatever the record size
  // is.
  return length <= format::kHeaderSize || format::recordSizeFits(length, table.recordSize);
}

const TableLayout* tableNamed(const std::string& name) {
  // A layout's own name ('tblcli layouts'), which for a shipped table is
  // its file's name without .tbl; else a table's file name.
  if (const LoadedLayout* loaded = layoutNamed(name)) return &loaded->layout();
  if (const TableLayout* t = findTable(name)) return t;
  return findTable(name + ".tbl");
}

namespace {

std::string layoutList(const std::vector<const LoadedLayout*>& layouts) {
  std::string list;
  for (const LoadedLayout* loaded : layouts) {
    list += "\n  " + nameToUse(*loaded) + " (" + std::to_string(loaded->layout().recordSize) +
            "-byte records, " + loaded->origin() + ")";
  }
  return list;
}

}  // namespace

const TableLayout& resolveTable(const std::string& tableName, const std::string& path) {
  // Comes before the name is looked at: faulty layouts in the folder stop the command even when a
  // table was named.
  if (const std::string faults = folderLayoutFaults(path); !faults.empty()) {
    throw UsageError{"the folder's layouts cannot be read:\n" + faults};
  }
  if (!tableName.empty()) {
    if (const TableLayout* t = tableNamed(tableName)) return *t;
    throw UsageError{"unknown table '" + tableName +
                     "' (see 'tblcli tables' and 'tblcli layouts')"};
  }
  // The choice has three outcomes: one layout chosen; layouts known for this name but none or
  // several fitting the length, which --layout settles; or no layout for the name at all, handled
  // further down.
  const LayoutChoice choice = chooseLayout(baseName(path), regularFileSize(path));
  if (choice.chosen) return *choice.chosen;
  if (!choice.named.empty()) {
    std::string message = choice.fitting.empty()
                              ? "no layout of " + baseName(path) + " fits the length of '" + path +
                                    "':" + layoutList(choice.named)
                              : "several layouts of " + baseName(path) + " fit the length of '" +
                                    path + "':" + layoutList(choice.fitting);
    throw UsageError{message + "\ngive --layout NAME"};
  }
  std::error_code ec;
  // Reached only when the name told nothing, so that a folder is reported as one rather than as a
  // file of unknown table.
  if (std::filesystem::is_directory(nativePath(path), ec)) {
    throw CannotOpenError{path + ": a folder, not a table file"};
  }

  std::string message = "cannot tell the table of '" + path + "' from its name; give --table NAME";
  // The suggestions need a length; without one the message ends at the advice to give --table.
  if (auto length = regularFileSize(path)) {
    const std::string fits = fittingTables(*length);
    if (!fits.empty()) message += ". Tables whose record size fits its length:" + fits;
  }
  throw UsageError{message};
}

void refuseUnfitTable(const std::string& tableName, const TableLayout& table,
                      const std::string& path, bool force) {
  // Only a table given by name can mismatch here. The comparison is by address, so a layout that
  // is not the very one findTable gives for the file's name still has its length checked.
  if (tableName.empty() || force || findTable(baseName(path)) == &table) return;
  const auto length = regularFileSize(path);
  // With no length to judge by, or one that fits, there is nothing to refuse.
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
