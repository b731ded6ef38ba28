// tblcli merge: a three-way merge of table files by key and occurrence,
// part by part within a record; git's merge driver for table files.
#pragma once

#include <iosfwd>
#include <string>

namespace tbl::cli {

struct MergeOptions {
  std::string base, ours, theirs;
  std::string output;  // empty: written over ours
  std::string path;    // the file's name in the repository, which names the table
  std::string report;  // the conflicts as JSON, when not empty
};

// Exit status 0 merged cleanly, 1 merged with conflicts (the file written,
// each conflict on stderr), 2 usage error or a file that is not whole
// records of the table (nothing written), 3 a file cannot be read or
// written.
int runMerge(const std::string& tableName, const MergeOptions& options, std::ostream& out,
             std::ostream& err);

}  // namespace tbl::cli
