// tblcli git-setup: makes git diff table files through `tblcli export` and
// merge them through `tblcli merge`, in one step.
#pragma once

#include <iosfwd>

namespace tbl::cli {

// Exit status 0 done, 1 a step failed (git missing, a config or
// .gitattributes that cannot be written), 2 not in a git work tree.
int runGitSetup(bool global, bool hooks, std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
