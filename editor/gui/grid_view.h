// The grid's table view: the key column stays in view while the others
// scroll sideways (a second view over the same model and selection lies
// over the first column), and every caption has a filter box beneath it.
// Rows are all one height, so a million of them cost the view nothing each.
#pragma once

#include <QTableView>

namespace tblgui {

class FilterHeader;

class GridView : public QTableView {
  Q_OBJECT

 public:
  explicit GridView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  QTableView* keyColumn() const { return frozen_; }
  // A column's filter box, wherever it stands (the key column's is the
  // frozen view's).
  class QLineEdit* filterBox(int column) const;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 signals:
  void filterChanged(int column, const QString& text);
  void captionClicked(int column);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void updateGeometries() override;

 private:
  void placeKeyColumn();

  QTableView* frozen_;
  FilterHeader* header_;
  FilterHeader* frozenHeader_;
};

}  // namespace tblgui
