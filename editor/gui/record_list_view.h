// The record list's view: a report of two columns, one whole row selected
// at a time, uniform rows so that a million of them scroll smoothly. Its
// scroll bars stand beside it as the window's own controls, shown only when
// the rows or columns do not fit.
#pragma once

#include <QElapsedTimer>
#include <QTableView>

class QScrollBar;

namespace tblgui {

class RecordListView : public QTableView {
  Q_OBJECT

 public:
  explicit RecordListView(QWidget* parent = nullptr);

  // Drives the two outside scroll bars instead of the view's own ones.
  void attachScrollBars(QScrollBar* vertical, QScrollBar* horizontal);

  // Typing digits jumps to the first record whose key starts with them.
  void keyboardSearch(const QString& search) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString typed_;
  QElapsedTimer sinceLastKey_;
};

}  // namespace tblgui
