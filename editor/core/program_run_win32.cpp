#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "program_run.h"
#include "win32_text.h"

namespace tbl {
namespace {

// One argument as the C runtime's command-line parser reads it back.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  // Backslashes are held back until the next character shows whether they stand before a quote.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::string ownProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A count equal to the size means the path was cut short, so the buffer doubles, from 260 to
    // 520 and on, and the call is repeated.
    if (n < path.size()) {
      path.resize(n);
      return win32::toUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

int runProgram(const std::vector<std::string>& argv, std::string& output, bool showErrors) {
  output.clear();
  if (argv.empty()) return -1;
  std::wstring line;
  for (const std::string& a : argv) {
    std::wstring wide;
    if (!win32::fromUtf8(a, wide)) return -1;
    if (!line.empty()) line += L' ';
    appendQuoted(line, wide);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return -1;
  ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  HANDLE nowhere = showErrors ? nullptr
                              : ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit,
                                              OPEN_EXISTING, 0, nullptr);
  startup.hStdError =
      showErrors || nowhere == INVALID_HANDLE_VALUE ? ::GetStdHandle(STD_ERROR_HANDLE) : nowhere;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::CloseHandle(writeEnd);
  if (nowhere && nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  if (started) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
      output.append(buffer, n);
  }
  ::CloseHandle(readEnd);
  if (!started) return -1;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  const BOOL exited = ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return exited ? static_cast<int>(code) : -1;
}

}  // namespace tbl

#endif  // _WIN32
