// Whole files as bytes or text, for tests that build a file and look at
// what became of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tbl::test {

using Bytes = std::vector<std::uint8_t>;

// False when the file could not be written completely.
bool writeFile(const std::string& path, const Bytes& bytes);
bool writeText(const std::string& path, std::string_view text);

// Empty when the file cannot be read.
Bytes readFile(const std::string& path);
std::string readText(const std::string& path);

}  // namespace tbl::test
