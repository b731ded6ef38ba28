/*
 * Shows a table in which every row has the same height, so positions come from arithmetic and
 * nothing is stored per row. The vertical scroll bar's value is the top row, and painting, hit
 * testing, selection and scrolling all derive from it. Changes to the model, the columns, the font
 * or the labels end in relayout, which places the header, note and path label around the viewport
 * and sets the scroll ranges. Cells are painted by the item delegate, for the rows in the exposed
 * area only.
 */
#include "record_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <charconv>

#include "note_colours.h"
#include "record_list_delegate.h"
#include "record_list_model.h"

namespace tblgui {
namespace {

// Mirrors one of the view's own (hidden) scroll bars onto an outside one.
void mirror(QScrollBar* inner, QScrollBar* outer) {
  outer->hide();
  auto follow = [inner, outer] {
    // The range goes first, because setValue clamps to the range the outer bar has at that moment.
    outer->setRange(inner->minimum(), inner->maximum());
    outer->setPageStep(inner->pageStep());
    outer->setSingleStep(inner->singleStep());
    outer->setValue(inner->value());
    outer->setVisible(inner->maximum() > inner->minimum());
  };
  QObject::connect(inner, &QScrollBar::rangeChanged, outer, follow);
  // The two bars drive each other without looping, since setValue emits nothing when the value
  // stays the same.
  QObject::connect(inner, &QScrollBar::valueChanged, outer, &QScrollBar::setValue);
  QObject::connect(outer, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
  // Brings the outer bar in line at once, as no signal comes until something next changes.
  follow();
}

// Row positions far outside the viewport are clamped to stay within int on
// tables of hundreds of millions of rows.
constexpr qint64 kFar = 1 << 28;

// With rows 20 pixels high, a row 200 million below the top would lie at 4,000,000,000, beyond
// int; it becomes 268,435,456, still far outside the viewport.
int clampToInt(qint64 value) {
  return static_cast<int>(std::clamp(value, -kFar, kFar));
}

}  // namespace

RecordListView::RecordListView(QWidget* parent)
    : QAbstractItemView(parent),
      header_(new QHeaderView(Qt::Horizontal, this)),
      rowHeight_(fontMetrics().height() + 4) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setFrameShape(QFrame::NoFrame);
  // Vertically the scroll bar's value is the top row; horizontally pixels.
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The view does not take ownership of a delegate, so the parent given here is what deletes it.
  setItemDelegate(new RecordListDelegate(this));

  header_->setObjectName("ListView1Header");
  header_->setSectionsClickable(false);
  header_->setSortIndicatorShown(false);
  header_->setHighlightSections(false);
  header_->setStretchLastSection(false);
  header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Lets a column be narrowed down to nothing.
  header_->setMinimumSectionSize(0);
  connect(header_, &QHeaderView::sectionResized, this, &RecordListView::relayout);

  // The selected row stays marked when the list loses the focus.
  QPalette colours = palette();
  for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
    colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
  setPalette(colours);
}

void RecordListView::setModel(QAbstractItemModel* model) {
  // Drops the link to the previous model, whose removals must no longer lay out this view.
  QObject::disconnect(rowsRemoved_);
  QAbstractItemView::setModel(model);
  header_->setModel(model);
  // Marks the height as unmeasured, since another model may bring other captions.
  headerHeight_ = -1;
  if (model)
    rowsRemoved_ =
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecordListView::relayout);
  // The base class reacts before rows are removed, while rowCount is still the old one. The
  // connection above runs this same layout once they are gone, so the scroll range shrinks.
  relayout();
}

void RecordListView::reset() {
  QAbstractItemView::reset();
  relayout();
}

void RecordListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  relayout();
}

int RecordListView::columnWidth(int column) const {
  return header_->sectionSize(column);
}

void RecordListView::attachScrollBars(QScrollBar* vertical, QScrollBar* horizontal) {
  // The view's own bars are only hidden; they still hold the range and value that all positions
  // are computed from.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mirror(verticalScrollBar(), vertical);
  mirror(horizontalScrollBar(), horizontal);
}

int RecordListView::rowCount() const {
  return model() ? model()->rowCount(rootIndex()) : 0;
}

int RecordListView::topRow() const {
  return verticalScrollBar()->value();
}

int RecordListView::fullRows() const {
  // Counts whole rows only: a viewport 205 pixels high with rows of 20 holds 10. At least 1 is
  // returned, so paging still moves in a tiny window.
  return std::max(1, viewport()->height() / rowHeight_);
}

int RecordListView::rowY(int row) const {
  // Widened before multiplying so the product cannot overflow. With top row 100 and height 20, row
  // 103 lies at 60 and row 98 at -40.
  return clampToInt((qint64{row} - topRow()) * rowHeight_);
}

// Gives -1 above the viewport and below the last row. With top row 100 and height 20, y = 45 gives
// 100 + 2 = 102.
int RecordListView::rowAt(int y) const {
  if (y < 0) return -1;
  const qint64 row = qint64{topRow()} + y / rowHeight_;
  return row < rowCount() ? static_cast<int>(row) : -1;
}

// The rows first..last across all columns, cut to the rows in view.
QRect RecordListView::rowsRect(int first, int last) const {
  // The upper bound is the top row plus the full rows, so the partly visible row at the bottom is
  // included. A range wholly out of view ends with first beyond last and gives an empty rectangle.
  first = std::max(first, topRow());
  last = std::min(last, topRow() + fullRows());
  if (first > last || header_->count() == 0) return {};
  const int left = header_->sectionViewportPosition(0);
  return QRect(left, rowY(first), header_->length(), (last - first + 1) * rowHeight_);
}

void RecordListView::relayout() {
  updateGeometries();
  viewport()->update();
}

int RecordListView::headerHeight() {
  if (header_->isHidden()) return 0;
  // Measured once and kept until a new model or font sets it back to -1.
  if (headerHeight_ < 0) headerHeight_ = header_->sizeHint().height();
  return headerHeight_;
}

void RecordListView::updateGeometries() {
  // Changing the viewport margins resizes the viewport, and that resize can call this function
  // again; the flag stops the nested call.
  if (layingOut_) return;
  layingOut_ = true;
  const int headerHeight = this->headerHeight();
  const QRect inside = contentsRect();
  const int placeHeight = place_ ? place_->sizeHint().height() : 0;
  // The note gets the height its wrapped text needs, but at most half of what the header and path
  // label leave: of 400 pixels with a header of 24 and a label of 16, at most 180. isHidden is
  // asked rather than isVisible, which is false for every child until the window itself is shown.
  const int noteHeight =
      note_ && !note_->isHidden()
          ? std::min(note_->heightForWidth(inside.width()),
                     std::max(0, inside.height() - headerHeight - placeHeight) / 2)
          : 0;
  // The margins must be set before the viewport's geometry is read below, because the header is
  // aligned to the new place.
  setViewportMargins(0, headerHeight, 0, noteHeight + placeHeight);
  const QRect place = viewport()->geometry();
  header_->setGeometry(place.left(), place.top() - headerHeight, place.width(), headerHeight);
  // Counted up from the bottom edge: the path label lies lowest, the note right above it.
  // QRect::bottom() is the last pixel inside, hence the + 1.
  if (noteHeight > 0)
    note_->setGeometry(inside.left(), inside.bottom() + 1 - noteHeight - placeHeight,
                       inside.width(), noteHeight);
  if (place_) {
    place_->setGeometry(inside.left(), inside.bottom() + 1 - placeHeight, inside.width(),
                        placeHeight);
    // The end of a path tells most: its start goes when it does not fit.
    const int room = place_->contentsRect().width() - 2 * place_->margin();
    // Cut from the full text kept in placeText_, not from the label, so the whole path comes back
    // when the view grows wider.
    place_->setText(place_->fontMetrics().elidedText(placeText_, Qt::ElideLeft, room));
  }

  const int page = fullRows();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setSingleStep(1);
  vertical->setPageStep(page);
  // The last top row still fills the page: 1000 rows with 10 to a page give 0 to 990. A list
  // shorter than a page gives 0 to 0.
  vertical->setRange(0, std::max(0, rowCount() - page));

  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setSingleStep(std::max(1, place.width() / 10));
  horizontal->setPageStep(place.width());
  horizontal->setRange(0, std::max(0, header_->length() - place.width()));
  // The new range may have clamped the value, so the header is aligned with it again.
  header_->setOffset(horizontal->value());
  layingOut_ = false;
  QAbstractItemView::updateGeometries();
}

void RecordListView::scrollContentsBy(int dx, int dy) {
  // The header is a separate widget and does not move with the viewport, so it needs the new
  // offset itself.
  if (dx) header_->setOffset(horizontalOffset());
  // dy counts rows; a jump further than a page repaints everything.
  if (std::abs(dy) > fullRows()) {
    viewport()->update();
    if (dx) viewport()->scroll(dx, 0);
    return;
  }
  // Rows become pixels here: moving the bar from 10 to 13 gives dy = -3, which shifts rows of 20
  // pixels up by 60. The page check above also keeps this product small.
  viewport()->scroll(isRightToLeft() ? -dx : dx, dy * rowHeight_);
}

int RecordListView::horizontalOffset() const {
  return horizontalScrollBar()->value();
}

int RecordListView::verticalOffset() const {
  return clampToInt(qint64{topRow()} * rowHeight_);
}

bool RecordListView::isIndexHidden(const QModelIndex&) const {
  return false;
}

QRect RecordListView::visualRect(const QModelIndex& index) const {
  // Indexes of another model or parent have no place here and give an empty rectangle; a row
  // scrolled out of view still gets one, outside the viewport.
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
  return QRect(header_->sectionViewportPosition(index.column()), rowY(index.row()),
               header_->sectionSize(index.column()), rowHeight_);
}

QModelIndex RecordListView::indexAt(const QPoint& point) const {
  const int row = rowAt(point.y());
  const int column = header_->logicalIndexAt(point.x());
  if (row < 0 || column < 0) return {};
  return model()->index(row, column, rootIndex());
}

void RecordListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model()) return;
  const int row = index.row();
  const int top = topRow();
  const int page = fullRows();
  int newTop = top;
  switch (hint) {
    // With top row 100 and a page of 10, row 95 makes 95 the top, row 112 makes it 103, and row
    // 105 moves nothing.
    case EnsureVisible:
      if (row < top)
        newTop = row;
      else if (row >= top + page)
        newTop = row - page + 1;
      break;
    case PositionAtTop:
      newTop = row;
      break;
    case PositionAtBottom:
      newTop = row - page + 1;
      break;
    case PositionAtCenter:
      newTop = row - page / 2;
      break;
  }
  // The row may be negative or past the last page at this point; the scroll bar clamps it to its
  // range.
  verticalScrollBar()->setValue(newTop);

  const int x = header_->sectionPosition(index.column());
  const int width = header_->sectionSize(index.column());
  const int left = horizontalOffset();
  const int visible = viewport()->width();
  // Scrolls sideways only as far as needed. A column at 150 that is 100 wide, in a view of 200,
  // scrolls to 50; one wider than the view is aligned at its left edge so its start can be read.
  if (x < left)
    horizontalScrollBar()->setValue(x);
  else if (x + width > left + visible)
    horizontalScrollBar()->setValue(std::min(x, x + width - visible));
}

QModelIndex RecordListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
  const int rows = rowCount();
  const int columns = header_->count();
  if (!model() || rows == 0 || columns == 0) return {};
  const QModelIndex current = currentIndex();
  // Without a current cell, any cursor key starts at the first one.
  if (!current.isValid()) return model()->index(0, 0, rootIndex());
  int row = current.row();
  int column = current.column();
  switch (action) {
    case MoveUp:
      --row;
      break;
    case MoveDown:
      ++row;
      break;
    case MovePageUp:
      row -= fullRows();
      break;
    case MovePageDown:
      row += fullRows();
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MovePrevious:
      --column;
      break;
    case MoveRight:
    case MoveNext:
      ++column;
      break;
  }
  // Moves past an edge stop there: a page down near the end lands on the last row, and a step
  // right from the last column stays in it rather than wrapping to the next row.
  return model()->index(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1),
                        rootIndex());
}

void RecordListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  QItemSelectionModel* selection = selectionModel();
  const int rows = rowCount();
  if (!selection || rows == 0 || header_->count() == 0) return;
  const QRect area = rect.normalized();
  // Rows touched by the rectangle, which may reach beyond the viewport.
  auto rowOf = [this](int y) {
    // Division in C++ rounds towards zero, which would put y = -1 in the top row. The shifted form
    // rounds down: with rows of 20, -1 and -20 give -1, and -21 gives -2.
    const qint64 offset = y < 0 ? (qint64{y} - rowHeight_ + 1) / rowHeight_ : y / rowHeight_;
    return qint64{topRow()} + offset;
  };
  const qint64 first = std::max<qint64>(0, rowOf(area.top()));
  const qint64 last = std::min<qint64>(rows - 1, rowOf(area.bottom()));
  if (first > last) {
    // No row is touched, but the command still has to run, so that one which clears drops the old
    // selection.
    selection->select(QItemSelection(), command);
    return;
  }
  // The selection spans from the first column to the last, whatever the rectangle's width.
  const QModelIndex topLeft = model()->index(static_cast<int>(first), 0, rootIndex());
  const QModelIndex bottomRight =
      model()->index(static_cast<int>(last), header_->count() - 1, rootIndex());
  selection->select(QItemSelection(topLeft, bottomRight), command);
}

QRegion RecordListView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  for (const QItemSelectionRange& range : selection)
    if (range.isValid() && range.parent() == rootIndex())
      region += rowsRect(range.top(), range.bottom());
  return region;
}

void RecordListView::initViewItemOption(QStyleOptionViewItem* option) const {
  QAbstractItemView::initViewItemOption(option);
  option->showDecorationSelected = true;
}

void RecordListView::setEmptyText(const QString& text) {
  emptyText_ = text;
  viewport()->update();
}

void RecordListView::setNote(const QString& text, const QString& toolTip) {
  // The label is made on first use, so a view that never gets a note has none, and the event
  // filter is installed just once.
  if (!note_) {
    note_ = new QLabel(this);
    note_->setObjectName("ListView1Note");
    note_->installEventFilter(this);
    note_->setWordWrap(true);
    note_->setMargin(2);
    paintAsNote(*note_);
  }
  note_->setText(text);
  note_->setToolTip(toolTip);
  note_->setVisible(!text.isEmpty());
  // Runs after the text and visibility are set, because the layout reads both to find the note's
  // height.
  relayout();
}

void RecordListView::setPlace(const QString& text, const QString& toolTip) {
  if (!place_) {
    place_ = new QLabel(this);
    place_->setObjectName("ListView1Place");
    place_->setMargin(1);
    place_->setForegroundRole(QPalette::PlaceholderText);
    // A child made after its parent is already on screen stays hidden until it is shown
    // explicitly.
    place_->show();
  }
  // The label's own text is left to the layout, which cuts this one to the width available.
  placeText_ = text;
  place_->setToolTip(toolTip);
  relayout();
}

bool RecordListView::eventFilter(QObject* watched, QEvent* event) {
  // The click is only reported here; the event still goes on to the base class and the label.
  if (watched == note_ && event->type() == QEvent::MouseButtonRelease) emit noteClicked();
  return QAbstractItemView::eventFilter(watched, event);
}

void RecordListView::paintEvent(QPaintEvent* event) {
  const int rows = rowCount();
  if (rows == 0) {
    // With neither rows nor a text the viewport stays blank.
    if (emptyText_.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(QColor(0xA0, 0x00, 0x00));
    painter.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
    return;
  }
  QPainter painter(viewport());
  QStyleOptionViewItem base;
  initViewItemOption(&base);
  const QRect area = event->rect();
  const int first = rowAt(std::max(0, area.top()));
  if (first < 0) return;  // the area lies below the last row
  int last = rowAt(area.bottom());
  // The exposed area reaches below the last row, so painting stops at that row.
  if (last < 0) last = rows - 1;

  const QModelIndex current = currentIndex();
  const QItemSelectionModel* selection = selectionModel();
  const bool focused = hasFocus();
  for (int row = first; row <= last; ++row) {
    for (int column = 0; column < header_->count(); ++column) {
      if (header_->isSectionHidden(column)) continue;
      const QModelIndex index = model()->index(row, column, rootIndex());
      // Each cell starts from a fresh copy, so selected, focus or disabled state does not carry
      // over from the cell before.
      QStyleOptionViewItem option = base;
      option.rect = visualRect(index);
      if (!option.rect.intersects(area)) continue;
      if (selection && selection->isSelected(index)) option.state |= QStyle::State_Selected;
      // Row selection highlights both cells, but the focus frame goes to the current cell alone.
      if (focused && index == current) option.state |= QStyle::State_HasFocus;
      if (!(model()->flags(index) & Qt::ItemIsEnabled)) {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
      }
      itemDelegateForIndex(index)->paint(&painter, option, index);
    }
  }
}

void RecordListView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // Every row position depends on this height, so the layout and scroll range are worked out
    // again straight after.
    rowHeight_ = fontMetrics().height() + 4;
    headerHeight_ = -1;
    relayout();
  }
  QAbstractItemView::changeEvent(event);
}

void RecordListView::keyboardSearch(const QString& search) {
  const QString typed = search.trimmed();
  if (typed.isEmpty() || !model()) return;
  // Keys are numbers, so input holding anything but digits or a minus is dropped before it touches
  // what was typed so far.
  for (QChar c : typed)
    if (!c.isDigit() && c != u'-') return;

  // Keys typed in quick succession add up: 1 then 2 looks for "12", while after a longer pause the
  // 2 starts a new search.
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
    // Ample for any 32-bit key: the longest, -2147483648, has 11 characters. to_chars writes no
    // terminating zero, so the length comes from the end pointer.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, records->key(row));
    // The first match in list order wins, not the closest one: for "12", a row with key 120 is
    // chosen if it stands before key 12. With no match the selection stays as it was.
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
    // This clears the current cell along with the selection. The base class is skipped, as the
    // click hits no cell.
    selectionModel()->clear();
    return;
  }
  QAbstractItemView::mousePressEvent(event);
}

}  // namespace tblgui
