// A column header with a filter box beneath each caption: what is typed
// into a column's box filters the grid by that column.
#pragma once

#include <QHeaderView>
#include <functional>
#include <vector>

class QLineEdit;

namespace tblgui {

class FilterHeader : public QHeaderView {
  Q_OBJECT

 public:
  // Only the sections owns(section) accepts get a box.
  FilterHeader(std::function<bool(int)> owns, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // The box of a section; null for a section without one.
  QLineEdit* filterBox(int section) const;
  // Places the boxes under their sections again (after a scroll).
  void placeBoxes();

 signals:
  void filterChanged(int section, const QString& text);

 protected:
  void updateGeometries() override;

 private:
  void makeBoxes();
  int boxHeight() const;

  std::function<bool(int)> owns_;
  std::vector<QLineEdit*> boxes_;  // by section; null where none
};

}  // namespace tblgui
