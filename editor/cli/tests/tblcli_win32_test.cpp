// The real tblcli.exe on Windows: arguments from the wide command line
// (Chinese paths and texts whatever the code page), UTF-8 out with "\n"
// line ends, the same bytes as a run inside the test.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "cli_run.h"
#include "table_file.h"
#include "win32_text.h"

namespace tbl::cli {
namespace {

using tbl::test::Bytes;
using test::Result;
using test::tblcli;

// Quoted so that CommandLineToArgvW gives the argument back unchanged.
std::wstring commandLineArg(const std::wstring& arg) {
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  return text;
}

// tblcli.exe is built beside this test program.
std::wstring tblcliExe() {
  wchar_t self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(std::wstring(self, n)).parent_path() / L"tblcli.exe").wstring();
}

// Runs tblcli.exe in folder cwd (UTF-8) when one is given.
Result runExe(const std::vector<std::string>& args, const std::string& cwd = "") {
  std::wstring line = commandLineArg(tblcliExe());
  for (const std::string& a : args) {
    std::wstring wide;
    EXPECT_TRUE(win32::fromUtf8(a, wide));
    line += L" " + commandLineArg(wide);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  EXPECT_TRUE(::CreatePipe(&outRead, &outWrite, &inherit, 1 << 20));
  EXPECT_TRUE(::CreatePipe(&errRead, &errWrite, &inherit, 1 << 20));
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  std::wstring folder;
  EXPECT_TRUE(win32::fromUtf8(cwd, folder));
  const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        cwd.empty() ? nullptr : folder.c_str(), &startup, &process);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  Result r{-1, "", ""};
  if (started) {
    // Outputs here are small: the pipes hold them until the program ends.
    r.out = readAll(outRead);
    r.err = readAll(errRead);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    r.code = static_cast<int>(code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
  } else {
    ADD_FAILURE() << "cannot start tblcli.exe: " << errorText(static_cast<int>(::GetLastError()));
  }
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  return r;
}

// path from the root with forward slashes: under Wine its Unix name
// (which Wine takes for a path beginning with a slash), on Windows the path
// from its drive's root (run with the current folder on that drive).
std::string slashRooted(const std::string& path) {
  std::wstring wide;
  EXPECT_TRUE(win32::fromUtf8(path, wide));
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName != nullptr) {
    char* name = unixName(wide.c_str());
    if (name != nullptr) {
      std::string result = name;
      ::HeapFree(::GetProcessHeap(), 0, name);
      return result;
    }
  }
  std::string rooted = path.substr(path.find_first_of("/\\"));
  std::replace(rooted.begin(), rooted.end(), '\\', '/');
  return rooted;
}

TEST(TblcliExe, ChineseArgumentsAndUtf8OutputMatchTheRunInside) {
  tbl::test::TempDir dir;
  const std::string folder = dir.file("数据 表");  // a space, too: quoting
  ASSERT_TRUE(std::filesystem::create_directory(tbl::test::fsPath(folder)));
  const std::string p = folder + "/ObjectBase.tbl";
  const std::string q = folder + "/ObjectBase2.tbl";
  tbl::test::writeFile(p, {});
  tbl::test::writeFile(q, {});

  // The same commands, one table through the program, the other inside.
  const std::vector<std::vector<std::string>> commands = {
      {"add", "FILE", "Edit1=1001", "Edit2=青铜剑", "Edit3=\\x81\\t\"引号\""},
      {"add", "FILE", "Edit1=1002", "Edit2=铁剑"},
      {"save", "FILE", "1", "Edit2=精钢剑"},
      {"list", "FILE"},
      {"show", "FILE", "0"},
      {"delete", "FILE", "1"},
      {"show", "FILE", "5"},
      {"add", "FILE", "Edit2=" + std::string(70, 'x')},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    std::vector<std::string> outside = command, inside = command;
    outside[1] = p;
    inside[1] = q;
    inside.insert(inside.begin() + 2, {"--table", "ObjectBase.tbl"});
    outside.insert(outside.begin() + 2, {"--table", "ObjectBase.tbl"});
    const Result expected = tblcli(inside);
    const Result r = runExe(outside);
    EXPECT_EQ(r.code, expected.code) << r.err;
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "line ends are \\n";
    // Errors name the file, which differs; the rest is the same.
    EXPECT_EQ(r.err.empty(), expected.err.empty()) << r.err;
  }
  EXPECT_EQ(tbl::test::readFile(p), tbl::test::readFile(q));

  // As typed in cmd.exe: backslashes, the table known from the file's name.
  std::string typed = p;
  std::replace(typed.begin(), typed.end(), '/', '\\');
  const Result listed = runExe({"list", typed});
  EXPECT_EQ(listed.code, kOk) << listed.err;
  EXPECT_EQ(listed.out, tblcli({"list", q, "--table", "ObjectBase.tbl"}).out);

  // A path beginning with a slash, as a script passes one: a path, never a
  // Windows-style /option.
  const std::string rooted = slashRooted(p);
  ASSERT_EQ(rooted.front(), '/');
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list", rooted},
                                               {"show", rooted, "0"},
                                               {"export", rooted},
                                               {"check", rooted},
                                               {"diff", rooted, rooted}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Result r = runExe(args, folder);
    EXPECT_LE(r.code, kFailed) << r.err;  // check exits 1 on a finding
    EXPECT_FALSE(r.out.empty());
  }

  // Whole files under Chinese names: export's output, import's source, and
  // import's new table put in place by a rename.
  const std::string csv = folder + "/导出.csv";
  const std::string copy = folder + "/副本/ObjectBase.tbl";
  ASSERT_TRUE(std::filesystem::create_directory(tbl::test::fsPath(folder + "/副本")));
  Result r = runExe({"export", p, "-o", csv});
  EXPECT_EQ(r.code, kOk) << r.err;
  // A second export is renamed over the first.
  r = runExe({"export", p, "-o", csv});
  EXPECT_EQ(r.code, kOk) << r.err;
  r = runExe({"import", copy, csv});
  EXPECT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(tbl::test::readFile(copy), tbl::test::readFile(p));
  r = runExe({"import", copy, csv, "--append"});
  EXPECT_EQ(r.code, kOk) << r.err;
  EXPECT_EQ(tbl::test::readFile(copy).size(), 4u + 2 * 2352u);
  EXPECT_EQ(tbl::test::readFile(p).size(), 4u + 2352u);
}

}  // namespace
}  // namespace tbl::cli

#endif  // _WIN32
