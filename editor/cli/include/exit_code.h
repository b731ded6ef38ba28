// The exit statuses every tblcli command shares.
#pragma once

namespace tbl::cli {

enum ExitCode {
  kOk = 0,
  kFailed = 1,      // the operation failed; the reason is on stderr
  kUsage = 2,       // the command's words are wrong; no file was touched
  kCannotOpen = 3,  // the file cannot be opened as a table
};

}  // namespace tbl::cli
