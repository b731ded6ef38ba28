// Moving many bytes of a file: in pieces of one size, so that no transfer
// needs a buffer as large as what it moves. The journal, Delete's move of
// the following records and import's copy of a table all go through here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "file_step.h"
#include "table_file.h"

namespace tbl {

// The most bytes one read or write of a large transfer moves.
inline constexpr std::size_t kChunkSize = std::size_t{4} << 20;

// Reads size bytes of file from offset, a piece of at most kChunkSize at a
// time into buffer (grown as needed), and hands each piece to
// use(done, data, n), done being the bytes before it. A failed read is
// step; a failure use returns ends the walk.
template <class Use>
std::optional<FileFailure> readInChunks(TableFile& file, std::int64_t offset, std::int64_t size,
                                        FileStep step, std::vector<std::uint8_t>& buffer, Use use) {
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kChunkSize));
    if (buffer.size() < n) buffer.resize(n);
    if (IoStatus s = file.readAt(offset + done, buffer.data(), n); !s) return stepFailed(step, s);
    if (std::optional<FileFailure> failure = use(done, buffer.data(), n)) return failure;
    done += static_cast<std::int64_t>(n);
  }
  return std::nullopt;
}

// Copies size bytes from offset `from` of one file to offset `to` of
// another (or of the same file, when `to` lies before `from`), piece by
// piece; both a failed read and a failed write are step.
inline std::optional<FileFailure> copyInChunks(TableFile& source, std::int64_t from,
                                               TableFile& target, std::int64_t to,
                                               std::int64_t size, FileStep step,
                                               std::vector<std::uint8_t>& buffer) {
  return readInChunks(source, from, size, step, buffer,
                      [&](std::int64_t done, const std::uint8_t* data,
                          std::size_t n) -> std::optional<FileFailure> {
                        if (IoStatus s = target.writeAt(to + done, data, n); !s) {
                          return stepFailed(step, s);
                        }
                        return std::nullopt;
                      });
}

}  // namespace tbl
