// A private temporary folder for targets whose inputs name files: each run
// works inside it, so a name from the fuzzer can only reach its files.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace fuzz {

class Folder {
 public:
  // Call from LLVMFuzzerInitialize: makes the folder, and unless the
  // command line says where, has libFuzzer write the inputs that break a
  // property where it was started, not inside the folder.
  void create(int* argc, char*** argv) {
    char cwd[4096];
    FUZZ_CHECK(::getcwd(cwd, sizeof cwd) != nullptr, "the current folder is known");
    start_ = cwd;
    std::string pattern = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    pattern += "/tbl-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    FUZZ_CHECK(::mkdtemp(buffer.data()) != nullptr, "a temporary folder can be made");
    path_ = buffer.data();

    for (int i = 1; i < *argc; ++i) {
      if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0 ||
          std::strncmp((*argv)[i], "-exact_artifact_path=", 21) == 0) {
        return;
      }
    }
    prefix_ = "-artifact_prefix=" + start_ + "/";
    args_.assign(*argv, *argv + *argc);
    args_.push_back(prefix_.data());
    args_.push_back(nullptr);
    *argc += 1;
    *argv = args_.data();
  }

  ~Folder() {
    if (path_.empty()) return;
    clear();
    ::rmdir(path_.c_str());
  }

  const std::string& path() const { return path_; }

  // Removes everything in the folder.
  void clear() const { removeBelow(path_); }

  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(path_.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") found.push_back(name);
      }
      ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs f with the folder as the current directory.
  template <class F>
  void inside(F&& f) const {
    FUZZ_CHECK(::chdir(path_.c_str()) == 0, "the folder can be entered");
    f();
    FUZZ_CHECK(::chdir(start_.c_str()) == 0, "the start folder can be entered again");
  }

 private:
  static void removeBelow(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "/" + name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        removeBelow(path);
        ::rmdir(path.c_str());
      } else {
        ::unlink(path.c_str());
      }
    }
    ::closedir(d);
  }

  std::string start_;
  std::string path_;
  std::string prefix_;
  std::vector<char*> args_;
};

}  // namespace fuzz
