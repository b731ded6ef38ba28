/*
 * Reads a whole regular file into a string under a byte limit, or gives a short reason for
 * refusing it; the size helper words that limit in the reasons.
 */
#include "input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "table_file.h"

namespace tbl {

// Divides only while the size stays exact: 65536 becomes "64 KiB", but 1536 stays "1536 bytes".
std::string sizeText(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB"};
  std::size_t unit = 0;
  while (unit + 1 < std::size(units) && bytes >= 1024 && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return std::to_string(bytes) + " " + units[unit];
}

bool readInputFile(const std::string& path, std::uint64_t limit, std::string& text,
                   std::string& reason) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(nativePath(path), ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (fs::is_directory(status)) {
    reason = "is a folder";
    return false;
  }
  // Checked before the open, since opening a FIFO can block until a writer appears.
  if (!fs::is_regular_file(status)) {
    reason = "is not a regular file (a FIFO, a device or a socket)";
    return false;
  }
  const std::uintmax_t size = fs::file_size(nativePath(path), ec);
  if (!ec && size > limit) {
    reason = "is " + std::to_string(size) + " bytes; at most " + sizeText(limit) + " is read";
    return false;
  }
  // Cleared so that an older error is not reported as the cause.
  errno = 0;
  std::ifstream in(nativePath(path), std::ios::binary);
  if (!in) {
    reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  // Read in pieces, and no further than the limit: a file that grows while
  // it is read is refused as one that was too long.
  text.clear();
  // When file_size fails it returns the largest uintmax_t, which must not reach reserve.
  if (!ec) text.reserve(static_cast<std::size_t>(size));
  std::vector<char> piece(std::size_t{1} << 16);
  // The last, short piece makes read fail, so gcount keeps its bytes from being lost.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    text.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) {
      reason = "is more than " + sizeText(limit) + "; at most that is read";
      text.clear();
      return false;
    }
  }
  // Reaching the end sets failbit too, so only badbit tells a read error.
  if (in.bad()) {
    reason = "cannot be read";
    text.clear();
    return false;
  }
  return true;
}

}  // namespace tbl
