#include "table_bytes.h"

#include <algorithm>
#include <fstream>

namespace tbl::test {

namespace {

// The file goes out in large aligned pieces, as one whole write would: the
// system caches a file in larger pages when it is written in large writes,
// and a file written in small ones reads back several times slower.
constexpr std::size_t kPiece = std::size_t{4} << 20;

void writeBytes(std::ofstream& out, const std::uint8_t* data, std::size_t size) {
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

bool writeTable(const std::string& path, std::int32_t count, std::size_t recordSize,
                const std::function<void(Record&, std::int32_t)>& fill) {
  std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
  Bytes piece;
  piece.reserve(kPiece + recordSize);
  putInt32(piece, count);
  Record record(recordSize);
  for (std::int32_t i = 0; i < count && out; ++i) {
    std::fill(record.bytes.begin(), record.bytes.end(), std::uint8_t{0});
    fill(record, i);
    piece.insert(piece.end(), record.bytes.begin(), record.bytes.end());
    if (piece.size() >= kPiece) {
      writeBytes(out, piece.data(), kPiece);
      piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(kPiece));
    }
  }
  writeBytes(out, piece.data(), piece.size());
  out.close();
  return static_cast<bool>(out);
}

}  // namespace tbl::test
