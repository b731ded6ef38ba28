// tblcli export: every record of a table file as CSV or JSON, one row (or
// object) per record in file order, each box's text as show prints it.
#pragma once

#include <iosfwd>
#include <string>

#include "layout.h"

namespace tbl::cli {

struct ExportOptions {
  std::string format;  // "csv", "json" or empty: from the output's name
  std::string output;  // a file to write instead of standard output
  bool bom = false;    // a UTF-8 byte-order mark before CSV
};

// Exit status 0 done, 1 the output could not be written, 3 the table file
// cannot be opened or read. Throws UsageError for --bom with JSON.
int runExport(const TableLayout& layout, const std::string& path, const ExportOptions& options,
              std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
