/*
 * Turns what the user does in a table of records into changes of the session. Paste, set and
 * arithmetic all collect cells as pairs of record and column, hand them to the session in one
 * model_->change call and let report word the result. Filter boxes and caption clicks act on the
 * model alone, and a refused edit made in place comes back through the edited signal to reopen its
 * box. The current row follows the session's selection and is announced to others in turn, with
 * following_ keeping the one from echoing as the other.
 */
#include "grid_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "dialogs.h"
#include "field_box.h"
#include "grid_delegate.h"
#include "grid_model.h"
#include "grid_view.h"
#include "grid_words.h"
#include "qt_text.h"
#include "tab_text.h"

namespace tblgui {
namespace {

// Gives a filter box its resting tool tip; the filterChanged handler puts it back as soon as a
// filter is accepted again, so both places word it alike.
QString filterHint(const tbl::FieldRow& row) {
  if (tbl::isInteger(row.kind)) {
    return QStringLiteral("筛选：5、=5、<5、<=5、>5、>=5，或范围 5..10");
  }
  return QStringLiteral("筛选：包含所输入的文字");
}

}  // namespace

// Qt::Window makes this a window of its own although it has a parent, which still owns it. The
// order matters: the model must exist before the delegate that refers to it, and setModel must run
// before the filter boxes and the selection model are asked for.
GridWindow::GridWindow(tbl::TableSession& session, QAbstractItemModel& list, const RuleNotes* rules,
                       QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("GridWindow"));
  setWindowTitle(QStringLiteral("%1 - 表格视图").arg(toQString(session.layout().fileName)));
  model_ = new GridModel(session, list, rules, this);
  view_ = new GridView(this);
  view_->setObjectName(QStringLiteral("Grid"));
  view_->setItemDelegate(new GridDelegate(*model_, view_));
  view_->setModel(model_);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("GridCount"));
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("GridNote"));
  note_->setWordWrap(true);
  note_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(view_, 1);
  layout->addWidget(count_);
  layout->addWidget(note_);

  for (int column = 0; column < model_->columnCount(); ++column) {
    if (QLineEdit* box = view_->filterBox(column))
      box->setToolTip(filterHint(model_->fieldRow(column)));
  }
  connect(view_, &GridView::filterChanged, this, [this](int column, const QString& text) {
    const tbl::FilterProblem problem = model_->setFilter(column, text);
    QLineEdit* box = view_->filterBox(column);
    if (!box) return;
    const bool bad = problem != tbl::FilterProblem::None;
    // An empty style sheet takes the red border off again once the filter is accepted.
    box->setStyleSheet(bad ? QStringLiteral("border: 1px solid red;") : QString());
    if (problem == tbl::FilterProblem::NotANumber)
      box->setToolTip(QStringLiteral("不是整数或范围，未筛选。") +
                      filterHint(model_->fieldRow(column)));
    else if (problem == tbl::FilterProblem::Unencodable)
      box->setToolTip(QStringLiteral("含有 GBK（代码页 936）没有的字，没有记录会含有它"));
    else
      box->setToolTip(filterHint(model_->fieldRow(column)));
  });
  // A caption clicked sorts by its column: up, then down, then file order.
  connect(view_, &GridView::captionClicked, this, [this](int column) {
    // The sort state is kept nowhere but in the header's indicator. Clicking column 2 three times
    // gives ascending, descending and then no order; clicking column 4 after the first click
    // starts at ascending again, because the indicator stands on another section.
    QHeaderView* header = view_->horizontalHeader();
    const bool on = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
    std::optional<Qt::SortOrder> order = Qt::AscendingOrder;
    if (on) {
      order = header->sortIndicatorOrder() == Qt::AscendingOrder
                  ? std::optional(Qt::DescendingOrder)
                  : std::nullopt;
    }
    std::optional<BusyCursor> busy(std::in_place);
    // The key column is drawn by a view with a header of its own, so both headers get the same
    // indicator.
    for (QHeaderView* h : {header, view_->keyColumn()->horizontalHeader()}) {
      h->setSortIndicatorShown(order.has_value());
      if (order) h->setSortIndicator(column, *order);
    }
    // Column -1 asks the model for its unsorted order; the sort order passed with it is then only
    // a filler.
    model_->sort(order ? column : -1, order.value_or(Qt::AscendingOrder));
  });
  connect(model_, &GridModel::rowsCounted, this, &GridWindow::showCount);
  // A model reset drops the view's current index, so the session's selected record is made current
  // again.
  connect(model_, &QAbstractItemModel::modelReset, this,
          [this] { showRecord(session_.selection()); });
  connect(model_, &GridModel::edited, this, [this](const tbl::CellsResult& result) {
    if (report(result, QStringLiteral("修改失败")) || !result.refused) return;
    // The refused text goes back into its cell's box, marked with the
    // reason, as the form keeps a refused box's text: nothing typed is lost.
    const std::optional<tbl::TextRefusal> refusal =
        result.refused->why == tbl::CellRefusal::Why::Text ? std::optional(result.refused->refusal)
                                                           : std::nullopt;
    // Waits for the next turn of the event loop, so that whatever emitted edited has returned
    // before a new editor is opened on the same cell.
    QTimer::singleShot(0, this, [this, refusal] { retypeRefused(refusal); });
  });
  // setModel gives the view a new selection model, so this connection must come after it; a later
  // setModel would leave it on the old one.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // While showRecord moves the current row, following_ is set and nothing is announced;
            // otherwise the form would be told to select the record it has just selected.
            if (following_ || !current.isValid()) return;
            emit recordChosen(model_->recordAt(current.row()));
          });

  addAction(QStringLiteral("复制"), QKeySequence::Copy, &GridWindow::copyCells);
  addAction(QStringLiteral("复制整行"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
            &GridWindow::copyRows);
  addAction(QStringLiteral("粘贴"), QKeySequence::Paste, &GridWindow::paste);
  addAction(QStringLiteral("所选格子设为…"), QKeySequence(Qt::CTRL | Qt::Key_Return),
            &GridWindow::setCells);
  addAction(QStringLiteral("所选整数格子 +N、-N、×F、+P%…"), QKeySequence(Qt::CTRL | Qt::Key_M),
            &GridWindow::operateOnCells);
  // This policy builds the menu from the widget's own actions, which is why addAction adds each
  // one to both views.
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
  view_->keyColumn()->setContextMenuPolicy(Qt::ActionsContextMenu);

  view_->horizontalHeader()->setDefaultSectionSize(90);
  // Count and current row are set by hand once, since the signals connected above report only
  // later changes.
  showCount();
  resize(960, 600);
  showRecord(session_.selection());
  view_->setFocus();
}

GridWindow::~GridWindow() = default;

// Makes one action serve as shortcut and menu entry. The text after the tab is shown in the menu's
// shortcut column, and the window-wide context lets the keys work wherever the focus is in this
// window.
QAction* GridWindow::addAction(const QString& text, const QKeySequence& keys,
                               void (GridWindow::*run)()) {
  auto* action = new QAction(
      QStringLiteral("%1\t%2").arg(text, keys.toString(QKeySequence::NativeText)), this);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WindowShortcut);
  connect(action, &QAction::triggered, this, run);
  // The base class must be named, because this class's own addAction hides it.
  QWidget::addAction(action);
  view_->addAction(action);
  view_->keyColumn()->addAction(action);
  return action;
}

void GridWindow::showCount() {
  const auto total = static_cast<qulonglong>(model_->recordCount());
  if (model_->filtered())
    count_->setText(QStringLiteral("筛选出 %1 / %2 条记录").arg(model_->rowCount()).arg(total));
  else
    count_->setText(QStringLiteral("共 %1 条记录").arg(total));
}

// Does nothing for no record, or for one that has no row at present, so the grid then keeps its
// current row.
void GridWindow::showRecord(std::optional<std::size_t> record) {
  if (!record) return;
  const int row = model_->rowOf(*record);
  if (row < 0) return;
  QItemSelectionModel* selection = view_->selectionModel();
  // Returning here keeps a selection of many cells whole when the record shown is already current;
  // ClearAndSelect below would shrink it to one cell.
  if (selection->currentIndex().row() == row) return;
  // The user's column is kept. With no current index column() is -1, which becomes 0.
  const int column = std::max(0, selection->currentIndex().column());
  const QModelIndex index = model_->index(row, column);
  following_ = true;
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  following_ = false;
  view_->scrollTo(index);
}

// Cells name the record behind a row, not the row, so they stay right under a sort or a filter.
// With nothing selected the current cell stands in, and the result is empty only when there is
// none either.
std::vector<tbl::Cell> GridWindow::selectedCells() const {
  std::vector<tbl::Cell> cells;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      const std::size_t record = model_->recordAt(row);
      for (int column = range.left(); column <= range.right(); ++column)
        cells.push_back({record, static_cast<std::size_t>(column)});
    }
  }
  if (cells.empty() && view_->currentIndex().isValid()) {
    const QModelIndex current = view_->currentIndex();
    cells.push_back({model_->recordAt(current.row()), static_cast<std::size_t>(current.column())});
  }
  return cells;
}

QString GridWindow::selectionText(bool wholeRows) const {
  // Sets put rows and columns in ascending order and drop those that several ranges share. With
  // row 2, column 1 and row 5, column 3 selected they hold {2, 5} and {1, 3}, so four cells are
  // copied under two captions.
  std::set<int> rows;
  std::set<int> columns;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) rows.insert(row);
    for (int column = range.left(); column <= range.right(); ++column) columns.insert(column);
  }
  if (rows.empty() && view_->currentIndex().isValid()) {
    rows.insert(view_->currentIndex().row());
    columns.insert(view_->currentIndex().column());
  }
  if (wholeRows) {
    columns.clear();
    for (int column = 0; column < model_->columnCount(); ++column) columns.insert(column);
  }
  // Every cell of the rows and columns selected is copied with its value,
  // also one inside them that is not selected: a hole copied empty would
  // paste as an empty text and change that cell.
  tbl::TextBlock block;
  // This reference is good only until the next emplace_back on block, so the captions are filled
  // in before any row is added.
  std::vector<std::string>& captions = block.emplace_back();
  for (int column : columns) captions.emplace_back(model_->fieldRow(column).caption);
  for (int row : rows) {
    std::vector<std::string>& line = block.emplace_back();
    for (int column : columns) line.push_back(model_->cellText(row, column));
  }
  return toQString(tbl::joinTabText(block));
}

void GridWindow::copyCells() {
  QApplication::clipboard()->setText(selectionText(false));
}

void GridWindow::copyRows() {
  QApplication::clipboard()->setText(selectionText(true));
}

void GridWindow::paste() {
  pasteText(QApplication::clipboard()->text());
}

// Works in steps: find the anchor, settle which column each column of the block goes to, check the
// size, then build every cell and change them in one call. It returns true only if something was
// changed; an empty block, no current cell or a read-only session ends it without a message.
bool GridWindow::pasteText(const QString& text) {
  const QString failed = QStringLiteral("粘贴失败");
  tbl::TextBlock block = tbl::splitTabText(text.toStdString());
  const QModelIndex current = view_->currentIndex();
  if (block.empty() || !current.isValid() || !session_.writable()) return false;
  // The top left of the selection, or the current cell.
  int top = current.row();
  int left = current.column();
  int bottom = top;
  int right = left;
  const QItemSelection selection = view_->selectionModel()->selection();
  if (!selection.isEmpty()) {
    // The extremes make the first range replace both values. Ranges over rows 4 to 6, columns 2 to
    // 3 and over row 9, column 1 give top 4 and left 1, a corner that need not itself be selected.
    top = left = INT_MAX;
    bottom = right = -1;
    for (const QItemSelectionRange& range : selection) {
      top = std::min(top, range.top());
      left = std::min(left, range.left());
      bottom = std::max(bottom, range.bottom());
      right = std::max(right, range.right());
    }
  }
  // Captions copied above the cells are not pasted. Where they are this
  // table's, each column of the block goes under its caption's column,
  // wherever the selection is; otherwise the block lies from the
  // selection's top left.
  auto captionsFrom = [&](int first, std::size_t width) {
    // Checked first, so that fieldRow is never asked for a column past the last one.
    if (first + static_cast<int>(width) > model_->columnCount()) return false;
    for (std::size_t k = 0; k < width; ++k) {
      if (block[0][k] != model_->fieldRow(first + static_cast<int>(k)).caption) return false;
    }
    return true;
  };
  // The one column titled each caption, when every caption names one.
  auto captionColumns = [&]() -> std::vector<int> {
    // An empty result means the first line is not taken as captions: one of them is unknown, fits
    // two columns or is repeated in the block. In a table titled A, B, C the line "B, A" gives {1,
    // 0}.
    std::vector<int> columns;
    for (const std::string& caption : block[0]) {
      int found = -1;
      for (int column = 0; column < model_->columnCount(); ++column) {
        if (model_->fieldRow(column).caption != caption) continue;
        if (found >= 0) return {};  // two columns of that caption
        found = column;
      }
      if (found < 0 || std::find(columns.begin(), columns.end(), found) != columns.end()) return {};
      columns.push_back(found);
    }
    return columns;
  };
  std::vector<int> targets;  // the column of each of the block's columns
  // A lone line is always data, even if it reads like a caption. The match at the selection is
  // tried first because it also works where two columns share a caption, and it leaves targets
  // empty, so the block is still placed by position.
  if (block.size() > 1 && captionsFrom(left, block[0].size())) {
    block.erase(block.begin());
  } else if (block.size() > 1) {
    targets = captionColumns();
    if (!targets.empty()) block.erase(block.begin());
  }
  std::vector<tbl::CellText> cells;
  // A caption with one value beneath it fills the whole selection if the selection starts at that
  // caption's column. Elsewhere targets holds the named column, and the value goes into that
  // single column instead.
  const bool fill = block.size() == 1 && block[0].size() == 1 && targets.empty();
  if (fill) {
    // One value fills every selected cell.
    for (const tbl::Cell& cell : selectedCells()) cells.push_back({cell, block[0][0]});
  } else {
    std::size_t columns = 0;
    // Lines may differ in length. The longest one decides whether the block fits, and the cells a
    // shorter line does not reach are left as they are.
    for (const auto& line : block) columns = std::max(columns, line.size());
    const int rows = static_cast<int>(block.size());
    // Without this check targets[c] below would be read past its end.
    if (!targets.empty() && columns > targets.size()) {
      refuse(
          failed,
          QStringLiteral("粘贴的内容有 %1 列，标题行只有 %2 列").arg(columns).arg(targets.size()));
      return false;
    }
    const bool positional = targets.empty();
    // With 100 rows and top at 98, three lines reach 101 and the whole paste is refused. Columns
    // are checked only for a block placed by position, since named columns are known to exist.
    if (top + rows > model_->rowCount() ||
        (positional && left + static_cast<int>(columns) > model_->columnCount())) {
      refuse(failed,
             QStringLiteral("粘贴的内容有 %1 行 %2 列，从所选处起超出了表格（余 %3 行 %4 列）")
                 .arg(rows)
                 .arg(columns)
                 .arg(model_->rowCount() - top)
                 .arg(model_->columnCount() - left));
      return false;
    }
    // From here both ways of placing look the same: left 2 and three columns give targets {2, 3,
    // 4}.
    for (std::size_t c = 0; positional && c < columns; ++c)
      targets.push_back(left + static_cast<int>(c));
    for (int r = 0; r < rows; ++r) {
      // The lines go to rows in the order shown, and recordAt finds the record behind each.
      const std::size_t record = model_->recordAt(top + r);
      const auto& line = block[static_cast<std::size_t>(r)];
      for (std::size_t c = 0; c < line.size(); ++c)
        cells.push_back({{record, static_cast<std::size_t>(targets[c])}, line[c]});
    }
    bottom = top + rows - 1;
    // Named columns can come in any order, so the rectangle to select runs from the lowest to the
    // highest target.
    left = *std::min_element(targets.begin(), targets.end());
    right = *std::max_element(targets.begin(), targets.end());
  }
  std::optional<BusyCursor> busy(std::in_place);
  // The cells are moved into the call, so the function may run only once and cells must not be
  // read afterwards.
  const tbl::CellsResult result = model_->change(
      [&](tbl::TableSession& session) { return tbl::setCells(session, std::move(cells)); });
  // The busy cursor ends before report, which may open a message box and wait for the user.
  busy.reset();
  const bool done = report(result, failed);
  if (done && !fill) {
    // What was pasted stays selected.
    view_->selectionModel()->select(
        QItemSelection(model_->index(top, left), model_->index(bottom, right)),
        QItemSelectionModel::ClearAndSelect);
  }
  return done;
}

// The cells gathered here only supply the count and the check for an empty selection;
// setSelectedTo gathers them again after the dialog.
void GridWindow::setCells() {
  const std::vector<tbl::Cell> cells = selectedCells();
  if (cells.empty() || !session_.writable()) return;
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("所选格子设为"));
  dialog.setLabelText(QStringLiteral("把所选的 %1 格设为：").arg(cells.size()));
  // A text refused the last time comes back to be mended, else the
  // current cell's.
  dialog.setTextValue(refusedText_ ? *refusedText_
                                   : toQString(model_->cellText(view_->currentIndex().row(),
                                                                view_->currentIndex().column())));
  if (runModal(dialog) != QDialog::Accepted) return;
  const QString text = dialog.textValue();
  // Cleared before the attempt, so a text is offered again only if this very attempt returns
  // false.
  refusedText_.reset();
  if (!setSelectedTo(text)) refusedText_ = text;
}

bool GridWindow::setSelectedTo(const QString& text) {
  if (!session_.writable()) return false;
  std::vector<tbl::CellText> cells;
  const std::string typed = text.toStdString();
  for (const tbl::Cell& cell : selectedCells()) cells.push_back({cell, typed});
  if (cells.empty()) return false;
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::CellsResult result = model_->change(
      [&](tbl::TableSession& session) { return tbl::setCells(session, std::move(cells)); });
  busy.reset();
  return report(result, QStringLiteral("修改失败"));
}

void GridWindow::operateOnCells() {
  const std::vector<tbl::Cell> cells = selectedCells();
  if (cells.empty() || !session_.writable()) return;
  QInputDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("所选整数格子运算"));
  dialog.setLabelText(
      QStringLiteral("对所选的 %1 格：+N 加、-N 减、×F 乘（也可写 *F）、+P% 或 -P% 按百分比增减")
          .arg(cells.size()));
  dialog.setTextValue(lastOperation_);
  if (runModal(dialog) != QDialog::Accepted) return;
  // Stored before it is tried, so a mistyped operation is offered again for correction; cancelling
  // keeps the earlier one.
  lastOperation_ = dialog.textValue();
  applyToSelected(lastOperation_);
}

// The operation is parsed before any cell is gathered. Blank text returns false silently, while
// text that cannot be parsed is answered with a message box.
bool GridWindow::applyToSelected(const QString& operation) {
  const QString failed = QStringLiteral("修改失败");
  if (operation.trimmed().isEmpty() || !session_.writable()) return false;
  const std::optional<tbl::CellOperation> op = tbl::parseCellOperation(operation.toStdString());
  if (!op) {
    refuse(failed, QStringLiteral("“%1”不是 +N、-N、×F、+P% 或 -P%").arg(operation));
    return false;
  }
  std::vector<tbl::Cell> cells = selectedCells();
  if (cells.empty()) return false;
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::CellsResult result = model_->change([&](tbl::TableSession& session) {
    return tbl::applyToCells(session, std::move(cells), *op);
  });
  busy.reset();
  return report(result, failed);
}

// Reopens the editor on the cell last edited and puts the typed text back. It gives up quietly if
// that cell has no valid index or no box opens.
void GridWindow::retypeRefused(const std::optional<tbl::TextRefusal>& refusal) {
  const QModelIndex index = model_->lastEdited();
  if (!index.isValid()) return;
  // Column 0 is covered by the frozen view, so its editor has to be opened there to be seen.
  QTableView* view = index.column() == 0 ? view_->keyColumn() : view_;
  view->setCurrentIndex(index);
  view->edit(index);
  // indexWidget finds the editor only after edit has opened it, so these calls must keep their
  // order.
  FieldBox* box = GridDelegate::boxOf(view->indexWidget(index));
  if (!box) return;
  box->retype(model_->lastTyped().toStdString());
  // The mark is set only when the refusal concerns this box's field, since a change can be refused
  // on account of another one.
  if (refusal && refusal->box == box->row().box) box->markRefused(*refusal);
}

void GridWindow::refuse(const QString& failed, const QString& why) {
  auto box = makeInformationBox(this, failed);
  box->setInformativeText(why);
  showBox(*box);
}

// A refusal or a failed file step in a message box; what was done, and the
// defaults stored, in the note beneath the grid.
bool GridWindow::report(const tbl::CellsResult& result, const QString& failed) {
  switch (result.result.outcome) {
    case tbl::Outcome::Nothing:
      note_->setText(QStringLiteral("没有格子改变"));
      return false;
    case tbl::Outcome::Failed:
      // Clears the note so that an earlier success does not stand beneath a failure.
      note_->clear();
      refuse(failed, cellsFailureText(session_, result));
      return false;
    case tbl::Outcome::Done:
      break;
  }
  QStringList lines{QStringLiteral("已修改 %1 条记录").arg(result.records)};
  lines << storedDefaultLines(session_, result);
  note_->setText(lines.join(u'\n'));
  // Sent only after a change that was carried out; the other outcomes have returned above.
  emit recordsChanged();
  return true;
}

}  // namespace tblgui
