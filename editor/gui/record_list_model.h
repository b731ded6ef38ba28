// The record list as a two-column model over the session's compact entries:
// nothing is held per row, so a table of a million records costs the view
// no more than its rows' geometry.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>

#include "committed_changes.h"
#include "table_session.h"

namespace tblgui {

class RecordListModel : public QAbstractTableModel, public tbl::ListObserver {
  Q_OBJECT

 public:
  // Follows the session's list from now on; the session must outlive the model.
  explicit RecordListModel(tbl::TableSession& session, QObject* parent = nullptr);
  ~RecordListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Whether a record breaks a rule (0 no, 1 warnings only, 2 an error),
  // asked for as MarkRole.
  static constexpr int MarkRole = Qt::UserRole + 1;
  void setMarks(std::function<std::uint8_t(std::size_t)> marks) { marks_ = std::move(marks); }
  // How each record differs from the last commit (null: not in a git work
  // tree), asked for as ChangeRole: 0 the same, 1 added, 2 changed.
  static constexpr int ChangeRole = Qt::UserRole + 2;
  void setChanges(const std::vector<tbl::team::RecordChange>* changes);

  std::int32_t key(int row) const { return session_.list().key(static_cast<std::size_t>(row)); }

  // ListObserver: the session tells us of every change of its list.
  void aboutToAppend(std::size_t index) override;
  void appended(std::size_t index) override;
  void aboutToRemove(std::size_t index) override;
  void removed(std::size_t index) override;
  void changed(std::size_t index) override;
  void aboutToReset() override;
  void reset() override;

 private:
  tbl::TableSession& session_;
  std::function<std::uint8_t(std::size_t)> marks_;
  const std::vector<tbl::team::RecordChange>* changes_ = nullptr;
};

}  // namespace tblgui
