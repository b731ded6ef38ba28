// tblcli import: records built from CSV or JSON rows exactly as Add builds
// one from the boxes, written as a whole new table file (or appended to an
// existing one) in one atomic, durable step. Every row is checked first:
// when any is refused, nothing is written and each problem is reported with
// its line, column and box.
#pragma once

#include <iosfwd>
#include <string>

#include "layout.h"

namespace tbl::cli {

struct ImportOptions {
  std::string source;
  std::string format;   // "csv", "json" or empty: from the source's name
  bool append = false;  // add to the records already in the file
  bool force = false;   // --force: append through an unfitting --table
};

// Exit status 0 done, 1 a row was refused, 3 the source or the table file
// cannot be opened (or the table is held by a writer), or the new file
// cannot be written.
int runImport(const TableLayout& layout, const std::string& tableName, const std::string& path,
              const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
