// Moving many bytes of a file: in pieces, so that no transfer needs a
// buffer as large as what it moves. The journal, Delete's move of the
// following records, import's copy of a table, and the reads of every record
// at open and by export all go through here.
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

// The most bytes one read of records that are parsed as they come takes:
// such a piece stays in the processor's cache while it is parsed, and the
// allocator reuses its buffer instead of mapping fresh pages for each open.
// Read in pieces of kChunkSize, a million records opened eight times slower.
inline constexpr std::size_t kRecordChunkSize = std::size_t{256} << 10;

// Reads size bytes of file from offset, a piece of at most chunk bytes
// (kChunkSize unless given) at a time into buffer (grown as needed), and
// hands each piece to use(done, data, n), done being the bytes before it.
// A failed read is step; a failure use returns ends the walk.
template <class Use>
std::optional<FileFailure> readInChunks(TableFile& file, std::int64_t offset, std::int64_t size,
                                        FileStep step, std::vector<std::uint8_t>& buffer, Use use,
                                        std::size_t chunk = kChunkSize) {
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(size - done, static_cast<std::int64_t>(chunk)));
    if (buffer.size() < n) buffer.resize(n);
    if (IoStatus s = file.readAt(offset + done, buffer.data(), n); !s) return stepFailed(step, s);
    if (std::optional<FileFailure> failure = use(done, buffer.data(), n)) return failure;
    done += static_cast<std::int64_t>(n);
  }
  return std::nullopt;
}

// Reads count records of recordSize bytes from offset, whole records at a
// time (as many as kRecordChunkSize holds, at least one), and hands each
// piece to use(data, n), n being the records in it. A failed read is step;
// a failure use returns ends the walk.
template <class Use>
std::optional<FileFailure> readRecordsInChunks(TableFile& file, std::int64_t offset,
                                               std::int64_t count, std::size_t recordSize,
                                               FileStep step, std::vector<std::uint8_t>& buffer,
                                               Use use) {
  const std::size_t perChunk = std::max<std::size_t>(1, kRecordChunkSize / recordSize);
  const auto size = static_cast<std::int64_t>(recordSize);
  return readInChunks(
      file, offset, count * size, step, buffer,
      [&](std::int64_t, const std::uint8_t* data, std::size_t n) {
        return use(data, n / recordSize);
      },
      perChunk * recordSize);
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
