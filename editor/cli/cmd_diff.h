// tblcli diff: two files of one table, records matched by key.
#pragma once

#include <iosfwd>
#include <string>

namespace tbl::cli {

// Prints the records only in A, only in B and changed (each changed box as
// `BOX caption: old → new`), then a summary line. Exit status 0 when the
// files hold the same records in the same order, 1 when they differ, 2 on a
// usage error, 3 when a file cannot be read.
int runDiff(const std::string& tableName, const std::string& pathA, const std::string& pathB,
            std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
