// The record list's view: a report of two captioned columns, one whole row
// selected at a time. Every row has the same height, so the view keeps no
// geometry per row: where a row is, which rows are visible and how far the
// list scrolls all follow from the row count and the top row. Opening a
// table of a million records therefore costs the view nothing per record.
// Its scroll bars stand beside it as the window's own controls, shown only
// when the rows or columns do not fit.
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>

class QHeaderView;
class QLabel;
class QScrollBar;

namespace tblgui {

class RecordListView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit RecordListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;
  void reset() override;

  // The caption bar above the rows; its sections are the columns.
  QHeaderView* horizontalHeader() const { return header_; }
  int columnWidth(int column) const;

  // Drives the two outside scroll bars instead of the view's own ones.
  void attachScrollBars(QScrollBar* vertical, QScrollBar* horizontal);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

  // Typing digits jumps to the first record whose key starts with them.
  void keyboardSearch(const QString& search) override;

  // Words shown in the rows' place while the list has no rows.
  void setEmptyText(const QString& text);
  QString emptyText() const { return emptyText_; }
  // A quiet note beneath the rows, inside the list's frame; the rows give
  // it room. An empty text removes it.
  void setNote(const QString& text, const QString& toolTip = {});
  QLabel* note() const { return note_; }
  // A click on the note, for the window to act on what it says.
 signals:
  void noteClicked();

 public:
  // One line at the very bottom saying where the table's file is: text
  // loses its start when it does not fit, the tooltip has it all.
  void setPlace(const QString& text, const QString& toolTip);
  QLabel* place() const { return place_; }

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int rowCount() const;
  int topRow() const;
  // Rows that fit wholly into the viewport (at least one).
  int fullRows() const;
  int rowAt(int y) const;  // -1 below the last row
  int rowY(int row) const;
  QRect rowsRect(int first, int last) const;
  void relayout();
  int headerHeight();

  QHeaderView* header_;
  QLabel* note_ = nullptr;
  QLabel* place_ = nullptr;
  QString placeText_;
  QString emptyText_;
  QMetaObject::Connection rowsRemoved_;
  int rowHeight_ = 0;
  int headerHeight_ = -1;   // measured once per model and font: captions do not wrap
  bool layingOut_ = false;  // setViewportMargins resizes the viewport, which lays out again
  QString typed_;
  QElapsedTimer sinceLastKey_;
};

}  // namespace tblgui
