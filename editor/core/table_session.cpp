#include "table_session.h"

#include <algorithm>

#include "field_codec.h"
#include "record_codec.h"
#include "table_format.h"

namespace tbl {
namespace {

using format::kHeaderSize;
using format::kMaxFileSize;
using format::recordOffset;
constexpr std::size_t kChunkSize = std::size_t{4} << 20;
// Opening reads in pieces that stay in the processor's cache.
constexpr std::size_t kOpenChunkSize = std::size_t{256} << 10;

FileFailure stepFailed(FileStep step, IoStatus status) {
  return {step, status.error};
}

}  // namespace

std::string_view stepName(FileStep step) {
  switch (step) {
    case FileStep::Length:
      return "file length";
    case FileStep::ReadRecords:
      return "read records";
    case FileStep::SetEnd:
      return "set the file's end";
    case FileStep::WriteRecord:
      return "write the record";
    case FileStep::WriteCount:
      return "write the count";
    case FileStep::ReadDeleted:
      return "read the deleted record";
    case FileStep::MoveRecords:
      return "move the following records";
    case FileStep::SizeLimit:
      return "the file would reach 2 GiB";
  }
  return "file step";
}

std::string FileFailure::describe() const {
  std::string text(stepName(step));
  if (error != 0) text += ": " + errorText(error);
  if (restoreFailed) text += "; the file could not be restored";
  return text;
}

std::string OpResult::reason() const {
  if (const TextRefusal* r = refusal()) return r->describe();
  if (const FileFailure* f = fileFailure()) return f->describe();
  return {};
}

TableSession::TableSession(const TableLayout& layout)
    : layout_(layout), record_(static_cast<std::size_t>(layout.recordSize)), list_(layout) {}

TableSession::~TableSession() = default;

bool TableSession::open(const std::string& path, OpenMode mode, std::string* error,
                        OpenProblem* problem) {
  OpenResult opened = openTableFile(path, mode);
  if (problem) *problem = opened.problem;
  if (!opened.file) {
    close();
    if (error) *error = opened.error;
    return false;
  }
  return open(std::move(opened.file), error);
}

bool TableSession::open(std::unique_ptr<TableFile> file, std::string* error) {
  close();
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  std::int64_t length = 0;
  if (IoStatus s = file->length(length); !s) {
    if (error) *error = stepFailed(FileStep::Length, s).describe();
    return false;
  }
  const std::int64_t count = format::recordCount(length, recordSize);

  // One pass over the records in large reads; only keys and list texts stay.
  RecordList fresh(layout_);
  fresh.reserve(static_cast<std::size_t>(count));
  if (count > 0) {
    const std::int64_t perChunk =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(kOpenChunkSize) / recordSize);
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min(count, perChunk) * recordSize));
    for (std::int64_t first = 0; first < count; first += perChunk) {
      const std::int64_t n = std::min(perChunk, count - first);
      const auto bytes = static_cast<std::size_t>(n * recordSize);
      if (IoStatus s = file->readAt(recordOffset(first, recordSize), buffer.data(), bytes); !s) {
        if (error) *error = stepFailed(FileStep::ReadRecords, s).describe();
        return false;
      }
      fresh.appendRecords(buffer.data(), static_cast<std::size_t>(n),
                          static_cast<std::size_t>(recordSize));
    }
  }

  if (observer_) observer_->aboutToReset();
  file_ = std::move(file);
  list_ = std::move(fresh);
  if (observer_) observer_->reset();
  if (!list_.empty()) select(0);
  return true;
}

void TableSession::close() {
  if (!file_ && list_.empty()) return;
  if (observer_) observer_->aboutToReset();
  file_.reset();
  list_.clear();
  selection_.reset();
  if (observer_) observer_->reset();
}

bool TableSession::select(std::optional<std::size_t> index) {
  if (index && *index >= list_.size()) return false;
  selection_ = index;
  return index ? read(*index) : true;
}

bool TableSession::read(std::size_t index) {
  if (!file_ || index >= list_.size()) return false;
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
  if (auto refusal = textsToRecord(layout_, texts, fresh)) return refusal;
  record_.swap(fresh);
  return std::nullopt;
}

OpResult TableSession::fail(TextRefusal refusal) {
  return {Outcome::Failed, std::move(refusal)};
}

OpResult TableSession::fail(FileFailure failure) {
  return {Outcome::Failed, failure};
}

OpResult TableSession::add(const std::vector<std::string>& texts) {
  if (!file_) return {};
  if (auto refused = build(texts)) return fail(*refused);
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const auto c = static_cast<std::int64_t>(list_.size());
  const std::int64_t end = recordOffset(c + 1, recordSize);
  if (end >= kMaxFileSize) return fail(FileFailure{FileStep::SizeLimit});

  // The length first (cutting stray bytes or making room), then the record,
  // then the count.
  if (IoStatus s = file_->setEnd(end); !s) return fail(stepFailed(FileStep::SetEnd, s));
  if (IoStatus s = file_->writeAt(recordOffset(c, recordSize), record_.data(), record_.size());
      !s) {
    return fail(stepFailed(FileStep::WriteRecord, s));
  }
  std::uint8_t header[kHeaderSize];
  storeInt32(header, static_cast<std::int32_t>(c + 1));
  if (IoStatus s = file_->writeAt(0, header, sizeof header); !s) {
    return fail(stepFailed(FileStep::WriteCount, s));
  }
  const std::size_t index = list_.size();
  if (observer_) observer_->aboutToAppend(index);
  list_.append(record_);
  if (observer_) observer_->appended(index);
  return {Outcome::Done, {}};
}

OpResult TableSession::save(const std::vector<std::string>& texts) {
  if (!selection_) return {};
  if (auto refused = build(texts)) return fail(*refused);
  const std::size_t i = *selection_;
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  if (IoStatus s = file_->writeAt(recordOffset(static_cast<std::int64_t>(i), recordSize),
                                  record_.data(), record_.size());
      !s) {
    return fail(stepFailed(FileStep::WriteRecord, s));
  }
  list_.set(i, record_);
  if (observer_) observer_->changed(i);
  return {Outcome::Done, {}};
}

OpResult TableSession::remove() {
  if (!selection_) return {};
  const auto i = static_cast<std::int64_t>(*selection_);
  const auto c = static_cast<std::int64_t>(list_.size());
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);

  if (i < c - 1) {
    if (auto error = moveTailDown(recordOffset(i, recordSize), (c - i - 1) * recordSize)) {
      return fail(*error);
    }
  }
  if (IoStatus s = file_->setEnd(recordOffset(c - 1, recordSize)); !s) {
    return fail(stepFailed(FileStep::SetEnd, s));
  }
  std::uint8_t header[kHeaderSize];
  storeInt32(header, static_cast<std::int32_t>(c - 1));
  if (IoStatus s = file_->writeAt(0, header, sizeof header); !s) {
    return fail(stepFailed(FileStep::WriteCount, s));
  }
  const auto index = static_cast<std::size_t>(i);
  selection_.reset();
  if (observer_) observer_->aboutToRemove(index);
  list_.erase(index);
  if (observer_) observer_->removed(index);
  return {Outcome::Done, {}};
}

// Moves the length bytes behind the record at `to` down over it, in large
// reads and writes. When a step fails, the bytes already moved are put back
// so that the file is left as it was.
std::optional<FileFailure> TableSession::moveTailDown(std::int64_t to, std::int64_t length) {
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  const std::int64_t from = to + recordSize;
  std::vector<std::uint8_t> doomed(static_cast<std::size_t>(recordSize));
  if (IoStatus s = file_->readAt(to, doomed.data(), doomed.size()); !s) {
    return stepFailed(FileStep::ReadDeleted, s);
  }
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(length, kChunkSize)));
  std::int64_t done = 0;
  while (done < length) {
    const std::int64_t n =
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), length - done);
    if (IoStatus s = file_->readAt(from + done, buffer.data(), static_cast<std::size_t>(n)); !s) {
      FileFailure failure = stepFailed(FileStep::MoveRecords, s);
      failure.restoreFailed = !restoreTail(to, done, {}, doomed);
      return failure;
    }
    if (IoStatus s = file_->writeAt(to + done, buffer.data(), static_cast<std::size_t>(n)); !s) {
      FileFailure failure = stepFailed(FileStep::MoveRecords, s);
      failure.restoreFailed =
          !restoreTail(to, done, std::span(buffer.data(), static_cast<std::size_t>(n)), doomed);
      return failure;
    }
    done += n;
  }
  return std::nullopt;
}

// Undoes a tail move that completed `done` bytes and may have half written
// the chunk `failed` (whose source bytes are still in memory). Returns false
// when the file could not be restored.
bool TableSession::restoreTail(std::int64_t to, std::int64_t done,
                               std::span<const std::uint8_t> failed,
                               const std::vector<std::uint8_t>& doomed) {
  const auto recordSize = static_cast<std::int64_t>(layout_.recordSize);
  constexpr bool broken = false;
  // The failed chunk may have overwritten part of its own source.
  if (static_cast<std::int64_t>(failed.size()) > recordSize) {
    const std::size_t overlap = failed.size() - static_cast<std::size_t>(recordSize);
    if (!file_->writeAt(to + done + recordSize, failed.data(), overlap)) return broken;
  }
  // Move the completed part back up, highest chunk first.
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::int64_t>(done, kChunkSize)));
  for (std::int64_t end = done; end > 0;) {
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), end);
    const std::int64_t start = end - n;
    if (!file_->readAt(to + start, buffer.data(), static_cast<std::size_t>(n)) ||
        !file_->writeAt(to + start + recordSize, buffer.data(), static_cast<std::size_t>(n))) {
      return broken;
    }
    end = start;
  }
  return static_cast<bool>(file_->writeAt(to, doomed.data(), doomed.size()));
}

}  // namespace tbl
