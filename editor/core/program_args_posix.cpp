/*
 * Hands on the arguments as given, less the program name, and leaves the standard streams as they
 * are.
 */
#ifndef _WIN32

#include "program_args.h"

namespace tbl {

std::vector<std::string> programArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void useBinaryStandardStreams() {}

}  // namespace tbl

#endif  // !_WIN32
