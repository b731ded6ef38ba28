// A whole table file written anew, as import and merge write one: the
// count header, the records appended in large writes (each built in place),
// the count filled in once they are all there, and the file put in place
// of the table, or made, in one durable step (file_replace.h). The 2 GiB
// limit is kept as the records come: once the next one would reach it,
// nothing more is written and the file cannot be completed. Failures are
// data: the step that failed and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "file_replace.h"
#include "file_step.h"
#include "table_file.h"

namespace tbl {

class NewTableFile {
 public:
  NewTableFile(std::unique_ptr<FileReplacement> replacement, std::size_t recordSize);
  NewTableFile(const NewTableFile&) = delete;
  NewTableFile& operator=(const NewTableFile&) = delete;

  // The table as it is (locked), or null when the file is made anew.
  TableFile* current() { return replacement_->current(); }

  // Room for the next record, zeroed. The buffer is zeroed once per write,
  // not once per record: a call per record cost import a few percent.
  std::uint8_t* next() {
    if (used_ + size_ > capacity_) flush();
    std::uint8_t* room = chunk_.get() + used_;
    used_ += size_;
    ++count_;
    return room;
  }
  // Takes back the record next() gave last.
  void dropLast();
  // The records of the table as it is, first; nothing else may come before.
  void copyCurrentRecords(std::size_t count);

  // The file is going to be thrown away: records are still built, to be
  // looked at, but no more of them are written.
  void abandon() { writing_ = false; }

  std::size_t count() const { return count_; }
  // The first failure so far: a write, or the size limit.
  const std::optional<FileFailure>& failure() const { return failure_; }

  // Writes the records still buffered and the count: the new file is
  // whole, but not in place yet.
  std::optional<FileFailure> complete();
  // Completes the file, makes it durable and puts it in place of the table.
  // Unless committed(), the table is then as it was.
  std::optional<FileFailure> commit();
  bool committed() const { return replacement_->committed(); }

 private:
  void flush();
  void fail(FileFailure failure);

  std::unique_ptr<FileReplacement> replacement_;
  std::size_t size_;
  std::size_t capacity_;  // whole records
  std::unique_ptr<std::uint8_t[]> chunk_;
  std::size_t used_ = 0;
  std::size_t count_ = 0;
  std::size_t written_ = 0;  // records in the file
  bool writing_ = true;
  bool headerWritten_ = false;
  bool completed_ = false;
  std::optional<FileFailure> failure_;
};

struct NewTableStart {
  std::unique_ptr<NewTableFile> file;  // null when it could not start
  OpenFailure failure;                 // why, as beginReplacement says
};

// Starts a new table file of recordSize records at path, in place of the
// table there; a missing table is made only when create is true.
NewTableStart beginNewTable(const std::string& path, std::size_t recordSize, bool create);

}  // namespace tbl
