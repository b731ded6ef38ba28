// tblcli's commands over the core. Kept apart from main() so the tests run
// it in-process.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "exit_code.h"

namespace tbl::cli {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tbl::cli
