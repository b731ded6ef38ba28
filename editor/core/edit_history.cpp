/*
 * Reduces a record change to the bytes that differ and keeps such edits in a list bounded by their
 * total size. done_ splits the list: a push discards the entries from there on and appends the new
 * one. bytes_ must match the entries held, so each removal is subtracted from it.
 */
#include "edit_history.h"

#include <algorithm>

namespace tbl {

// 1 2 3 4 changed to 1 9 8 4 gives offset 1, before 2 3 and after 9 8; equal records give empty
// spans.
RecordEdit RecordEdit::overwrite(std::size_t index, std::span<const std::uint8_t> before,
                                 std::span<const std::uint8_t> after) {
  RecordEdit edit;
  edit.index = index;
  const std::size_t size = std::min(before.size(), after.size());
  std::size_t first = 0;
  while (first < size && before[first] == after[first]) ++first;
  std::size_t end = size;
  while (end > first && before[end - 1] == after[end - 1]) --end;
  edit.offset = first;
  edit.before.assign(before.begin() + static_cast<std::ptrdiff_t>(first),
                     before.begin() + static_cast<std::ptrdiff_t>(end));
  edit.after.assign(after.begin() + static_cast<std::ptrdiff_t>(first),
                    after.begin() + static_cast<std::ptrdiff_t>(end));
  return edit;
}

std::size_t EditHistory::bytesOf(const Edit& edit) {
  std::size_t bytes = 0;
  for (const RecordEdit& r : edit.records) bytes += r.before.size() + r.after.size();
  return bytes;
}

void EditHistory::push(Edit edit) {
  // Subtracted before the resize, while the entries can still be measured.
  for (std::size_t i = done_; i < entries_.size(); ++i) bytes_ -= bytesOf(entries_[i]);
  entries_.resize(done_);
  bytes_ += bytesOf(edit);
  entries_.push_back(std::move(edit));
  done_ = entries_.size();
  // The oldest go first; the newest stays, however large.
  std::size_t drop = 0;
  while (bytes_ > kMaxBytes && drop + 1 < entries_.size()) bytes_ -= bytesOf(entries_[drop++]);
  if (drop > 0) {
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
    // Positions shift down with the erased front.
    done_ -= drop;
  }
}

void EditHistory::clear() {
  entries_.clear();
  done_ = 0;
  bytes_ = 0;
}

}  // namespace tbl
