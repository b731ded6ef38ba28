#include "find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "record_list_view.h"
#include "table_session.h"

namespace tblgui {

FindBar::FindBar(RecordListView& list, const tbl::TableSession& session, QWidget* parent)
    : QFrame(parent),
      list_(list),
      session_(session),
      edit_(new QLineEdit(this)),
      status_(new QLabel(this)) {
  setObjectName("FindBar");
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  edit_->setObjectName("FindEdit");
  edit_->setPlaceholderText(QStringLiteral("查找名称"));
  edit_->setToolTip(QStringLiteral("查找列表中含有此文字的记录：Enter 或 F3 找下一个，Esc 关闭"));
  edit_->setClearButtonEnabled(false);
  status_->setObjectName("FindStatus");
  status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(QStringLiteral("从头找起")));
  row->addWidget(edit_, 1);
  row->addWidget(status_);
  // textEdited fires for the user's typing only, not for setText(). The current row is included,
  // so a longer text can stay on the record it already matches.
  connect(edit_, &QLineEdit::textEdited, this, [this] { search(true); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { search(false); });
  hide();
}

QString FindBar::status() const {
  return status_->text();
}

void FindBar::open() {
  origin_.reset();
  show();
  raise();
  edit_->setFocus(Qt::ShortcutFocusReason);
  edit_->selectAll();
}

void FindBar::findNext() {
  if (isHidden() || edit_->text().isEmpty()) {
    open();
    // The box may have been hidden with its old text still in it; then the search goes on at once.
    if (edit_->text().isEmpty()) return;
  }
  search(false);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    list_.setFocus(Qt::OtherFocusReason);
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

int FindBar::selectedRow() const {
  const QModelIndex current = list_.currentIndex();
  const bool selected = current.isValid() && list_.selectionModel()->isRowSelected(current.row());
  return selected ? current.row() : -1;
}

void FindBar::selectRow(int row) {
  QItemSelectionModel* selection = list_.selectionModel();
  if (row < 0) {
    selection->clear();
  } else {
    // Selected as a click selects: the window shows the record.
    const QModelIndex index = list_.model()->index(row, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_.scrollTo(index);
  }
  selectedByFind_ = row;
}

void FindBar::search(bool includeCurrent) {
  const QString text = edit_->text();
  QPalette colours = edit_->palette();
  colours.setColor(QPalette::Base, palette().color(QPalette::Base));
  edit_->setPalette(colours);
  status_->clear();
  if (text.isEmpty() || !list_.model()) return;

  const int current = selectedRow();
  // A search begins where the user left the selection: at the first letter
  // typed after opening the box, going on, or choosing a record in the list.
  if (!includeCurrent || !origin_ || current != selectedByFind_) origin_ = current;
  const std::size_t from =
      current < 0 ? 0 : static_cast<std::size_t>(current) + (includeCurrent ? 0 : 1);
  const auto found = session_.list().find(text.toStdString(), from);
  if (!found) {
    status_->setText(QStringLiteral("未找到"));
    colours.setColor(QPalette::Base, QColor(0xFF, 0xE0, 0xE0));
    edit_->setPalette(colours);
    // Nothing holds what was typed: the partial matches on the way were
    // no choice of the user's.
    if (current != *origin_) selectRow(*origin_);
    return;
  }
  if (*found < from) status_->setText(QStringLiteral("从头找起"));
  selectRow(static_cast<int>(*found));
  // Going on keeps the record found: the next search begins there.
  if (!includeCurrent) origin_ = static_cast<int>(*found);
}

}  // namespace tblgui
