// xmlexpand: prints an XML document with its include elements expanded.
//
//   xmlexpand FILE [--levels N]   expand FILE, then the result N-1 more times
//   xmlexpand -    [--levels N]   the same for XML text read from stdin
//
// Exit status: 0 with a result on stdout (or for --help), 1 when the input
// cannot be read or parsed (the reason on stderr), 2 for a usage error.

#include <fcntl.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "zIncludeXML.h"
#include "zXMLParser.h"

namespace {

constexpr const char* kUsage =
    "usage: xmlexpand FILE [--levels N]\n"
    "       xmlexpand - [--levels N]      (read the XML text from standard input)\n"
    "Prints the document with its <include filename=\"...\"/> elements replaced by\n"
    "the root elements of the files they name, N levels deep (default 1).\n"
    "Relative file names are resolved against the current directory.\n";

struct Options {
  std::string input;
  long levels = 1;
  bool help = false;
};

std::optional<Options> parseArgs(int argc, char** argv) {
  Options options;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--levels") {
      if (i + 1 >= argc) return std::nullopt;
      const char* text = argv[++i];
      char* end = nullptr;
      errno = 0;
      options.levels = std::strtol(text, &end, 10);
      if (errno != 0 || end == text || *end != '\0' || options.levels < 1) return std::nullopt;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
      return options;
    } else if (!haveInput && (arg == "-" || arg[0] != '-')) {
      options.input = arg;
      haveInput = true;
    } else {
      return std::nullopt;
    }
  }
  if (!haveInput) return std::nullopt;
  return options;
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

std::string lastParseError() {
  const xmlError* error = xmlGetLastError();
  if (error == nullptr || error->message == nullptr) return "not well-formed XML";
  std::string message = error->message;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  return "not well-formed XML (line " + std::to_string(error->line) + "): " + message;
}

bool writeAll(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseArgs(argc, argv);
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }

  std::string text;
  long remaining = options->levels;
  xmlResetLastError();
  if (options->input == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
      std::cerr << "xmlexpand: cannot read standard input\n";
      return 1;
    }
    // The in-place expand leaves bad text unchanged, so check it first.
    zXMLParser probe;
    if (!probe.initStr(text.c_str()) || probe.getRootNode(nullptr) == nullptr) {
      std::cerr << "xmlexpand: standard input: " << lastParseError() << "\n";
      return 1;
    }
  } else {
    zIncludeXML::expand(options->input, text);
    if (text.empty()) {
      std::string reason = whyNotLoaded(options->input);
      if (reason.empty()) reason = lastParseError();
      std::cerr << "xmlexpand: " << options->input << ": " << reason << "\n";
      return 1;
    }
    --remaining;
  }

  // A pass that changes nothing means there is nothing left to include.
  for (; remaining > 0; --remaining) {
    const std::string before = text;
    zIncludeXML::expand(text);
    if (text == before) break;
  }

  if (!writeAll(text)) {
    std::cerr << "xmlexpand: cannot write the result: " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}
