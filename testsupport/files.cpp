/*
 * Moves whole files between disk and memory in binary mode, so Windows translates no line endings
 * and the bytes match exactly; writing replaces earlier content.
 */
#include "files.h"

#include <fstream>
#include <iterator>

namespace tbl::test {

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so a failure that shows only then also makes the
  // result false.
  out.close();
  return static_cast<bool>(out);
}

bool writeText(const std::string& path, std::string_view text) {
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(fsPath(path), std::ios::binary);
  // If the open failed, the first iterator already equals the end one.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path) {
  std::ifstream in(fsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tbl::test
