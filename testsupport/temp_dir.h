// A fresh folder below the system's temporary folder (or below a folder
// given), removed with everything in it when the test ends.
#pragma once

#include <string>
#include <string_view>

namespace tbl::test {

class TempDir {
 public:
  TempDir();
  // Below base (a UTF-8 path), which must exist.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes content to name and returns its path; throws when it cannot.
  std::string write(const std::string& name, std::string_view content) const;

 private:
  std::string path_;
};

}  // namespace tbl::test
