/*
 * Claims a randomly named folder by creating it, keeps its UTF-8 path for building file names, and
 * deletes the whole tree on destruction.
 */
#include "temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "files.h"

namespace tbl::test {

TempDir::TempDir() : TempDir(utf8Path(std::filesystem::temp_directory_path())) {}

TempDir::TempDir(const std::string& base) {
  namespace fs = std::filesystem;
  const fs::path folder = fsPath(base);
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory is false when the name is taken: try another.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = folder / ("tbltest-" + std::to_string(random()));
    // Creating doubles as the check for a free name, so two processes cannot claim one folder; a
    // missing base throws here without a retry.
    if (fs::create_directory(candidate)) {
      path_ = utf8Path(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder in " + base);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, which would terminate the
  // program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(fsPath(path_), ignored);
}

std::string TempDir::write(const std::string& name, std::string_view content) const {
  std::string path = file(name);
  if (!writeText(path, content)) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace tbl::test
