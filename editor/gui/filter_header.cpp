/*
 * Puts a line edit under the caption of each section that owns_ accepts and reports typing as
 * filterChanged. A change in section count runs makeBoxes, which fills boxes_ by section; resizes,
 * geometry updates and outside calls run placeBoxes, which only moves, shows or hides what is
 * there. sizeHint, updateGeometries and placeBoxes share boxHeight and must agree on it, or the
 * boxes would cover the captions.
 */
#include "filter_header.h"

#include <QLineEdit>

namespace tblgui {

FilterHeader::FilterHeader(std::function<bool(int)> owns, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), owns_(std::move(owns)) {
  setSectionsClickable(true);
  setSortIndicatorShown(false);
  setHighlightSections(true);
  connect(this, &QHeaderView::sectionCountChanged, this, &FilterHeader::makeBoxes);
  connect(this, &QHeaderView::sectionResized, this, &FilterHeader::placeBoxes);
}

int FilterHeader::boxHeight() const {
  return fontMetrics().height() + 8;
}

QSize FilterHeader::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(size.height() + boxHeight());
  return size;
}

QLineEdit* FilterHeader::filterBox(int section) const {
  if (section < 0 || static_cast<std::size_t>(section) >= boxes_.size()) return nullptr;
  return boxes_[static_cast<std::size_t>(section)];
}

void FilterHeader::makeBoxes() {
  // The boxes are rebuilt whole because each lambda below keeps its section number by value; text
  // typed in the old ones goes with them.
  for (QLineEdit* box : boxes_) delete box;
  boxes_.assign(static_cast<std::size_t>(count()), nullptr);
  for (int section = 0; section < count(); ++section) {
    if (!owns_(section)) continue;
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("filter%1").arg(section));
    box->setPlaceholderText(QStringLiteral("筛选"));
    box->setClearButtonEnabled(true);
    connect(box, &QLineEdit::textChanged, this,
            [this, section](const QString& text) { emit filterChanged(section, text); });
    boxes_[static_cast<std::size_t>(section)] = box;
    box->show();
  }
  placeBoxes();
}

void FilterHeader::updateGeometries() {
  // The captions keep their height; the boxes take the margin beneath.
  setViewportMargins(0, 0, 0, boxHeight());
  QHeaderView::updateGeometries();
  placeBoxes();
}

void FilterHeader::placeBoxes() {
  const int top = height() - boxHeight();
  for (std::size_t k = 0; k < boxes_.size(); ++k) {
    QLineEdit* box = boxes_[k];
    if (!box) continue;
    const int section = static_cast<int>(k);
    if (isSectionHidden(section)) {
      box->hide();
      continue;
    }
    // The position already allows for scrolling. A section at 100, 80 wide, in a header 50 high
    // with a boxHeight of 24 gets a box at (101, 27), 78 by 22.
    box->setGeometry(sectionViewportPosition(section) + 1, top + 1, sectionSize(section) - 2,
                     boxHeight() - 2);
    box->show();
  }
}

}  // namespace tblgui
