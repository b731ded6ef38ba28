// Running tblcli in tests: in-process through run(), or as the real program
// through a shell so that its standard streams can be pointed anywhere.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "table_bytes.h"
#include "tblcli_app.h"
#include "temp_dir.h"

namespace tbl::cli::test {

// The shared test support (files, table bytes, the temporary folder) reads
// as test:: here too.
using namespace tbl::test;

struct Result {
  int code;
  std::string out;
  std::string err;
};

inline Result tblcli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = run(args, out, err);
  return {code, out.str(), err.str()};
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A command run in-process, and how it must end: its exit code and a piece
// of what it wrote to standard error ("" for any).
struct CommandCase {
  std::vector<std::string> args;
  int code;
  const char* errorHas;
};

inline void expectEach(std::span<const CommandCase> cases) {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Result r = tblcli(c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
  }
}

// A test with a temporary folder for its table files.
class FolderTest : public ::testing::Test {
 protected:
  // Writes content to name in the folder and returns its path; a folder in
  // front of name is made first.
  std::string file(const std::string& name, const Bytes& content) {
    std::string p = dir_.file(name);
    std::filesystem::create_directories(fsPath(p).parent_path());
    writeFile(p, content);
    return p;
  }
  TempDir dir_;
};

#ifndef _WIN32
// Starts argv (no shell) with its standard output in outFile and its
// standard error in errFile; the child gets fsizeLimit (bytes) when set.
inline pid_t startProcess(const std::vector<std::string>& argv, const std::string& outFile,
                          const std::string& errFile = "/dev/null",
                          rlim_t fsizeLimit = RLIM_INFINITY) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    ::dup2(::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (fsizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {fsizeLimit, fsizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Runs `sh -c COMMAND` and returns its exit status (-1 when it did not exit).
inline int shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real tblcli with args, its standard output and error sent where the
// redirections say (`> /dev/full`, `2>&-`, ...); what it wrote to a file is
// read back into Result when the redirection names none.
inline Result tblcliProcess(const TempDir& dir, const std::vector<std::string>& args,
                            const std::string& outTo = "", const std::string& errTo = "") {
  std::string command = shellQuote(TBLCLI_PATH);
  for (const std::string& a : args) command += " " + shellQuote(a);
  const std::string outFile = dir.file("stdout.txt");
  const std::string errFile = dir.file("stderr.txt");
  command += outTo.empty() ? " >" + shellQuote(outFile) : " " + outTo;
  command += errTo.empty() ? " 2>" + shellQuote(errFile) : " " + errTo;
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  Result r{shell(command), "", ""};
  r.out = readText(outFile);
  r.err = readText(errFile);
  return r;
}
#endif  // !_WIN32: the redirections are the POSIX shell's

}  // namespace tbl::cli::test
