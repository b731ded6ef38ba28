/*
 * Keeps column 0 in sight by laying a second table view, frozen_, over the left edge of the main
 * one. Both show the same model and share one selection, and their vertical scroll bars drive each
 * other. Each has a FilterHeader: the frozen one carries the box of column 0, the main one the
 * rest, and both pass their signals on through this view. placeKeyColumn has to run whenever the
 * view, its headers or the width of column 0 change, or the overlay no longer covers its column.
 */
#include "grid_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

#include "filter_header.h"

namespace tblgui {
namespace {

void setUpRows(QTableView& view) {
  // One height for every row: the header keeps no size per row.
  QHeaderView* rows = view.verticalHeader();
  // Both views go through here because their rows must line up: equal heights and per-pixel
  // scrolling make one scroll bar value mean the same place in each. A font height of 14 gives
  // rows of 20.
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(view.fontMetrics().height() + 6);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectItems);
  view.setWordWrap(false);
  view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
}

}  // namespace

GridView::GridView(QWidget* parent) : QTableView(parent), frozen_(new QTableView(this)) {
  header_ = new FilterHeader([](int section) { return section > 0; }, this);
  frozenHeader_ = new FilterHeader([](int section) { return section == 0; }, frozen_);
  setHorizontalHeader(header_);
  frozen_->setHorizontalHeader(frozenHeader_);
  frozen_->setObjectName(QStringLiteral("keyColumn"));
  setUpRows(*this);
  setUpRows(*frozen_);
  frozen_->setFocusPolicy(Qt::NoFocus);
  frozen_->verticalHeader()->hide();
  frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  frozen_->setFrameShape(QFrame::NoFrame);
  frozenHeader_->setSectionResizeMode(QHeaderView::Fixed);
  viewport()->stackUnder(frozen_);
  // The two connections do not loop: setValue emits valueChanged only when the value really
  // changes.
  connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
          &QScrollBar::setValue);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
          &QScrollBar::setValue);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_, &FilterHeader::placeBoxes);
  connect(header_, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    if (section != 0) return;
    frozen_->setColumnWidth(0, size);
    placeKeyColumn();
  });
  for (FilterHeader* h : {header_, frozenHeader_}) {
    connect(h, &FilterHeader::filterChanged, this, &GridView::filterChanged);
    connect(h, &QHeaderView::sectionClicked, this, &GridView::captionClicked);
  }
}

void GridView::setModel(QAbstractItemModel* model) {
  QTableView::setModel(model);
  frozen_->setModel(model);
  // This follows setModel on both views, since setModel gives a view a selection model of its own.
  frozen_->setSelectionModel(selectionModel());
  frozen_->setItemDelegate(itemDelegate());
  auto hideOthers = [this] {
    for (int column = 1; column < frozen_->model()->columnCount(); ++column)
      frozen_->setColumnHidden(column, true);
    frozen_->setColumnWidth(0, columnWidth(0));
    placeKeyColumn();
  };
  hideOthers();
  // Connected after the views' own reset handling, so hiding and width are applied to the columns
  // they have just set up again.
  connect(model, &QAbstractItemModel::modelReset, this, hideOthers);
}

QLineEdit* GridView::filterBox(int column) const {
  return column == 0 ? frozenHeader_->filterBox(0) : header_->filterBox(column);
}

void GridView::placeKeyColumn() {
  // The horizontal header's height includes the filter boxes, so the overlay covers caption, box
  // and rows. With a vertical header 40 wide, a frame of 1 and a column of 120, it starts at x 41
  // and is 120 wide.
  frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                       viewport()->height() + horizontalHeader()->height());
  // Over the captions too: the other columns' captions scroll under it.
  frozen_->raise();
}

void GridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  placeKeyColumn();
}

void GridView::updateGeometries() {
  QTableView::updateGeometries();
  // The base call can give the vertical header a new width without any resize of the view, for
  // instance when row numbers gain a digit.
  placeKeyColumn();
}

// Moving left past the key column scrolls the column under it into view.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = QTableView::moveCursor(action, modifiers);
  if (action == MoveLeft && current.column() > 0 &&
      visualRect(current).topLeft().x() < frozen_->columnWidth(0)) {
    // Moves the cell's left edge to the key column's right edge: at scroll value 300, with the
    // cell at x 50 and a key column of 120, the new value is 230 and the cell lands at 120.
    const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x() -
                         frozen_->columnWidth(0);
    horizontalScrollBar()->setValue(newValue);
  }
  return current;
}

void GridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (index.column() > 0 || !model()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // The key column is always in view: only the rows scroll.
  const QModelIndex same = model()->index(index.row(), columnAt(frozen_->columnWidth(0) + 1));
  QTableView::scrollTo(same.isValid() ? same : index, hint);
}

}  // namespace tblgui
