// What a command-line program needs of its platform: its arguments as
// UTF-8, and standard streams that pass bytes through unchanged.
#pragma once

#include <string>
#include <vector>

namespace tbl {

// The arguments after the program's name. On Windows they are taken from
// the wide-character command line, so any name survives whatever the
// console's code page; elsewhere they are argv as given.
std::vector<std::string> programArguments(int argc, char** argv);

// Standard input, output and error carry bytes as they are: UTF-8 out,
// "\n" line ends on every platform (Windows would otherwise write "\r\n").
void useBinaryStandardStreams();

}  // namespace tbl
