// tblcli's argument handling, in-process: any argument list over a folder
// of small table files exits with one of its documented codes, and a usage
// error or a file that cannot be opened leaves every file as it was and
// makes no new one.
//
// Input: the arguments, one per line. They run in a private temporary
// folder; a '/' in an argument becomes '_', so every name stays in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_folder.h"
#include "tblcli_app.h"

namespace {

constexpr std::size_t kMaxArguments = 24;

fuzz::Folder folder;

using Files = std::map<std::string, std::string>;

std::string bytesOf(const char* text, std::size_t size) {
  return std::string(text, size);
}

// The files the commands find, by name: tables with a few records, a table
// with stray bytes, an empty file that fits every table, and what export
// makes of a table, for import to read.
Files fixture;
// The folder's names while it holds the fixture and nothing else (a
// directory named like a table among them).
std::vector<std::string> fixtureNames;

Files tableFiles() {
  Files f;
  std::string honor = bytesOf("\x03\0\0\0", 4);
  for (const char* key : {"\x01\0\0\0", "\x02\0\0\0", "\xfd\xff\xff\xff"}) {
    honor += bytesOf(key, 4);
    honor += bytesOf("abc\0", 4);
  }
  f["HonorBase.tbl"] = honor + "xyz";
  f["ObjectUp.tbl"] = bytesOf("\x02\0\0\0\x07\0\0\0\xff\xff\xff\xff\x08\0\0\0\x05\0\0\0", 20);
  // A record of 44 bytes: key, then a code page 936 name.
  std::string hair = bytesOf("\x01\0\0\0\x0b\0\0\0\xba\xda\xc9\xab", 12);
  hair.resize(4 + 44, '\0');
  f["HairColour.tbl"] = hair;
  f["empty.tbl"] = "";
  return f;
}

void writeFixture() {
  folder.clear();
  for (const auto& [name, bytes] : fixture) folder.write(name, bytes);
  ::mkdir((folder.path() + "/folder.tbl").c_str(), 0700);
}

Files readFixtureFiles() {
  Files now;
  for (const auto& [name, bytes] : fixture) now[name] = folder.read(name);
  return now;
}

// Whether the folder still holds the fixture as written; most commands
// leave it so, and rewriting it each time would cost more than they do.
bool fixtureIntact = false;

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int code = -1;
  folder.inside([&] {
    try {
      code = tbl::cli::run(args, out, err);
    } catch (const std::bad_alloc&) {
      code = tbl::cli::kFailed;  // as main() reports it
    } catch (const std::exception& e) {
      std::fprintf(stderr, "exception: %s\n", e.what());
      FUZZ_CHECK(false, "no exception but running out of memory leaves the commands");
    }
  });
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  folder.create(argc, argv);
  fixture = tableFiles();
  writeFixture();
  // Sources for import, as export writes them (when tblcli has them).
  for (const char* format : {"csv", "json"}) {
    std::ostringstream out, err;
    const std::string name = std::string("rows.") + format;
    runCommand({"export", "HairColour.tbl", "--format", format, "-o", name}, out, err);
    if (const std::string bytes = folder.read(name); !bytes.empty()) fixture[name] = bytes;
  }
  writeFixture();
  fixtureNames = folder.names();
  fixtureIntact = true;
  // A command that reads standard input finds it empty.
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) ::dup2(null, STDIN_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty() && args.size() < kMaxArguments) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    std::string arg(input.substr(0, end));
    for (char& c : arg) {
      if (c == '/') c = '_';
    }
    args.push_back(std::move(arg));
    input.remove_prefix(std::min(end + 1, input.size()));
  }

  if (!fixtureIntact) writeFixture();
  std::ostringstream out, err;
  const int code = runCommand(args, out, err);
  const Files after = readFixtureFiles();
  const std::vector<std::string> names = folder.names();
  fixtureIntact = after == fixture && names == fixtureNames;

  FUZZ_CHECK(code >= tbl::cli::kOk && code <= tbl::cli::kCannotOpen,
             "the exit code is a documented one");
  if (code == tbl::cli::kUsage || code == tbl::cli::kCannotOpen) {
    FUZZ_CHECK(after == fixture && names == fixtureNames,
               "a usage error or a file that cannot be opened touches no file and makes none");
  }
  if (code != tbl::cli::kOk) FUZZ_CHECK(!err.str().empty(), "a failure says why on stderr");
  return 0;
}
