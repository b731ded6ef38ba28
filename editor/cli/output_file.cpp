/*
 * Writes a command's output under a temporary name and renames it into place. The order is open,
 * then writes to the stream, then commit; temp_ is set only while a temporary file awaits its
 * rename, and it tells commit and the destructor what is left to do.
 */
#include "output_file.h"

#include <cerrno>
#include <random>
#include <system_error>

#include "table_file.h"

namespace tbl::cli {

namespace fs = std::filesystem;

// A temp_ still set means commit never succeeded, so the partial file is removed. It is closed
// first because Windows does not delete a file held open this way.
OutputFile::~OutputFile() {
  if (temp_.empty()) return;
  file_.close();
  std::error_code ignored;
  fs::remove(temp_, ignored);
}

OutputFailure OutputFile::failure() const {
  return {path_, std::error_code(errno, std::generic_category())};
}

std::optional<OutputFailure> OutputFile::open() {
  target_ = nativePath(path_);
  std::error_code ec;
  // Through a link to the file it names, so the link stays a link.
  if (const fs::path real = fs::canonical(target_, ec); !ec) target_ = real;
  const fs::file_status status = fs::status(target_, ec);
  const bool exists = !ec && fs::exists(status);
  if (exists && !fs::is_regular_file(status)) {
    file_.open(target_, std::ios::binary | std::ios::trunc);
    if (!file_) return failure();
    return std::nullopt;
  }
  std::random_device random;
  temp_ = target_;
  temp_ += ".tblcli-" + std::to_string(random() % 1000000000u) + ".tmp";
  file_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    temp_.clear();
    return failure();
  }
  // A file written again keeps who may read it.
  if (exists) fs::permissions(temp_, status.permissions(), ec);
  return std::nullopt;
}

std::optional<OutputFailure> OutputFile::commit() {
  file_.close();
  // Closing flushes the last buffered bytes, so a failed write may show only now; checking before
  // the rename keeps the old file.
  if (!file_) return failure();
  if (temp_.empty()) return std::nullopt;
  std::error_code ec;
  fs::rename(temp_, target_, ec);
  if (ec) return OutputFailure{path_, ec};
  temp_.clear();
  return std::nullopt;
}

}  // namespace tbl::cli
