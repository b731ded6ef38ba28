#include "record_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <charconv>

#include "record_list_model.h"

namespace tblgui {
namespace {

// Mirrors one of the view's own (hidden) scroll bars onto an outside one.
void mirror(QScrollBar* inner, QScrollBar* outer) {
  outer->hide();
  auto follow = [inner, outer] {
    outer->setRange(inner->minimum(), inner->maximum());
    outer->setPageStep(inner->pageStep());
    outer->setSingleStep(inner->singleStep());
    outer->setValue(inner->value());
    outer->setVisible(inner->maximum() > inner->minimum());
  };
  QObject::connect(inner, &QScrollBar::rangeChanged, outer, follow);
  QObject::connect(inner, &QScrollBar::valueChanged, outer, &QScrollBar::setValue);
  QObject::connect(outer, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  follow();
}

}  // namespace

RecordListView::RecordListView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setCornerButtonEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 4);

  QHeaderView* columns = horizontalHeader();
  columns->setSectionsClickable(false);
  columns->setSortIndicatorShown(false);
  columns->setHighlightSections(false);
  columns->setStretchLastSection(false);
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setMinimumSectionSize(0);

  // The selected row stays marked when the list loses the focus.
  QPalette colours = palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  setPalette(colours);
}

void RecordListView::attachScrollBars(QScrollBar* vertical, QScrollBar* horizontal) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mirror(verticalScrollBar(), vertical);
  mirror(horizontalScrollBar(), horizontal);
}

void RecordListView::keyboardSearch(const QString& search) {
  const QString typed = search.trimmed();
  if (typed.isEmpty() || !model()) return;
  for (QChar c : typed)
    if (!c.isDigit() && c != u'-') return;

  if (!sinceLastKey_.isValid() || sinceLastKey_.elapsed() > QApplication::keyboardInputInterval())
    typed_.clear();
  sinceLastKey_.start();
  typed_ += typed;

  auto* records = qobject_cast<RecordListModel*>(model());
  if (!records) return;
  const std::string prefix = typed_.toStdString();
  const int rows = records->rowCount();
  // Keys are read straight from the list: no text is made per row.
  for (int row = 0; row < rows; ++row) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, records->key(row));
    if (std::string_view(digits, static_cast<std::size_t>(end - digits)).starts_with(prefix)) {
      const QModelIndex found = records->index(row, 0);
      selectionModel()->setCurrentIndex(
          found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      scrollTo(found);
      return;
    }
  }
}

void RecordListView::mousePressEvent(QMouseEvent* event) {
  // A click below the last row (or beside the columns) drops the selection.
  if (!indexAt(event->position().toPoint()).isValid()) {
    selectionModel()->clear();
    return;
  }
  QTableView::mousePressEvent(event);
}

}  // namespace tblgui
