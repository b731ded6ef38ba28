/*
 * Takes the arguments from the process's wide command line as UTF-8, and sets the standard streams
 * to binary so that the runtime does not translate line ends.
 */
#ifdef _WIN32

#include "program_args.h"

// shellapi.h builds on windows.h
// clang-format off
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "win32_text.h"

namespace tbl {

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // Only when the split fails does the narrow argv serve, passed on without conversion.
  if (!wide)
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
  std::vector<std::string> args;
  // Entry 0 is the program itself.
  for (int i = 1; i < count; ++i) args.push_back(win32::toUtf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void useBinaryStandardStreams() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace tbl

#endif  // _WIN32
