// Which table a file is read as: its own name, or --table. Shared by every
// command, so each one names and refuses tables alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"

namespace tbl::cli {

// A usage error found after parsing: reported with exit code 2.
struct UsageError {
  std::string message;
};

// A file that cannot be opened (a folder), found before its table is
// known: reported with exit code 3.
struct CannotOpenError {
  std::string message;
};

std::string baseName(const std::string& path);

// The table a name names as 'tblcli tables' lists it, with or without its
// ".tbl" (case does not matter); null when none.
const TableLayout* tableNamed(const std::string& name);

// The table named by --table (when not empty), else the one the file's name
// names; throws UsageError listing the tables that fit the file otherwise,
// or CannotOpenError when path is a folder.
const TableLayout& resolveTable(const std::string& tableName, const std::string& path);

// True when the file's length is a whole number of the table's records
// after the count header. An empty file, or one shorter than a record, fits
// every table: it holds no records.
bool lengthFits(std::int64_t length, const TableLayout& table);

// Writing through --table into a file whose length that table's records do
// not fill would shift every record. Throws UsageError listing the tables
// that fit, unless forced. A file read as its own table keeps its stray
// bytes after the last record: the next Add or Delete cuts them off.
void refuseUnfitTable(const std::string& tableName, const TableLayout& table,
                      const std::string& path, bool force);

}  // namespace tbl::cli
