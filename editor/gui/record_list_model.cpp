/*
 * Presents the session's list to Qt as a flat table, with the key in column 0 and the list text in
 * column 1. Cell values are read from the session on each request, and the session's observer
 * calls are passed on as Qt's begin and end notifications. Rule marks and differences from the
 * last commit come from outside and are served under their own roles.
 */
#include "record_list_model.h"

#include "qt_text.h"

namespace tblgui {

RecordListModel::RecordListModel(tbl::TableSession& session, QObject* parent)
    : QAbstractTableModel(parent), session_(session) {
  // From here on the session calls this object, so the destructor has to take the observer away
  // again.
  session_.setObserver(this);
}

RecordListModel::~RecordListModel() {
  session_.setObserver(nullptr);
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children; answering otherwise would make the table
  // a tree.
  if (parent.isValid()) return 0;
  return static_cast<int>(session_.list().size());
}

int RecordListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const auto row = static_cast<std::size_t>(index.row());
  if (role == MarkRole) return marks_ ? int(marks_(row)) : 0;
  if (role == ChangeRole) {
    // The changes may be absent or cover fewer rows than the list, for instance after an append; a
    // row past their end counts as unchanged.
    return changes_ && row < changes_->size() ? static_cast<int>((*changes_)[row]) : 0;
  }
  if (role != Qt::DisplayRole) return {};
  if (index.column() == 0) return QString::number(session_.list().key(row));
  return toQString(session_.list().text(row));
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const tbl::TableLayout& layout = session_.layout();
  const std::string_view caption = section == 0 ? layout.keyColumn : layout.listColumn;
  if (section < 0 || section > 1) return {};
  return toQString(caption);
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Only the pointer is kept, so the vector must outlive its use here, and after its contents change
// this must be called again for the rows to repaint.
void RecordListModel::setChanges(const std::vector<tbl::team::RecordChange>* changes) {
  if (!changes && !changes_) return;
  changes_ = changes;
  // Only column 0 is announced, because the delegate draws the change bar there.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {ChangeRole});
}

// Must run before the list grows, and appended after it: rowCount reads the live list, and Qt
// expects the old count at the begin call and the new one at the end call. Removal and reset
// follow the same pairing.
void RecordListModel::aboutToAppend(std::size_t index) {
  beginInsertRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}

void RecordListModel::appended(std::size_t) {
  endInsertRows();
}

void RecordListModel::aboutToRemove(std::size_t index) {
  beginRemoveRows(QModelIndex(), static_cast<int>(index), static_cast<int>(index));
}

void RecordListModel::removed(std::size_t) {
  endRemoveRows();
}

// The row count stays the same, so repainting both cells of the row is enough.
void RecordListModel::changed(std::size_t index) {
  const int row = static_cast<int>(index);
  emit dataChanged(this->index(row, 0), this->index(row, 1), {Qt::DisplayRole});
}

void RecordListModel::aboutToReset() {
  beginResetModel();
}

void RecordListModel::reset() {
  endResetModel();
}

}  // namespace tblgui
