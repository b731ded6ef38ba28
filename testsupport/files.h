// Whole files as bytes or text, for tests that build a file and look at
// what became of it.
#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tbl::test {

using Bytes = std::vector<std::uint8_t>;

// What the system says of a path whose folder does not exist.
#ifdef _WIN32
constexpr int kMissingFolder = 3;  // ERROR_PATH_NOT_FOUND
#else
constexpr int kMissingFolder = ENOENT;
#endif

// Paths in the tests are UTF-8, as the core takes them; std::filesystem
// turns them into the platform's own (wide on Windows).
inline std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string s = path.generic_u8string();
  return std::string(s.begin(), s.end());
}

// False when the file could not be written completely.
bool writeFile(const std::string& path, const Bytes& bytes);
bool writeText(const std::string& path, std::string_view text);

// Empty when the file cannot be read.
Bytes readFile(const std::string& path);
std::string readText(const std::string& path);

}  // namespace tbl::test
