// tblcli's commands over the core. Kept apart from main() so the tests run
// it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tbl::cli {

enum ExitCode {
  kOk = 0,
  kFailed = 1,      // the operation failed; the reason is on stderr
  kUsage = 2,       // the command's words are wrong; no file was touched
  kCannotOpen = 3,  // the file cannot be opened as a table
};

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
