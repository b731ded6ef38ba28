// Paints one cell of the record list: the style's selection panel, then the
// key or list text on one line, cut with an ellipsis when the column is too
// narrow. Only the display text is asked for, and text is laid out only
// when it may not fit, so a screenful of rows paints quickly.
#pragma once

#include <QStyledItemDelegate>

namespace tblgui {

class RecordListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // A text cut off in its column shows whole in a tooltip.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
};

}  // namespace tblgui
