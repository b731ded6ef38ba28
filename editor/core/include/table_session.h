// The editing logic of one editor window on one open table file. The file
// is the only store: every operation goes to the file at once, and the list
// follows it by small changes, never by reloading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "box_values.h"
#include "edit_history.h"
#include "file_step.h"
#include "journal.h"
#include "layout.h"
#include "record_codec.h"
#include "record_list.h"
#include "table_file.h"
#include "table_shape.h"

namespace tbl {

enum class Outcome {
  Nothing,  // no file or no selection: nothing done, nothing shown
  Done,
  Failed,
};

struct OpResult {
  Outcome outcome = Outcome::Nothing;
  // Why it failed: the text a box held that does not fit its field, or the
  // file step that failed.
  std::variant<std::monostate, TextRefusal, FileFailure> why;

  const TextRefusal* refusal() const { return std::get_if<TextRefusal>(&why); }
  const FileFailure* fileFailure() const { return std::get_if<FileFailure>(&why); }
};

// New bytes for one record of the list, for a change of many records.
struct RecordWrite {
  std::size_t index = 0;
  std::vector<std::uint8_t> bytes;  // the table's record size
};

// Told about every change of the list, so a view can follow it.
class ListObserver {
 public:
  virtual ~ListObserver() = default;
  virtual void aboutToAppend(std::size_t /*index*/) {}
  virtual void appended(std::size_t /*index*/) {}
  // A record put back at index (an undone Delete): the ones from index on
  // move up. As an append unless told otherwise.
  virtual void aboutToInsert(std::size_t index) { aboutToAppend(index); }
  virtual void inserted(std::size_t index) { appended(index); }
  virtual void aboutToRemove(std::size_t /*index*/) {}
  virtual void removed(std::size_t /*index*/) {}
  virtual void changed(std::size_t /*index*/) {}
  virtual void aboutToReset() {}
  virtual void reset() {}
};

// What an open builds beside the file. A command that changes or shows one
// record needs only the count, which the file's length gives; the editor's
// window lists every record.
enum class Listing {
  Records,    // the list of every record (and the kept boxes' values)
  CountOnly,  // the count alone: no record is read at open
};

class TableSession {
 public:
  explicit TableSession(const TableLayout& layout);
  ~TableSession();
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  const TableLayout& layout() const { return layout_; }

  // Opens the file (openTableFile: a change that was interrupted is rolled
  // back first, also for a reader; a reader waits for a change in progress
  // and holds the readers' lock until close), builds the list and selects
  // entry 0 (reading it). On failure the session has no file and the list
  // is empty; openFailure() says why. With Listing::CountOnly the list stays
  // empty and nothing is selected: count() follows the file all the same.
  bool open(const std::string& path, OpenMode mode = OpenMode::ReadWrite,
            Listing listing = Listing::Records);
  // The same over an already opened file held for writing and its journal's
  // place (tests inject failing files here).
  bool open(std::unique_ptr<TableFile> file, std::unique_ptr<JournalPlace> journal,
            Listing listing = Listing::Records);
  void close();

  // Why the last open failed (problem None when it did not): the cause a
  // user acts on, the file and the step.
  const OpenFailure& openFailure() const { return openFailure_; }

  // What the last open found beside the file.
  Recovered recovered() const { return recovered_; }
  // The file's length and count header as the last open found them (after
  // any roll back), measured against the table's record size.
  const TableShape& shapeAtOpen() const { return shape_; }
  std::int64_t lengthAtOpen() const { return length_; }

  bool hasFile() const { return file_ != nullptr; }
  // Whether the path the table was opened by still leads to the file the
  // session holds, as the session left it: false once another program put
  // another file in its place (an import, a git checkout), moved or removed
  // it, or wrote over it in place (cp); every Add, Save and Delete then
  // fails with FileReplaced and writes nothing. True without a file and for
  // a file handed over open. Cheap: a few stats.
  bool pathLeadsToFile() const;
  // Whether Add, Save and Delete may change the file: it is open, and not
  // for reading only.
  bool writable() const { return file_ != nullptr && !readOnly_; }
  // Empty when opened with Listing::CountOnly.
  const RecordList& list() const { return list_; }
  // The records of the file, which Add and Delete use.
  std::size_t count() const { return count_; }

  // Keeps, beside the list, the values these boxes hold over every record,
  // for checks of one record against the others; from the next open on.
  void keepValues(const std::vector<const FieldRow*>& rows);
  // The kept values of row's box; null when they are not kept.
  const BoxValues* values(const FieldRow& row) const;

  std::optional<std::size_t> selection() const { return selection_; }
  // Selecting an entry reads its record; clearing the selection keeps the
  // buffer. Returns false when the record could not be read.
  bool select(std::optional<std::size_t> index);
  bool read(std::size_t index);

  // The record buffer and the texts the layout makes of it.
  const std::vector<std::uint8_t>& record() const { return record_; }
  std::vector<std::string> texts() const;

  // Reads count records from first into out (count times the record size
  // bytes), without touching the record buffer. False when they are not all
  // in the list or cannot be read.
  bool readRecords(std::size_t first, std::size_t count, std::vector<std::uint8_t>& out);

  // Appends the record built from texts and selects it.
  OpResult add(const std::vector<std::string>& texts);
  OpResult remove();
  OpResult save(const std::vector<std::string>& texts);
  // Overwrites many records in one change, under one journal: every record
  // is written or none is. Each write names a different record of the list
  // and holds a whole record; otherwise nothing is done. The list, the kept
  // values and, for the selected record, the record buffer follow.
  OpResult writeRecords(std::vector<RecordWrite> writes);

  // Every Add, Save, Delete and writeRecords of the session, to take back
  // (undo) and do again (redo), each through the journal like any change.
  // An undone Delete puts the record back at its place. A new change after
  // an undo drops what could be redone; opening or closing forgets it all.
  const EditHistory& history() const { return history_; }
  OpResult undo();
  OpResult redo();

  void setObserver(ListObserver* observer) { observer_ = observer; }

 private:
  std::optional<FileFailure> load(std::unique_ptr<TableFile> file,
                                  std::unique_ptr<JournalPlace> journal, Listing listing);
  void hold(std::unique_ptr<TableFile> file, std::unique_ptr<JournalPlace> journal,
            std::int64_t length, std::optional<std::int32_t> header);
  bool failOpen(OpenFailure failure);
  std::optional<TextRefusal> build(const std::vector<std::string>& texts);
  static OpResult fail(TextRefusal refusal);
  static OpResult fail(FileFailure failure);
  template <class Steps>
  OpResult journaled(JournaledChange& change, Steps steps);
  std::optional<FileFailure> writeCount(std::int64_t count);
  std::optional<FileFailure> moveTailDown(std::int64_t to, std::int64_t length);
  std::optional<FileFailure> moveTailUp(std::int64_t from, std::int64_t length);
  OpResult removeAt(std::size_t index);
  OpResult insertAt(std::size_t index, const std::vector<std::uint8_t>& record);
  OpResult apply(const Edit& edit, bool back);
  // The bytes of the record at index, or nothing when it cannot be read.
  std::optional<std::vector<std::uint8_t>> recordAt(std::size_t index);
  void remember(Edit edit);

  const TableLayout& layout_;
  std::unique_ptr<TableFile> file_;
  std::unique_ptr<JournalPlace> journal_;
  Recovered recovered_ = Recovered::Nothing;
  OpenFailure openFailure_;
  TableShape shape_;
  std::int64_t length_ = 0;
  // The file's length and when it was last written, as the session left it:
  // another program that wrote over it in place (same file, new bytes)
  // shows here, and no change is made over bytes the list does not match.
  struct Stamp {
    std::int64_t length = -1;
    std::int64_t written = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp stamp_;
  IoStatus readStamp(Stamp& now) const;
  std::optional<Stamp> stampNow() const;
  bool readOnly_ = false;
  std::vector<std::uint8_t> record_;
  RecordList list_;
  bool listed_ = false;  // whether list_ and kept_ follow the file
  std::size_t count_ = 0;
  std::vector<const FieldRow*> keptRows_;
  std::vector<BoxValues> kept_;  // as keptRows_ once open
  std::optional<std::size_t> selection_;
  EditHistory history_;
  bool replaying_ = false;  // an undo or redo is writing: nothing to remember
  ListObserver* observer_ = nullptr;
};

}  // namespace tbl
