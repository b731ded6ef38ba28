#pragma once
// Helpers shared by the server base tests: a temporary directory, a watch
// that tells whether a file was opened, a process runner and canonical XML.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "files.h"
#include "temp_dir.h"

namespace testsupport {

// The temporary folder all the project's tests share.
using tbl::test::TempDir;

// "@/" in a text stands for the folder dir, so that a case's texts can name
// the files written there.
std::string inDir(std::string text, const TempDir& dir);

// Names a parameterised case in test listings by its name field.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Creates a FIFO called name in dir and returns its path.
std::string makeFifo(const TempDir& dir, const std::string& name);

// Reports whether a file was opened or read since the watch began
// (inotify), to prove that a parser left it alone.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  bool touched();
  // How many times the file was opened since the watch began (or the last call).
  int opens();

 private:
  int fd;
};

// Runs fn, which may open the FIFO at fifoPath for reading. Returns false if
// fn has not finished within the limit; the FIFO is then opened for writing
// once so that a blocked reader sees end of file and the test can go on.
bool finishesDespiteFifo(const std::string& fifoPath, const std::function<void()>& fn,
                         std::chrono::seconds limit = std::chrono::seconds(20));

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] with argv (no shell), feeding stdinText; output is captured
// through files in dir. stdoutPath or stderrPath, when given, is opened for
// writing instead (such as /dev/full); that output is then not captured.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText,
                         const TempDir& dir, const std::string& stdoutPath = "",
                         const std::string& stderrPath = "");

inline std::string readFile(const std::string& path) {
  return tbl::test::readText(path);
}

// The document as Canonical XML 1.0 with comments, internal entities
// substituted; empty if it does not parse. Only for the tests' own files.
std::string canonical(const std::string& xmlText);

// The serialised document without its leading XML declaration line.
std::string body(const std::string& xmlText);

}  // namespace testsupport
