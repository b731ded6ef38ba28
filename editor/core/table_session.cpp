#include "table_session.h"

#include <algorithm>

#include "file_chunks.h"
#include "record_codec.h"
#include "table_format.h"

namespace tbl {
namespace {

using format::kHeaderSize;
using format::kMaxFileSize;
using format::recordOffset;

OpenFailure loadFailed(const std::string& path, const FileFailure& cause) {
  OpenFailure failure = openFailed(OpenProblem::Unreadable, OpenStep::LoadRecords, path);
  failure.cause = cause;
  return failure;
}

// For a file handed over open: no path to name.
OpenFailure rollBackFailed(const FileFailure& cause) {
  OpenFailure failure = openFailed(OpenProblem::Other, OpenStep::RollBack, {});
  failure.cause = cause;
  return failure;
}

}  // namespace

// record_ gets the layout's record size here and keeps it, since read() and build() swap in
// buffers of equal size. add() and save() rely on that when they write record_.size() bytes.
TableSession::TableSession(const TableLayout& layout)
    : layout_(layout), record_(static_cast<std::size_t>(layout.recordSize)), list_(layout) {}

TableSession::~TableSession() = default;

bool TableSession::open(const std::string& path, OpenMode mode, Listing listing) {
  close();
  // Rolled back, or waited for, as every opener of a table does.
  OpenResult opened = openTableFile(path, mode);
  if (!opened.file) return failOpen(std::move(opened.failure));
  if (auto e = load(std::move(opened.file), journalPlaceFor(path), listing)) {
    return failOpen(loadFailed(path, *e));
  }
  recovered_ = opened.recovered;
  readOnly_ = mode == OpenMode::ReadOnly;
  return true;
}

bool TableSession::open(std::unique_ptr<TableFile> file, std::unique_ptr<JournalPlace> journal,
                        Listing listing) {
  close();
  Recovered recovered = Recovered::Nothing;
  if (auto e = recoverTable(*file, *journal, &recovered)) {
    return failOpen(rollBackFailed(*e));
  }
  if (auto e = load(std::move(file), std::move(journal), listing)) {
    return failOpen(loadFailed({}, *e));
  }
  recovered_ = recovered;
  return true;
}

bool TableSession::failOpen(OpenFailure failure) {
  openFailure_ = std::move(failure);
  return false;
}

std::optional<FileFailure> TableSession::load(std::unique_ptr<TableFile> file,
                                              std::unique_ptr<JournalPlace> journal,
                                              Listing listing) {
  close();
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  std::int64_t length = 0;
  if (IoStatus s = file->length(length); !s) return stepFailed(FileStep::Length, s);
  const std::int64_t count = format::recordCount(length, recordSize);
  std::optional<std::int32_t> header;
  if (length >= kHeaderSize) {
    format::CountHeader bytes;
    if (IoStatus s = file->readAt(0, bytes.data(), bytes.size()); !s) {
      return stepFailed(FileStep::ReadRecords, s);
    }
    header = format::decodeCount(bytes);
  }

  if (listing == Listing::CountOnly) {
    hold(std::move(file), std::move(journal), length, header);
    count_ = static_cast<std::size_t>(count);
    return std::nullopt;
  }

  // One pass over the records in large reads; only keys, list texts and the
  // kept boxes' values stay. The records go into the list close() emptied,
  // which keeps its room: a table opened again takes no fresh memory.
  if (observer_) observer_->aboutToReset();
  list_.reserve(static_cast<std::size_t>(count));
  std::vector<BoxValues> values;
  for (const FieldRow* row : keptRows_) {
    values.emplace_back(*row);
    values.back().reserve(static_cast<std::size_t>(count));
  }
  std::vector<std::uint8_t> buffer;
  const auto size = static_cast<std::size_t>(recordSize);
  const std::optional<FileFailure> failure = readRecordsInChunks(
      *file, recordOffset(0, recordSize), count, size, FileStep::ReadRecords, buffer,
      [&](const std::uint8_t* records, std::size_t n) -> std::optional<FileFailure> {
        list_.appendRecords(records, n, size);
        for (BoxValues& v : values) v.appendRecords(records, n, size);
        return std::nullopt;
      });
  if (failure) {
    list_.clear();
    if (observer_) observer_->reset();
    return failure;
  }

  hold(std::move(file), std::move(journal), length, header);
  kept_ = std::move(values);
  listed_ = true;
  count_ = list_.size();
  if (observer_) observer_->reset();
  if (!list_.empty()) select(0);
  return std::nullopt;
}

// Takes the loaded file as the session's, with what was read of it and the
// stamp that later changes are checked against.
void TableSession::hold(std::unique_ptr<TableFile> file, std::unique_ptr<JournalPlace> journal,
                        std::int64_t length, std::optional<std::int32_t> header) {
  file_ = std::move(file);
  journal_ = std::move(journal);
  shape_ = shapeOf(length, header, layout_.recordSize);
  length_ = length;
  stamp_ = stampNow().value_or(Stamp{});
}

void TableSession::close() {
  recovered_ = Recovered::Nothing;
  openFailure_ = {};
  shape_ = {};
  length_ = 0;
  readOnly_ = false;
  listed_ = false;
  count_ = 0;
  history_.clear();
  if (!file_ && list_.empty()) return;
  if (observer_) observer_->aboutToReset();
  file_.reset();
  journal_.reset();
  list_.clear();
  kept_.clear();
  selection_.reset();
  if (observer_) observer_->reset();
}

bool TableSession::pathLeadsToFile() const {
  if (!file_) return true;
  if (checkStillAtPath(*file_)) return false;
  // The same file, written over in place by another program, is no longer
  // the table the list shows either.
  const std::optional<Stamp> now = stampNow();
  return now && *now == stamp_;
}

bool TableSession::select(std::optional<std::size_t> index) {
  if (index && *index >= count_) return false;
  selection_ = index;
  return index ? read(*index) : true;
}

bool TableSession::read(std::size_t index) {
  if (!file_ || index >= count_) return false;
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  std::vector<std::uint8_t> bytes(record_.size());
  if (!file_->readAt(recordOffset(static_cast<std::int64_t>(index), recordSize), bytes.data(),
                     bytes.size())) {
    return false;
  }
  record_.swap(bytes);
  return true;
}

std::vector<std::string> TableSession::texts() const {
  return recordToTexts(layout_, record_);
}

// Builds a record from the texts into a zero-filled buffer; the record
// buffer takes it only when every text fits.
std::optional<TextRefusal> TableSession::build(const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> fresh(record_.size(), 0);
  if (auto refusal = textsToRecord(layout_, texts, fresh, record_)) return refusal;
  record_.swap(fresh);
  return std::nullopt;
}

OpResult TableSession::fail(TextRefusal refusal) {
  return {Outcome::Failed, std::move(refusal)};
}

OpResult TableSession::fail(FileFailure failure) {
  return {Outcome::Failed, failure};
}

// Runs the steps that change the table under its journal. After any
// failure the table is put back, so the list still matches it; if even that
// fails the session lets the file go, and the next open rolls it back.
template <class Steps>
OpResult TableSession::journaled(JournaledChange& change, Steps steps) {
  // Bytes another program wrote over the table in place are not those the
  // list shows: nothing is changed over them.
  {
    Stamp now;
    if (IoStatus s = readStamp(now); !s) return fail(stepFailed(FileStep::Length, s));
    if (now != stamp_) return fail(FileFailure{FileStep::FileReplaced});
  }
  if (auto failure = change.begin()) return fail(*failure);
  std::optional<FileFailure> failure = steps();
  if (!failure) failure = change.commit();
  if (!failure) {
    if (const std::optional<Stamp> now = stampNow()) stamp_ = *now;
    return {Outcome::Done, {}};
  }
  if (change.rollback()) {
    failure->restoreFailed = true;
    change.forgetTable();
    close();
  } else if (const std::optional<Stamp> now = stampNow()) {
    stamp_ = *now;  // put back by this session
  }
  return fail(*failure);
}

IoStatus TableSession::readStamp(Stamp& now) const {
  if (IoStatus s = file_->length(now.length); !s) return s;
  return file_->lastWritten(now.written);
}

std::optional<TableSession::Stamp> TableSession::stampNow() const {
  Stamp now;
  if (!file_ || !readStamp(now)) return std::nullopt;
  return now;
}

// Takes effect at the next load; values already kept are not rebuilt. The rows are held by pointer
// and must outlive their use here.
void TableSession::keepValues(const std::vector<const FieldRow*>& rows) {
  keptRows_ = rows;
}

// Rows are matched by address, so a copy of a row finds nothing. The result points into kept_ and
// is good only until the session is closed or opened again; it is null for a row that was not
// kept.
const BoxValues* TableSession::values(const FieldRow& row) const {
  for (const BoxValues& v : kept_) {
    if (&v.row() == &row) return &v;
  }
  return nullptr;
}

OpResult TableSession::add(const std::vector<std::string>& texts) {
  if (!writable()) return {};
  if (auto refused = build(texts)) return fail(*refused);
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const auto c = static_cast<std::int64_t>(count_);
  const std::int64_t at = recordOffset(c, recordSize);
  const std::int64_t end = recordOffset(c + 1, recordSize);
  if (end >= kMaxFileSize) return fail(FileFailure{FileStep::SizeLimit});

  // The count, and any stray bytes after the last record (overwritten or cut).
  JournaledChange change(*file_, *journal_);
  change.keep(0, kHeaderSize);
  change.keep(at, kMaxFileSize);
  OpResult result = journaled(change, [&]() -> std::optional<FileFailure> {
    // The length first (cutting stray bytes or making room), then the
    // record, then the count.
    if (IoStatus s = file_->setEnd(end); !s) return stepFailed(FileStep::SetEnd, s);
    if (IoStatus s = file_->writeAt(at, record_.data(), record_.size()); !s) {
      return stepFailed(FileStep::WriteRecord, s);
    }
    return writeCount(c + 1);
  });
  if (result.outcome != Outcome::Done) return result;
  const std::size_t index = count_;
  if (observer_) observer_->aboutToAppend(index);
  ++count_;
  if (listed_) {
    list_.append(record_);
    for (BoxValues& v : kept_) v.appendRecords(record_.data(), 1, record_.size());
  }
  if (observer_) observer_->appended(index);
  // The new record is the selected one, so that the next Save goes to it
  // and not over the record selected before; the buffer holds its bytes.
  selection_ = index;
  remember({EditKind::Add, {RecordEdit{index, 0, {}, record_}}});
  return result;
}

OpResult TableSession::save(const std::vector<std::string>& texts) {
  if (!selection_ || !writable()) return {};
  if (auto refused = build(texts)) return fail(*refused);
  const std::size_t i = *selection_;
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const std::int64_t at = recordOffset(static_cast<std::int64_t>(i), recordSize);
  const std::optional<std::vector<std::uint8_t>> before = recordAt(i);
  JournaledChange change(*file_, *journal_);
  change.keep(at, recordSize);
  OpResult result = journaled(change, [&]() -> std::optional<FileFailure> {
    if (IoStatus s = file_->writeAt(at, record_.data(), record_.size()); !s) {
      return stepFailed(FileStep::WriteRecord, s);
    }
    return std::nullopt;
  });
  if (result.outcome != Outcome::Done) return result;
  if (listed_) {
    list_.set(i, record_);
    for (BoxValues& v : kept_) v.set(i, record_);
  }
  if (observer_) observer_->changed(i);
  if (before) {
    remember({EditKind::Save, {RecordEdit::overwrite(i, *before, record_)}});
  } else {
    history_.clear();  // what it overwrote is not known
  }
  return result;
}

bool TableSession::readRecords(std::size_t first, std::size_t count,
                               std::vector<std::uint8_t>& out) {
  if (!file_ || first > count_ || count > count_ - first) return false;
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  out.resize(count * record_.size());
  if (count == 0) return true;
  return static_cast<bool>(file_->readAt(recordOffset(static_cast<std::int64_t>(first), recordSize),
                                         out.data(), out.size()));
}

OpResult TableSession::writeRecords(std::vector<RecordWrite> writes) {
  if (!writable() || writes.empty()) return {};
  std::sort(writes.begin(), writes.end(),
            [](const RecordWrite& a, const RecordWrite& b) { return a.index < b.index; });
  for (std::size_t k = 0; k < writes.size(); ++k) {
    if (writes[k].index >= count_ || writes[k].bytes.size() != record_.size()) return {};
    if (k > 0 && writes[k].index == writes[k - 1].index) return {};
  }
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  // Records next to each other are one range of the journal and one write,
  // in pieces of at most kChunkSize.
  struct Run {
    std::size_t first;  // into writes
    std::size_t end;
  };
  std::vector<Run> runs;
  const std::size_t perPiece = std::max<std::size_t>(1, kChunkSize / record_.size());
  for (std::size_t k = 0; k < writes.size(); ++k) {
    if (!runs.empty() && writes[k].index == writes[k - 1].index + 1 &&
        k - runs.back().first < perPiece) {
      runs.back().end = k + 1;
    } else {
      runs.push_back({k, k + 1});
    }
  }
  std::vector<std::uint8_t> piece;
  // What the records held, for the history: a run in one read.
  Edit edit{EditKind::Batch, {}};
  if (!replaying_) {
    edit.records.reserve(writes.size());
    for (const Run& run : runs) {
      piece.resize((run.end - run.first) * record_.size());
      const std::int64_t at =
          recordOffset(static_cast<std::int64_t>(writes[run.first].index), recordSize);
      if (IoStatus s = file_->readAt(at, piece.data(), piece.size()); !s) {
        return fail(stepFailed(FileStep::ReadRecords, s));
      }
      for (std::size_t k = run.first; k < run.end; ++k) {
        const std::span<const std::uint8_t> before(piece.data() + (k - run.first) * record_.size(),
                                                   record_.size());
        edit.records.push_back(RecordEdit::overwrite(writes[k].index, before, writes[k].bytes));
      }
    }
  }
  JournaledChange change(*file_, *journal_);
  for (const Run& run : runs) {
    change.keep(recordOffset(static_cast<std::int64_t>(writes[run.first].index), recordSize),
                static_cast<std::int64_t>(run.end - run.first) * recordSize);
  }
  OpResult result = journaled(change, [&]() -> std::optional<FileFailure> {
    for (const Run& run : runs) {
      piece.clear();
      for (std::size_t k = run.first; k < run.end; ++k) {
        piece.insert(piece.end(), writes[k].bytes.begin(), writes[k].bytes.end());
      }
      const std::int64_t at =
          recordOffset(static_cast<std::int64_t>(writes[run.first].index), recordSize);
      if (IoStatus s = file_->writeAt(at, piece.data(), piece.size()); !s) {
        return stepFailed(FileStep::WriteRecord, s);
      }
    }
    return std::nullopt;
  });
  if (result.outcome != Outcome::Done) return result;
  for (const RecordWrite& w : writes) {
    if (listed_) {
      list_.set(w.index, w.bytes);
      for (BoxValues& v : kept_) v.set(w.index, w.bytes);
    }
    if (selection_ == w.index) record_ = w.bytes;
  }
  if (observer_) {
    for (const RecordWrite& w : writes) observer_->changed(w.index);
  }
  remember(std::move(edit));
  return result;
}

OpResult TableSession::remove() {
  if (!selection_ || !writable()) return {};
  const std::size_t i = *selection_;
  const std::optional<std::vector<std::uint8_t>> before = recordAt(i);
  OpResult result = removeAt(i);
  if (result.outcome != Outcome::Done) return result;
  selection_.reset();
  if (before) {
    remember({EditKind::Delete, {RecordEdit{i, 0, *before, {}}}});
  } else {
    history_.clear();
  }
  return result;
}

// Deletes record index: everything after it moves down by one record.
OpResult TableSession::removeAt(std::size_t index) {
  if (!writable() || index >= count_) return {};
  const auto i = static_cast<std::int64_t>(index);
  const auto c = static_cast<std::int64_t>(count_);
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const std::int64_t at = recordOffset(i, recordSize);

  // Everything from the deleted record on moves or goes, and the count.
  JournaledChange change(*file_, *journal_);
  change.keep(0, kHeaderSize);
  change.keep(at, kMaxFileSize);
  OpResult result = journaled(change, [&]() -> std::optional<FileFailure> {
    if (i < c - 1) {
      if (auto failure = moveTailDown(at, (c - i - 1) * recordSize)) return failure;
    }
    if (IoStatus s = file_->setEnd(recordOffset(c - 1, recordSize)); !s) {
      return stepFailed(FileStep::SetEnd, s);
    }
    return writeCount(c - 1);
  });
  if (result.outcome != Outcome::Done) return result;
  if (selection_ == index) {
    selection_.reset();
  } else if (selection_ && *selection_ > index) {
    --*selection_;
  }
  if (observer_) observer_->aboutToRemove(index);
  --count_;
  if (listed_) {
    list_.erase(index);
    for (BoxValues& v : kept_) v.erase(index);
  }
  if (observer_) observer_->removed(index);
  return result;
}

// Puts record in at index (at most the count): the records from index on
// move up by one, and stray bytes after the last record go.
OpResult TableSession::insertAt(std::size_t index, const std::vector<std::uint8_t>& record) {
  if (!writable() || index > count_ || record.size() != record_.size()) return {};
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const auto c = static_cast<std::int64_t>(count_);
  const std::int64_t at = recordOffset(static_cast<std::int64_t>(index), recordSize);
  const std::int64_t end = recordOffset(c + 1, recordSize);
  if (end >= kMaxFileSize) return fail(FileFailure{FileStep::SizeLimit});

  JournaledChange change(*file_, *journal_);
  change.keep(0, kHeaderSize);
  change.keep(at, kMaxFileSize);
  OpResult result = journaled(change, [&]() -> std::optional<FileFailure> {
    if (IoStatus s = file_->setEnd(end); !s) return stepFailed(FileStep::SetEnd, s);
    const auto after = static_cast<std::int64_t>(count_ - index);
    if (after > 0) {
      if (auto failure = moveTailUp(at, after * recordSize)) return failure;
    }
    if (IoStatus s = file_->writeAt(at, record.data(), record.size()); !s) {
      return stepFailed(FileStep::WriteRecord, s);
    }
    return writeCount(c + 1);
  });
  if (result.outcome != Outcome::Done) return result;
  if (selection_ && *selection_ >= index) ++*selection_;
  if (observer_) observer_->aboutToInsert(index);
  ++count_;
  if (listed_) {
    list_.insert(index, record);
    for (BoxValues& v : kept_) v.insert(index, record);
  }
  if (observer_) observer_->inserted(index);
  return result;
}

std::optional<std::vector<std::uint8_t>> TableSession::recordAt(std::size_t index) {
  std::vector<std::uint8_t> bytes;
  if (!readRecords(index, 1, bytes)) return std::nullopt;
  return bytes;
}

void TableSession::remember(Edit edit) {
  if (!replaying_) history_.push(std::move(edit));
}

OpResult TableSession::undo() {
  const Edit* edit = history_.toUndo();
  if (!edit || !writable()) return {};
  OpResult result = apply(*edit, true);
  if (result.outcome == Outcome::Done) history_.undone();
  return result;
}

OpResult TableSession::redo() {
  const Edit* edit = history_.toRedo();
  if (!edit || !writable()) return {};
  OpResult result = apply(*edit, false);
  if (result.outcome == Outcome::Done) history_.redone();
  return result;
}

// Takes a change back (back) or does it again, after making sure the
// records still hold what the change left (or found): the session is the
// one writer, so they do unless the history is wrong, and then nothing is
// written and the history is forgotten.
OpResult TableSession::apply(const Edit& edit, bool back) {
  const auto partOf = [](const std::optional<std::vector<std::uint8_t>>& bytes, const RecordEdit& r,
                         const std::vector<std::uint8_t>& part) {
    return bytes && r.offset + part.size() <= bytes->size() &&
           std::equal(part.begin(), part.end(),
                      bytes->begin() + static_cast<std::ptrdiff_t>(r.offset));
  };
  const auto holds = [&](const RecordEdit& r, const std::vector<std::uint8_t>& part) {
    return partOf(recordAt(r.index), r, part);
  };
  const auto stale = [this]() -> OpResult {
    history_.clear();
    return {};
  };
  replaying_ = true;
  OpResult result;
  switch (edit.kind) {
    case EditKind::Save:
    case EditKind::Batch: {
      std::vector<RecordWrite> writes;
      for (const RecordEdit& r : edit.records) {
        const std::vector<std::uint8_t>& now = back ? r.after : r.before;
        const std::vector<std::uint8_t>& then = back ? r.before : r.after;
        // One read both checks the record and is the base of its new bytes.
        std::optional<std::vector<std::uint8_t>> bytes = recordAt(r.index);
        if (!partOf(bytes, r, now)) {
          replaying_ = false;
          return stale();
        }
        std::copy(then.begin(), then.end(), bytes->begin() + static_cast<std::ptrdiff_t>(r.offset));
        writes.push_back({r.index, std::move(*bytes)});
      }
      result = writeRecords(std::move(writes));
      break;
    }
    case EditKind::Add:
    case EditKind::Delete: {
      const RecordEdit& r = edit.records.front();
      const bool removing = (edit.kind == EditKind::Add) == back;
      if (removing) {
        const std::vector<std::uint8_t>& whole = edit.kind == EditKind::Add ? r.after : r.before;
        if (!holds(r, whole)) {
          replaying_ = false;
          return stale();
        }
        result = removeAt(r.index);
      } else {
        result = insertAt(r.index, edit.kind == EditKind::Add ? r.after : r.before);
      }
      break;
    }
  }
  replaying_ = false;
  return result;
}

// Writes count into the header, as the last step of a change of the count.
std::optional<FileFailure> TableSession::writeCount(std::int64_t count) {
  const format::CountHeader header = format::encodeCount(count);
  if (IoStatus s = file_->writeAt(0, header.data(), header.size()); !s) {
    return stepFailed(FileStep::WriteCount, s);
  }
  return std::nullopt;
}

// Moves the length bytes behind the record at `to` down over it, in large
// reads and writes. A failure leaves the rest to the journal.
std::optional<FileFailure> TableSession::moveTailDown(std::int64_t to, std::int64_t length) {
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  std::vector<std::uint8_t> buffer;
  // Source and target overlap once more than one record moves: 3 records of 100 bytes go from to +
  // 100 up to to + 400 into to up to to + 300. The copy therefore has to run from the front,
  // reading bytes before they are overwritten.
  return copyInChunks(*file_, to + recordSize, *file_, to, length, FileStep::MoveRecords, buffer);
}

// Moves the length bytes from `from` up by one record, last piece first so
// that nothing is overwritten before it is moved. A failure leaves the rest
// to the journal.
std::optional<FileFailure> TableSession::moveTailUp(std::int64_t from, std::int64_t length) {
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(
      std::min<std::int64_t>(length, static_cast<std::int64_t>(kChunkSize))));
  for (std::int64_t left = length; left > 0;) {
    const std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(buffer.size()));
    const std::int64_t at = from + left - n;
    if (IoStatus s = file_->readAt(at, buffer.data(), static_cast<std::size_t>(n)); !s) {
      return stepFailed(FileStep::MoveRecords, s);
    }
    if (IoStatus s = file_->writeAt(at + recordSize, buffer.data(), static_cast<std::size_t>(n));
        !s) {
      return stepFailed(FileStep::MoveRecords, s);
    }
    left -= n;
  }
  return std::nullopt;
}

}  // namespace tbl
