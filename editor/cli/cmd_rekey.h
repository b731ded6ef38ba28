// tblcli rekey: a key renamed everywhere it is used, in one change of every
// table concerned that no crash can leave half done.
#pragma once

#include <iosfwd>
#include <string>

#include "cmd_rules_options.h"

namespace tbl::cli {

// Exit 0 done; 1 refused (OLD no key, NEW a key or "no reference") or the
// change failed, nothing changed; 2 usage or rules file; 3 a file cannot be
// opened or is held by another writer.
int runRekey(const std::string& folder, const FolderRequest& rq, std::ostream& out,
             std::ostream& err);

}  // namespace tbl::cli
