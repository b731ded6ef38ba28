/*
 * Keeps table files and a journal in byte vectors, with the same calls a file on disk would take.
 * A BufferFile holds only a pointer to its bytes, so a journal written through one handle is still
 * there when MemoryJournalPlace opens another. The vector, and so the place that owns it, must
 * outlive the handles given out.
 */
#include "memory_file.h"

#include <cerrno>
#include <cstring>

namespace tbl {

IoStatus BufferFile::length(std::int64_t& out) {
  out = static_cast<std::int64_t>(bytes_->size());
  return {};
}

IoStatus BufferFile::readAt(std::int64_t offset, void* data, std::size_t size) {
  if (offset < 0 || static_cast<std::size_t>(offset) + size > bytes_->size()) return {EIO};
  std::memcpy(data, bytes_->data() + offset, size);
  return {};
}

IoStatus BufferFile::writeAt(std::int64_t offset, const void* data, std::size_t size) {
  if (offset < 0) return {EINVAL};
  const std::size_t end = static_cast<std::size_t>(offset) + size;
  // A write past the end grows the vector and zero-fills the gap: with 10 bytes held, 4 bytes
  // written at 12 make the size 16 and leave bytes 10 and 11 zero.
  if (end > bytes_->size()) bytes_->resize(end);
  std::memcpy(bytes_->data() + offset, data, size);
  return {};
}

IoStatus BufferFile::setEnd(std::int64_t length) {
  if (length < 0) return {EINVAL};
  bytes_->resize(static_cast<std::size_t>(length));
  return {};
}

IoStatus MemoryJournalPlace::open(std::unique_ptr<TableFile>& out, bool& found) {
  found = exists_;
  if (exists_) out = std::make_unique<BufferFile>(&bytes_);
  return {};
}

IoStatus MemoryJournalPlace::create(std::unique_ptr<TableFile>& out) {
  bytes_.clear();
  exists_ = true;
  out = std::make_unique<BufferFile>(&bytes_);
  return {};
}

IoStatus MemoryJournalPlace::remove() {
  bytes_.clear();
  exists_ = false;
  return {};
}

}  // namespace tbl
