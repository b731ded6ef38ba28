// A whole new file put in place of a table file in one step: written to a
// temporary file in the same folder, made durable, renamed over the target,
// and the folder made durable. A crash at any moment leaves either the old
// file or the new one (and at worst a stray temporary file beside them).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "file_step.h"
#include "table_file.h"

namespace tbl {

class FileReplacement {
 public:
  // Removes the temporary file unless the replacement was committed.
  virtual ~FileReplacement() = default;

  // The target as it is, locked as the editor locks it (readable), or null
  // when it does not exist yet.
  virtual TableFile* current() = 0;
  // Appends to the new file.
  virtual IoStatus write(const void* data, std::size_t size) = 0;
  // Overwrites bytes already written (a header filled in last).
  virtual IoStatus writeAt(std::int64_t offset, const void* data, std::size_t size) = 0;
  // Makes the new file durable and puts it in place of the target. On
  // failure, the step that failed and why; unless committed(), the target
  // is then as it was.
  virtual std::optional<FileFailure> commit() = 0;
  // True once the new file has taken the target's name (even when making
  // the folder durable then failed).
  virtual bool committed() const = 0;
};

struct ReplacementStart {
  std::unique_ptr<FileReplacement> replacement;  // null when it could not start
  // Why it could not, as a table's open fails: problem Missing when the
  // target (and create was false) or its folder does not exist,
  // HeldByWriter when another writer holds the target.
  OpenFailure failure;
};

// Starts replacing the file at path. An existing target is opened and
// locked exactly as the editor opens it for writing, and stays locked until
// the replacement is committed or dropped. A missing target is an error
// unless create is true; it is then created by commit, which fails rather
// than overwrite a file that appeared meanwhile.
// An existing target is opened as every writer opens a table (an
// interrupted change rolled back, leftover temporary files removed); a
// missing one with a journal beside it is refused: the journal would
// otherwise be rolled back into the new file.
ReplacementStart beginReplacement(const std::string& path, bool create);

}  // namespace tbl
