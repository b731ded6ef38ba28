// Standard output and standard error written with plain system calls, so
// that a write that fails (a full disk, /dev/full, a closed pipe) is seen:
// a listing cut short must not look like success to a script.
#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace tbl::cli {

class FdOutput final : public std::streambuf {
 public:
  explicit FdOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  ~FdOutput() override { sync(); }
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  // The first error of a write (errno), 0 while everything was written.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int sync() override;

 private:
  bool writeAll(const char* data, std::size_t size);
  bool flushBuffer();

  int fd_;
  int error_ = 0;
  std::array<char, 1 << 16> buffer_{};
};

// Flushes both outputs and turns a failed write into exit status 1 with the
// reason on standard error (when that can still be written). A command that
// already failed keeps its own status.
int finishOutput(int code, FdOutput& out, FdOutput& err);

}  // namespace tbl::cli
