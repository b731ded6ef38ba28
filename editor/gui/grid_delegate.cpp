#include "grid_delegate.h"

#include <QPainter>
#include <algorithm>

#include "field_box.h"
#include "grid_model.h"
#include "rule_notes.h"

namespace tblgui {
FieldBox* GridDelegate::boxOf(QWidget* editor) {
  return editor ? editor->findChild<FieldBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

GridDelegate::GridDelegate(const GridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const {
  auto* box = new FieldBox(model_.fieldRow(index.column()), parent);
  QWidget* editor = box->widget();
  // The box goes with its widget, which the view deletes when editing ends.
  box->setParent(editor);
  editor->setAutoFillBackground(true);
  return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (FieldBox* box = boxOf(editor)) {
    box->setText(model_.cellText(index.row(), index.column()));
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const {
  FieldBox* box = boxOf(editor);
  if (!box) return;
  // A box left as it was filled changes nothing.
  if (!box->isEdited()) return;
  model->setData(index, QString::fromStdString(box->text()), Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QRect place = option.rect;
  // A memo needs a few lines' room; it opens downward over the rows below.
  if (model_.fieldRow(index.column()).multiLine) place.setHeight(place.height() * 5);
  editor->setGeometry(place);
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const QString broken = index.data(GridModel::BrokenRole).toString();
  if (broken.isEmpty()) return;
  painter->save();
  // Warnings only: dashed orange, as the form frames them.
  const QStringList parts = broken.split(u'\n');
  const bool warning = std::all_of(parts.begin(), parts.end(), isWarning);
  painter->setPen(warning ? QPen(QColor(0xE0, 0x78, 0x00), 1, Qt::DashLine) : QPen(Qt::red, 1));
  painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
  painter->restore();
}

}  // namespace tblgui
