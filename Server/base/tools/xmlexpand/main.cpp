// xmlexpand: prints an XML document with its include elements expanded.
//
//   xmlexpand FILE [--levels N] [--max-size BYTES]
//   xmlexpand -    [--levels N] [--max-size BYTES]   (XML text from stdin)
//   xmlexpand --version
//
// Exit status: 0 with the result on stdout (or for --help); 1 with the reason
// on stderr when the input cannot be read or parsed, a level cannot be
// expanded, the size limit is reached or the output cannot be written;
// 2 for a usage error.

#include <fcntl.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "includeExpansion.h"
#include "tbl_version.h"
#include "xmlParseError.h"
#include "zIncludeXML.h"
#include "zXMLParser.h"

namespace {

constexpr const char* kUsage =
    "usage: xmlexpand FILE [--levels N] [--max-size BYTES]\n"
    "       xmlexpand - [--levels N] [--max-size BYTES]   (read the XML from standard input)\n"
    "       xmlexpand --version\n"
    "Prints the document with its <include filename=\"...\"/> elements replaced by\n"
    "the root elements of the files they name, N levels deep (default 1).\n"
    "Relative file names are resolved against the current directory.\n"
    "--max-size stops with an error when the expanded document would grow beyond\n"
    "BYTES (a number, or with K, M or G; default 128M).\n"
    "The result is in the document's encoding when that keeps ASCII as it is,\n"
    "in UTF-8 otherwise (for example for UTF-16).\n";

struct Options {
  std::string input;
  long levels = 1;
  size_t maxSize = zIncludeXML::kDefaultSizeLimit;
  bool help = false;
  bool version = false;
};

std::optional<size_t> parseSize(const char* text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *text == '-') return std::nullopt;
  unsigned long long unit = 1;
  if (*end != '\0') {
    const std::string suffix = end;
    if (suffix == "K" || suffix == "k") {
      unit = 1024;
    } else if (suffix == "M" || suffix == "m") {
      unit = 1024ULL * 1024;
    } else if (suffix == "G" || suffix == "g") {
      unit = 1024ULL * 1024 * 1024;
    } else {
      return std::nullopt;
    }
  }
  if (value == 0 || value > SIZE_MAX / unit) return std::nullopt;
  return static_cast<size_t>(value * unit);
}

// The options, or what was wrong with them.
struct Parsed {
  Options options;
  std::string error;  // empty when the arguments are usable
};

Parsed parseArgs(int argc, char** argv) {
  Parsed parsed;
  Options& options = parsed.options;
  auto wrong = [&](std::string why) {
    parsed.error = std::move(why);
    return parsed;
  };
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--levels" || arg == "--max-size") {
      if (i + 1 >= argc) return wrong(arg + " needs a value");
      const char* text = argv[++i];
      if (arg == "--levels") {
        char* end = nullptr;
        errno = 0;
        options.levels = std::strtol(text, &end, 10);
        if (errno != 0 || end == text || *end != '\0' || options.levels < 1) {
          return wrong("--levels takes a whole number from 1, not '" + std::string(text) + "'");
        }
      } else {
        const std::optional<size_t> size = parseSize(text);
        if (!size) {
          return wrong(
              "--max-size takes a number of bytes above 0, or one with K, M or G "
              "(64M), not '" +
              std::string(text) + "'");
        }
        options.maxSize = *size;
      }
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
      return parsed;
    } else if (arg == "--version") {
      options.version = true;
      return parsed;
    } else if (arg != "-" && arg[0] == '-') {
      return wrong("unknown option '" + arg + "'");
    } else if (haveInput) {
      return wrong("one document at a time: '" + options.input + "' and '" + arg + "' given");
    } else {
      options.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) return wrong("no document given: name a FILE, or - for standard input");
  return parsed;
}

// Writes all of text to fd; false with errno set when it cannot.
bool writeFully(int fd, const char* text, size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// Standard output, written in large pieces; the first error is kept.
class Output {
 public:
  static int callback(void* self, const char* buffer, int len) {
    return static_cast<Output*>(self)->put(buffer, static_cast<size_t>(len)) ? len : -1;
  }

  bool put(const char* text, size_t len) {
    if (failed != 0) return false;
    if (buffered.size() + len > kBufferSize && !flush()) return false;
    if (len >= kBufferSize) return write(text, len);
    buffered.append(text, len);
    return true;
  }

  bool flush() {
    if (failed != 0) return false;
    const bool ok = write(buffered.data(), buffered.size());
    buffered.clear();
    return ok;
  }

  int error() const { return failed; }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 16;

  bool write(const char* text, size_t len) {
    if (writeFully(STDOUT_FILENO, text, len)) return true;
    failed = errno;
    return false;
  }

  std::string buffered;
  int failed = 0;
};

// A message on stderr. The exit status says failure in any case, so a
// message that cannot be written changes nothing.
int fail(const std::string& message, int status = 1) {
  const std::string line = "xmlexpand: " + message + "\n";
  writeFully(STDERR_FILENO, line.data(), line.size());
  return status;
}

// Why zXMLParser could not load the file: the file system's answer first,
// libxml2's last parse error otherwise.
std::string whyNotLoaded(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string("cannot open: ") + std::strerror(errno);
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  if (!regular) return "not a regular file";
  return "";
}

// An include removed rather than expanded follows the module's rule and is
// no failure: it is said on stderr, once per file and level, and the exit
// status stays as it is.
void warnRemoved(long level, const IncludeExpansion& expansion) {
  std::set<std::string> said;
  for (const IncludeExpansion::Removed& r : expansion.removedIncludes()) {
    std::string line = "xmlexpand: warning: level " + std::to_string(level) + ": removed ";
    line += r.file.empty() ? "an include element" : "the include of " + r.file;
    line += ": " + r.why + "\n";
    if (said.insert(line).second) writeFully(STDERR_FILENO, line.data(), line.size());
  }
}

bool readAll(int fd, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

int appendToString(void* context, const char* buffer, int len) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(len));
  return len;
}

// libxml2 reports some errors (encodings) on stderr by itself; the reason
// given here is its last error instead.
void quiet(void*, const char*, ...) {}

std::string sizeLimitReason(size_t limit) {
  return "the expanded document would be larger than the limit of " + std::to_string(limit) +
         " bytes (raise it with --max-size)";
}

int run(const Options& options) {
  xmlSetGenericErrorFunc(nullptr, quiet);
  xmlResetLastError();
  zXMLParser document;
  size_t textSize = 0;
  if (options.input == "-") {
    std::string text;
    if (!readAll(STDIN_FILENO, text)) {
      return fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    // As bytes: UTF-16 text holds zero bytes.
    if (!document.initBytes(text.data(), text.size())) {
      return fail("standard input: " + lastParseError());
    }
    textSize = text.size();
  } else {
    if (!document.initFile(options.input)) {
      std::string reason = whyNotLoaded(options.input);
      if (reason.empty()) reason = lastParseError();
      return fail(options.input + ": " + reason);
    }
    struct stat st {};
    if (::stat(options.input.c_str(), &st) == 0) textSize = static_cast<size_t>(st.st_size);
  }

  Output out;
  for (long level = 1;; ++level) {
    const bool last = level == options.levels;
    // Written as it is expanded, without copies of the included roots, where
    // that gives the same text.
    const auto mode = IncludeExpansion::canMark(document) ? IncludeExpansion::Mode::Mark
                                                          : IncludeExpansion::Mode::Copy;
    IncludeExpansion expansion(mode, options.maxSize, textSize);
    const bool expanded = expansion.expand(&document, document.getRootNode(nullptr));
    warnRemoved(level, expansion);
    if (!expanded) {
      const std::string reason =
          expansion.error().empty() ? "the document has no root element" : expansion.error();
      return fail("level " + std::to_string(level) + ": " + reason +
                  (expansion.limitReached() ? " (raise it with --max-size)" : ""));
    }
    // A level that changes nothing leaves nothing for the next one. One that
    // only removes includes does change the document: an include whose
    // content was such an include is now empty, and the next level
    // replaces it.
    if (last || (expansion.replaced() == 0 && expansion.removedIncludes().empty())) {
      if (!expansion.save(document, Output::callback, &out) || !out.flush()) {
        const int error = out.error();
        return fail(std::string("cannot write the result: ") +
                    (error != 0 ? std::strerror(error) : "cannot serialise the document"));
      }
      return 0;
    }
    std::string text;
    if (!expansion.save(document, appendToString, &text)) {
      return fail("level " + std::to_string(level) + ": cannot serialise the document");
    }
    document.final();
    // The next level reads the text, as a second call of expand would.
    if (text.size() > options.maxSize) {
      return fail("level " + std::to_string(level) + ": " + sizeLimitReason(options.maxSize));
    }
    xmlResetLastError();
    if (!document.initStr(text)) {
      std::string readBack = lastParseError();
      if (isDepthLimit(readBack)) {
        readBack +=
            "; a document that includes itself nests one element deeper at every level: "
            "give fewer --levels";
      }
      return fail("level " + std::to_string(level + 1) + ": the result of level " +
                  std::to_string(level) + " cannot be read back: " + readBack);
    }
    textSize = text.size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Parsed parsed = parseArgs(argc, argv);
  const Options* options = &parsed.options;
  if (!parsed.error.empty()) {
    const std::string message = "xmlexpand: " + parsed.error + "\n" + kUsage;
    writeFully(STDERR_FILENO, message.data(), message.size());
    return 2;
  }
  if (options->help) {
    if (!writeFully(STDOUT_FILENO, kUsage, std::strlen(kUsage))) {
      return fail(std::string("cannot write the help: ") + std::strerror(errno));
    }
    return 0;
  }
  if (options->version) {
    constexpr const char* kVersion = "xmlexpand " TBL_VERSION "\n";
    if (!writeFully(STDOUT_FILENO, kVersion, std::strlen(kVersion))) {
      return fail(std::string("cannot write the version: ") + std::strerror(errno));
    }
    return 0;
  }
  return run(*options);
}
