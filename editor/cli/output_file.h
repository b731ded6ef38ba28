#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace tbl::cli {

// A file a command writes for the user (an export's -o): written beside its
// place under a temporary name and renamed over it once whole, so a run that
// fails leaves the file that was there, never the start of a new one. A
// place that is not a regular file (a device, a pipe) is written directly.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // false with error set ("PATH: reason") when it cannot be created.
  bool open(std::string& error);
  std::ostream& stream() { return file_; }
  // Closes the file and puts it in place; false with error set when a write
  // failed or it cannot take its place (the old file is then as it was).
  bool commit(std::string& error);

 private:
  std::string failure() const;

  std::string path_;
  std::filesystem::path target_;  // where it goes: a link's target, not the link
  std::filesystem::path temp_;    // empty when written directly
  std::ofstream file_;
};

}  // namespace tbl::cli
