#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace tbl::cli {

// A file a command writes for the user (an export's -o): written beside its
// place under a temporary name and renamed over it once whole, so a run that
// fails leaves the file that was there, never the start of a new one. A
// place that is not a regular file (a device, a pipe) is written directly.
// Why an output file could not be made, written or put in place: the file
// as the user named it and the system's reason.
struct OutputFailure {
  std::string path;
  std::error_code error;
};

class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Why it cannot be created, if it cannot.
  std::optional<OutputFailure> open();
  std::ostream& stream() { return file_; }
  // Closes the file and puts it in place; why not, when a write failed or
  // it cannot take its place (the old file is then as it was).
  std::optional<OutputFailure> commit();

 private:
  OutputFailure failure() const;

  std::string path_;
  std::filesystem::path target_;  // where it goes: a link's target, not the link
  std::filesystem::path temp_;    // empty when written directly
  std::ofstream file_;
};

}  // namespace tbl::cli
