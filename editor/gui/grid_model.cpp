/*
 * Presents the session's records as table rows, with order_ mapping each row to a record. Reads go
 * from data() through cellText, brokenText and refName to block(), which keeps recently used
 * records in cache_. Sorting and filtering go through reorder(), which rebuilds order_ from the
 * column values in values_. The list model's signals drive the list... handlers, which bring
 * cache_, values_, order_ and positions_ back in step with the record numbers; their about-to and
 * done halves have to stay paired, since one begins the model change that the other ends.
 */
#include "grid_model.h"

#include <algorithm>
#include <numeric>

#include "field_kind.h"
#include "qt_text.h"
#include "record_codec.h"
#include "rule_notes.h"

namespace tblgui {

GridModel::GridModel(tbl::TableSession& session, QAbstractItemModel& list, const RuleNotes* rules,
                     QObject* parent)
    : QAbstractTableModel(parent),
      session_(session),
      rules_(rules),
      rows_(session.layout().editedRows()) {
  order_.resize(session_.count());
  std::iota(order_.begin(), order_.end(), 0u);
  // Indexed like rows_, and false throughout when there are no rules, so refName may use rules_
  // unchecked once its column's flag is true.
  for (const tbl::FieldRow* row : rows_) refs_.push_back(rules_ && rules_->isRef(*row));
  if (rules_) {
    // The other tables read: refs to them can be named and checked now.
    connect(rules_, &RuleNotes::othersRead, this, [this] {
      // Cached blocks also hold the broken rules and ref names worked out earlier, so they are
      // dropped before the views ask again.
      cache_.clear();
      if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
  }
  connect(&list, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { listInserted(first, last); });
  connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          [this](const QModelIndex&, int first, int last) { listAboutToRemove(first, last); });
  connect(&list, &QAbstractItemModel::rowsRemoved, this, [this] { listRemoved(); });
  connect(&list, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& from, const QModelIndex& to) {
            listChanged(from.row(), to.row());
          });
  connect(&list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { listAboutToReset(); });
  connect(&list, &QAbstractItemModel::modelReset, this, [this] { listReset(); });
}

GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Returns the block holding the record, moved to the front of cache_, reading it if needed. The
// pointer lasts only until the block is evicted or forgotten, so callers use it at once.
const GridModel::Block* GridModel::block(std::size_t record) const {
  // Blocks start at multiples of kBlockRecords: record 130 gives 130 / 64 * 64 = 128, the block of
  // records 128 to 191.
  const std::size_t first = record / kBlockRecords * kBlockRecords;
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first != first) continue;
    cache_.splice(cache_.begin(), cache_, it);
    return &cache_.front();
  }
  Block fresh;
  fresh.first = first;
  // The last block may be short: of 150 records, the block at 128 holds 22.
  const std::size_t n = std::min(kBlockRecords, session_.count() - first);
  fresh.readable.assign(n, true);
  if (!session_.readRecords(first, n, fresh.bytes)) {
    // Some of them cannot be read (the file is shorter while a Delete is
    // told to the views): the others are shown all the same.
    const auto size = static_cast<std::size_t>(session_.layout().recordSize);
    // An unreadable record keeps its zero bytes and a false readable flag; the flag is what
    // callers test, as zeros could also be real values.
    fresh.bytes.assign(n * size, 0);
    std::vector<std::uint8_t> one;
    for (std::size_t i = 0; i < n; ++i) {
      fresh.readable[i] = session_.readRecords(first + i, 1, one);
      if (fresh.readable[i]) std::copy(one.begin(), one.end(), fresh.bytes.begin() + i * size);
    }
  }
  fresh.broken.resize(n);
  cache_.push_front(std::move(fresh));
  // The back is the block unused for longest. With 32 blocks of 64, at most 2048 records stay in
  // memory.
  if (cache_.size() > kBlocks) cache_.pop_back();
  return &cache_.front();
}

const std::uint8_t* GridModel::recordBytes(std::size_t record) const {
  const Block* b = block(record);
  if (!b || !b->readable[record - b->first]) return nullptr;
  const auto size = static_cast<std::size_t>(session_.layout().recordSize);
  // The offset counts from the block's start: with 40-byte records, record 130 lies (130 - 128) *
  // 40 = 80 bytes into block 128.
  return b->bytes.data() + (record - b->first) * size;
}

std::string GridModel::cellText(int row, int column) const {
  const std::size_t record = recordAt(row);
  const std::uint8_t* bytes = recordBytes(record);
  if (!bytes) return {};
  const auto size = static_cast<std::size_t>(session_.layout().recordSize);
  return tbl::fieldText(fieldRow(column), std::span<const std::uint8_t>(bytes, size));
}

QString GridModel::brokenText(std::size_t record, const tbl::FieldRow& row) const {
  if (!rules_) return {};
  const Block* b = block(record);
  if (!b || !b->readable[record - b->first]) return {};
  // The result is stored in the cached block even though this method is const. An unset optional
  // means not yet worked out; an empty vector means the record breaks nothing, and is not asked
  // about again.
  auto& broken = const_cast<Block*>(b)->broken[record - b->first];
  if (!broken) {
    const auto size = static_cast<std::size_t>(session_.layout().recordSize);
    broken = rules_->brokenBy(
        session_, record,
        std::span<const std::uint8_t>(b->bytes.data() + (record - b->first) * size, size));
  }
  QStringList why;
  // One brokenBy call answers for the whole record, so each cell picks out its own texts. The
  // match is by the address of the FieldRow, not by its contents.
  for (const auto& [r, text] : *broken) {
    if (r == &row) why << text;
  }
  return why.join(u'\n');
}

// The list text of the record a ref cell names; looked up once per cell
// while its rows stay in the cache.
QString GridModel::refName(int row, int column) const {
  if (!refs_[static_cast<std::size_t>(column)]) return {};
  const std::size_t record = recordAt(row);
  const Block* b = block(record);
  if (!b) return {};
  // This reference survives the cellText call below: block() finds the same block again and only
  // moves its list node, which evicts nothing.
  auto& names = const_cast<Block*>(b)->names;
  const auto key = std::make_pair(record, column);
  if (const auto it = names.find(key); it != names.end()) return it->second;
  const std::optional<std::int64_t> value =
      tbl::parseInteger(fieldRow(column).kind, cellText(row, column));
  QString name = value ? rules_->refName(session_, fieldRow(column), *value) : QString();
  // An empty name is stored too, so a cell that names no record is not looked up at every repaint.
  names.emplace(key, name);
  return name;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const tbl::FieldRow& row = fieldRow(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      const QString text = toQString(cellText(index.row(), index.column()));
      const QString name = refName(index.row(), index.column());
      // Both texts go into one arg call, so a "%2" inside the cell's own text is not taken for a
      // placeholder. A cell holding 12 with the name Oak shows "12 Oak", while EditRole gives just
      // 12.
      return name.isEmpty() ? text : QStringLiteral("%1 %2").arg(text, name);
    }
    case Qt::EditRole:
      return toQString(cellText(index.row(), index.column()));
    case Qt::TextAlignmentRole:
      if (tbl::isInteger(row.kind)) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole: {
      // What the cell breaks, else the whole of a text or name cut off in
      // a narrow column.
      const QString why = brokenText(recordAt(index.row()), row);
      if (!why.isEmpty()) return why;
      const QString shown = data(index, Qt::DisplayRole).toString();
      if (shown.isEmpty()) return {};
      return shown;
    }
    case BrokenRole: {
      const QString why = brokenText(recordAt(index.row()), row);
      if (why.isEmpty()) return {};
      return why;
    }
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    // Rows are numbered by the record's place in the file, whatever the order.
    if (role != Qt::DisplayRole || section < 0 || section >= rowCount()) return {};
    return QString::number(recordAt(section) + 1);
  }
  if (section < 0 || section >= columnCount()) return {};
  const tbl::FieldRow& row = fieldRow(section);
  if (role == Qt::DisplayRole) return toQString(row.caption);
  if (role == Qt::ToolTipRole) {
    return QStringLiteral("%1（%2）").arg(toQString(row.caption), toQString(row.box));
  }
  return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (session_.writable()) f |= Qt::ItemIsEditable;
  return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  const tbl::Cell cell{recordAt(index.row()), static_cast<std::size_t>(index.column())};
  // Both are set before the change runs, because a slot on edited may read them to hand a refused
  // text back. The index is persistent, so it follows rows inserted or removed, but a model reset
  // makes it invalid.
  lastEdited_ = index;
  lastTyped_ = value.toString();
  const std::string text = lastTyped_.toStdString();
  const tbl::CellsResult result = change([&](tbl::TableSession& session) {
    return tbl::setCells(session, {{cell, text}});
  });
  // Sent for refusals as well as successes; the return value is true only for Done.
  emit edited(result);
  return result.result.outcome == tbl::Outcome::Done;
}

tbl::CellsResult GridModel::change(const std::function<tbl::CellsResult(tbl::TableSession&)>& run) {
  // While quiet_ is set, listChanged still updates the cache and the column values but only notes
  // the record in touched_. Insertions, removals and resets are announced as usual.
  quiet_ = true;
  touched_.clear();
  tbl::CellsResult result = run(session_);
  quiet_ = false;
  // Only whether touched_ is empty matters here. One signal over the whole grid replaces one per
  // record, whose rows may be scattered by a sort.
  if (!touched_.empty() && rowCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  touched_.clear();
  return result;
}

int GridModel::rowOf(std::size_t record) const {
  // Without a filter or sort, order_ is the identity, so row and record are the same number and
  // positions_ is not needed.
  if (filters_.empty() && !sorted_) return record < order_.size() ? static_cast<int>(record) : -1;
  // Sorted or filtered: the rows by record, worked out once per order, so
  // that following a change of many records looks up each at once.
  if (positions_.size() != session_.count()) {
    positions_.assign(session_.count(), -1);
    for (std::size_t row = 0; row < order_.size(); ++row) {
      if (order_[row] < positions_.size()) positions_[order_[row]] = static_cast<int>(row);
    }
  }
  return record < positions_.size() ? positions_[record] : -1;
}

// Reads a column's values on first use and keeps them; null when they cannot be read.
const tbl::BoxValues* GridModel::values(int column) {
  if (const auto it = values_.find(column); it != values_.end()) return &it->second;
  std::optional<tbl::BoxValues> read = tbl::readBoxValues(session_, fieldRow(column));
  if (!read) return nullptr;
  return &values_.emplace(column, std::move(*read)).first->second;
}

// The rows anew: the records every filter keeps, in file order, then
// sorted.
void GridModel::reorder() {
  positions_.clear();
  // The pointers stay good while values() adds further columns, since inserting into a std::map
  // does not move its elements.
  std::vector<std::pair<const tbl::ColumnFilter*, const tbl::BoxValues*>> filters;
  for (const auto& [column, filter] : filters_) {
    if (const tbl::BoxValues* v = values(column)) filters.emplace_back(&filter, v);
  }
  if (filters.empty()) {
    order_.resize(session_.count());
    std::iota(order_.begin(), order_.end(), 0u);
  } else {
    order_ = tbl::filteredRecords(session_.count(), filters);
  }
  // Sorting comes after filtering, so only the records kept are sorted.
  if (sorted_) {
    if (const tbl::BoxValues* v = values(sorted_->first))
      tbl::sortRecords(order_, *v, sorted_->second == Qt::DescendingOrder);
  }
  // Columns no longer filtered or sorted by need not follow the changes.
  for (auto it = values_.begin(); it != values_.end();) {
    const bool used = filters_.contains(it->first) || (sorted_ && sorted_->first == it->first);
    it = used ? std::next(it) : values_.erase(it);
  }
}

void GridModel::sort(int column, Qt::SortOrder order) {
  beginResetModel();
  // A column out of range, such as -1, takes the sort away and brings back file order.
  if (column < 0 || column >= columnCount())
    sorted_.reset();
  else
    sorted_ = std::make_pair(column, order);
  reorder();
  endResetModel();
}

tbl::FilterProblem GridModel::setFilter(int column, const QString& text) {
  tbl::FilterProblem problem = tbl::FilterProblem::None;
  std::optional<tbl::ColumnFilter> filter =
      tbl::parseFilter(fieldRow(column), text.toStdString(), &problem);
  const bool had = filters_.contains(column);
  // Nothing was filtered and nothing will be, so the model is not reset: an unusable text typed
  // into an unfiltered column leaves selection and scrolling alone.
  if (!filter && !had) return problem;
  beginResetModel();
  if (filter)
    filters_[column] = std::move(*filter);
  else
    filters_.erase(column);
  reorder();
  endResetModel();
  emit rowsCounted();
  return problem;
}

void GridModel::forget(std::size_t first, std::size_t last) {
  // Drops each block that overlaps first to last, both included. For record 70, block 64 goes (64
  // <= 70 and 128 > 70) and block 0 stays (64 is not above 70).
  cache_.remove_if(
      [&](const Block& b) { return b.first <= last && b.first + kBlockRecords > first; });
}

void GridModel::listInserted(int first, int last) {
  const auto from = static_cast<std::size_t>(first);
  const auto n = static_cast<std::size_t>(last) - from + 1;
  // With 150 records, block 128 may be cached with 22 of them; new record 150 belongs to that
  // block and would be indexed past its end.
  forget(from, from + n - 1);  // a block at the end grows
  std::vector<std::uint8_t> bytes;
  // A record put back in the middle (an undone Delete) moves the ones after
  // it: the rows are ordered anew, as rarely as that happens.
  const bool appended = from + n == session_.count();
  // The read runs only for an append with column values to extend, and leaves in bytes what
  // appendRecords needs below. If it fails, everything is worked out anew.
  if (!appended || (!values_.empty() && !session_.readRecords(from, n, bytes))) {
    cache_.clear();
    beginResetModel();
    values_.clear();
    reorder();
    endResetModel();
    emit rowsCounted();
    return;
  }
  const auto size = static_cast<std::size_t>(session_.layout().recordSize);
  // The values have to grow before the filters run, because keeps() looks up the new record's
  // number in them.
  for (auto& [column, v] : values_) v.appendRecords(bytes.data(), n, size);
  // New records come at the end of the rows, where the filters keep them.
  std::vector<std::uint32_t> added;
  for (std::size_t i = from; i < from + n; ++i) {
    // Without filters all_of is true, so every new record is kept.
    const bool kept = std::all_of(filters_.begin(), filters_.end(), [&](const auto& f) {
      return f.second.keeps(values_.at(f.first), i);
    });
    if (kept) added.push_back(static_cast<std::uint32_t>(i));
  }
  if (added.empty()) return;
  const int at = rowCount();
  beginInsertRows(QModelIndex(), at, at + static_cast<int>(added.size()) - 1);
  order_.insert(order_.end(), added.begin(), added.end());
  positions_.clear();
  endInsertRows();
  emit rowsCounted();
}

void GridModel::listAboutToRemove(int first, int last) {
  // Several records at once are handled as a reset. The empty removing_ tells listRemoved which
  // kind of change it has to finish.
  if (first != last) {
    beginResetModel();
    removing_.reset();
    return;
  }
  removing_ = static_cast<std::size_t>(first);
  removingRow_ = rowOf(*removing_);  // found while the records are still numbered as rows
  // A record the filters leave out has row -1: no row removal is begun, and listRemoved must not
  // end one.
  if (removingRow_ >= 0) beginRemoveRows(QModelIndex(), removingRow_, removingRow_);
}

void GridModel::listRemoved() {
  // Every record after the removed one moves down a number, so blocks cached by the old numbers no
  // longer match.
  cache_.clear();
  if (!removing_) {
    values_.clear();
    reorder();
    endResetModel();
    emit rowsCounted();
    return;
  }
  const std::size_t record = *removing_;
  removing_.reset();
  for (auto& [column, v] : values_) v.erase(record);
  const int row = removingRow_;
  if (row >= 0) order_.erase(order_.begin() + row);
  positions_.clear();
  // Renumbering is needed even when the removed record had no row. Removing record 3 from {5, 3,
  // 1} first leaves {5, 1}, then {4, 1}.
  for (std::uint32_t& r : order_) {
    if (r > record) --r;
  }
  if (row >= 0) endRemoveRows();
  emit rowsCounted();
}

void GridModel::listChanged(int first, int last) {
  const auto from = static_cast<std::size_t>(first);
  const auto to = static_cast<std::size_t>(last);
  forget(from, to);
  if (!values_.empty()) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = from; i <= to; ++i) {
      // A record that cannot be read keeps the value it had.
      if (!session_.readRecords(i, 1, bytes)) continue;
      for (auto& [column, v] : values_) v.set(i, bytes);
    }
  }
  if (quiet_) {
    touched_.push_back(from);
    return;
  }
  for (std::size_t i = from; i <= to; ++i) {
    const int row = rowOf(i);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
}

void GridModel::listAboutToReset() {
  beginResetModel();
}

void GridModel::listReset() {
  // Filters and the sort outlast the reset; only the values read for them are dropped, so
  // reorder() applies the same choices to the new records.
  cache_.clear();
  values_.clear();
  reorder();
  endResetModel();
  emit rowsCounted();
}

}  // namespace tblgui
