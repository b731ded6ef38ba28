// Running another program (git) and finding this one: what a command that
// sets up other tools needs of its platform. Paths and arguments are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace tbl {

// The running program's own file, absolute; empty when the system cannot
// tell.
std::string ownProgramPath();

// The file that a bare command name runs, searched along PATH (on Windows
// with ".exe" added); empty when there is none.
std::string findOnPath(const std::string& name);

// Runs argv[0], found along PATH, with the other arguments as they are (no
// shell), and waits for it. Its standard output is gathered into output;
// its standard error goes where ours goes, or nowhere when not shown (a
// question whose "no" is an error message, as git's outside a repository).
// Returns its exit status, or -1 when it could not be started or did not
// exit.
int runProgram(const std::vector<std::string>& argv, std::string& output, bool showErrors = true);

}  // namespace tbl
