#include "table_choice.h"

#include <sys/stat.h>

#include "catalogue.h"

namespace tbl::cli {
namespace {

constexpr std::int64_t kHeaderSize = 4;

std::string fittingTables(std::int64_t length) {
  std::string fits;
  for (const TableLayout* t : catalogue()) {
    if (length >= kHeaderSize && lengthFits(length, *t)) {
      fits += "\n  ";
      fits += t->fileName;
    }
  }
  return fits;
}

}  // namespace

std::string baseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool lengthFits(std::int64_t length, const TableLayout& table) {
  if (length <= kHeaderSize) return true;
  return (length - kHeaderSize) % table.recordSize == 0;
}

std::optional<std::int64_t> regularFileLength(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

const TableLayout& resolveTable(const std::string& tableName, const std::string& path) {
  if (!tableName.empty()) {
    if (const TableLayout* t = findTable(tableName)) return *t;
    throw UsageError{"unknown table '" + tableName + "' (see 'tblcli tables')"};
  }
  if (const TableLayout* t = findTable(baseName(path))) return *t;

  std::string message = "cannot tell the table of '" + path + "' from its name; give --table NAME";
  if (auto length = regularFileLength(path)) {
    const std::string fits = fittingTables(*length);
    if (!fits.empty()) message += ". Tables whose record size fits its length:" + fits;
  }
  throw UsageError{message};
}

void refuseUnfitTable(const std::string& tableName, const TableLayout& table,
                      const std::string& path, bool force) {
  if (tableName.empty() || force || findTable(baseName(path)) == &table) return;
  const auto length = regularFileLength(path);
  if (!length || lengthFits(*length, table)) return;
  std::string message = "'" + path + "' is " + std::to_string(*length) + " bytes: after the " +
                        std::to_string(kHeaderSize) + "-byte count, not a whole number of " +
                        std::string(table.fileName) + " records (" +
                        std::to_string(table.recordSize) +
                        " bytes each); writing would shift every record. ";
  const std::string fits = fittingTables(*length);
  message += fits.empty() ? std::string("No table's record size fits its length.")
                          : "Tables whose record size fits its length:" + fits;
  message += "\nGive --force to write as " + std::string(table.fileName) + " all the same.";
  throw UsageError{message};
}

}  // namespace tbl::cli
