/*
 * Prepares files and FIFOs in a test's folder, watches whether a path gets opened, runs programs
 * and normalises XML so that results can be compared as strings. Code that may hang on a FIFO runs
 * on a second thread, which can be released from here. Programs exchange their input and output
 * through files in the folder, read back once the process has ended.
 */
#include "test_support.h"

#include <fcntl.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <stdexcept>

#include "xmlQuietErrors.h"

extern char** environ;

namespace testsupport {

// Only the @ is replaced, so with the folder /tmp/x the text "@/a.xml" becomes "/tmp/x/a.xml". The
// search resumes behind the inserted path and never rescans it.
std::string inDir(std::string text, const TempDir& dir) {
  for (size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at)) {
    text.replace(at, 1, dir.path());
    at += dir.path().size();
  }
  return text;
}

std::string makeFifo(const TempDir& dir, const std::string& name) {
  std::string path = dir.file(name);
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

// Non-blocking, because touched and opens read until the queue is empty and would otherwise wait
// there for the next event.
OpenWatch::OpenWatch(const std::string& path) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd < 0 || inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_ACCESS) < 0) {
    throw std::runtime_error("inotify failed for " + path);
  }
}

OpenWatch::~OpenWatch() {
  close(fd);
}

// Reading takes events off the queue, so opens does not count them afterwards.
bool OpenWatch::touched() {
  alignas(inotify_event) char events[4096];
  return read(fd, events, sizeof events) > 0;
}

int OpenWatch::opens() {
  alignas(inotify_event) char events[4096];
  int count = 0;
  for (ssize_t n; (n = read(fd, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0) ++count;
      // Events vary in length: each header is followed by len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return count;
}

bool finishesDespiteFifo(const std::string& fifoPath, const std::function<void()>& fn,
                         std::chrono::seconds limit) {
  std::future<void> done = std::async(std::launch::async, fn);
  if (done.wait_for(limit) == std::future_status::ready) return true;
  // A reader stuck opening the FIFO goes on once a writer appears, and closing that writer gives
  // it end of file. Without O_NONBLOCK this open would itself block when nobody is reading.
  const int writer = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  done.wait();
  return false;
}

// argv[0] must be a path, since posix_spawn does not search PATH. Output sent to a caller's own
// path is not copied into the result. When the spawn fails or a signal ends the process, exitCode
// keeps its initial value.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& stdinText,
                         const TempDir& dir, const std::string& stdoutPath,
                         const std::string& stderrPath) {
  const std::string inPath = dir.write(".stdin", stdinText);
  const std::string outPath = stdoutPath.empty() ? dir.file(".stdout") : stdoutPath;
  const std::string errPath = stderrPath.empty() ? dir.file(".stderr") : stderrPath;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  if (spawned != 0) return result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (stdoutPath.empty()) result.out = readFile(outPath);
  if (stderrPath.empty()) result.err = readFile(errPath);
  return result;
}

// Attribute order, quoting and the short form of empty elements stop mattering: <a y='2' x='1'/>
// becomes <a x="1" y="2"></a>. Comments are kept; text that does not parse gives an empty string.
std::string canonical(const std::string& xmlText) {
  const QuietErrors quiet;
  xmlDocPtr doc =
      xmlReadMemory(xmlText.data(), static_cast<int>(xmlText.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return "";
  xmlChar* out = nullptr;
  const int len = xmlC14NDocDumpMemory(doc, nullptr, XML_C14N_1_0, nullptr, 1, &out);
  std::string result = len >= 0 ? std::string(reinterpret_cast<char*>(out), len) : "";
  xmlFree(out);
  xmlFreeDoc(doc);
  return result;
}

std::string body(const std::string& xmlText) {
  if (xmlText.rfind("<?xml", 0) != 0) return xmlText;
  const size_t end = xmlText.find("?>\n");
  return end == std::string::npos ? xmlText : xmlText.substr(end + 3);
}

}  // namespace testsupport
