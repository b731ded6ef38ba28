#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "table_file.h"

namespace tbl::cli {

namespace fs = std::filesystem;

OutputFile::~OutputFile() {
  if (temp_.empty()) return;
  file_.close();
  std::error_code ignored;
  fs::remove(temp_, ignored);
}

std::string OutputFile::failure() const {
  return path_ + ": " + std::strerror(errno);
}

bool OutputFile::open(std::string& error) {
  target_ = nativePath(path_);
  std::error_code ec;
  // Through a link to the file it names, so the link stays a link.
  if (const fs::path real = fs::canonical(target_, ec); !ec) target_ = real;
  const fs::file_status status = fs::status(target_, ec);
  const bool exists = !ec && fs::exists(status);
  if (exists && !fs::is_regular_file(status)) {
    file_.open(target_, std::ios::binary | std::ios::trunc);
    if (!file_) error = failure();
    return static_cast<bool>(file_);
  }
  std::random_device random;
  temp_ = target_;
  temp_ += ".tblcli-" + std::to_string(random() % 1000000000u) + ".tmp";
  file_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = failure();
    temp_.clear();
    return false;
  }
  // A file written again keeps who may read it.
  if (exists) fs::permissions(temp_, status.permissions(), ec);
  return true;
}

bool OutputFile::commit(std::string& error) {
  file_.close();
  if (!file_) {
    error = failure();
    return false;
  }
  if (temp_.empty()) return true;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) {
    error = path_ + ": " + ec.message();
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace tbl::cli
