/*
 * Looks a program up in the folders of PATH, in their order, and returns the absolute path of the
 * first regular file as UTF-8, or an empty string if there is none.
 */
#include "program_run.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "table_file.h"

namespace tbl {

std::string findOnPath(const std::string& name) {
#ifdef _WIN32
  constexpr char kSeparator = ';';
  const std::string file = name + ".exe";
#else
  constexpr char kSeparator = ':';
  const std::string& file = name;
#endif
  const char* path = std::getenv("PATH");
  if (!path) return {};
  const std::string folders = path;
  // The <= lets an empty last entry count: "/bin:" split at ':' has size 5, so the second round
  // starts at 5 and looks in the current folder.
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(kSeparator, start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry is the current folder.
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    start = end + 1;
    std::error_code ec;
    const std::filesystem::path candidate = nativePath(folder) / nativePath(file);
    if (std::filesystem::is_regular_file(candidate, ec)) {
      const std::u8string found = std::filesystem::absolute(candidate, ec).u8string();
      if (!ec) return {found.begin(), found.end()};
    }
  }
  return {};
}

}  // namespace tbl
