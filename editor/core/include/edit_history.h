// What a session changed, change by change, so that each can be taken back
// and done again: the bytes of every record a change touched, before and
// after. Undoing writes the earlier bytes through the same journal as any
// change, so an undo is all-or-nothing too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tbl {

enum class EditKind {
  Save,    // one record overwritten
  Add,     // one record appended
  Delete,  // one record removed
  Batch,   // many records overwritten in one change
};

// One record's part in a change. For an overwrite only the bytes from the
// first to the last that differ are kept (a cell is a few bytes of a record
// of thousands); an added record keeps all of after, a deleted one all of
// before.
struct RecordEdit {
  std::size_t index = 0;
  std::size_t offset = 0;  // of before and after in the record
  std::vector<std::uint8_t> before;
  std::vector<std::uint8_t> after;

  // The part of an overwrite of the record at index.
  static RecordEdit overwrite(std::size_t index, std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after);
};

struct Edit {
  EditKind kind = EditKind::Save;
  std::vector<RecordEdit> records;  // by index
};

class EditHistory {
 public:
  // How many bytes of records the history keeps at most: the oldest changes
  // are forgotten first.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  // A new change: whatever was undone before it can no longer be redone.
  void push(Edit edit);
  void clear();

  bool canUndo() const { return done_ > 0; }
  bool canRedo() const { return done_ < entries_.size(); }
  // The change an undo takes back, and the one a redo does again.
  const Edit* toUndo() const { return canUndo() ? &entries_[done_ - 1] : nullptr; }
  const Edit* toRedo() const { return canRedo() ? &entries_[done_] : nullptr; }
  // After the change was taken back, or done again.
  void undone() { --done_; }
  void redone() { ++done_; }

 private:
  static std::size_t bytesOf(const Edit& edit);

  std::vector<Edit> entries_;
  std::size_t done_ = 0;  // entries_[0, done_) are in the file
  std::size_t bytes_ = 0;
};

}  // namespace tbl
