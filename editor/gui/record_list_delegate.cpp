/*
 * Draws a list cell by hand and shows a tooltip for text that does not fit. Both methods measure
 * the text against the same inner rectangle, so what is cut when painted is what the tooltip
 * spells out. Painting goes from back to front: the panel, the text, the mark and change bars in
 * the first column, then the focus frame. The bars come from two extra roles of RecordListModel.
 */
#include "record_list_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "record_list_model.h"

namespace tblgui {
namespace {

// Where a cell's text stands: inside the margins the style leaves.
QRect textRectOf(const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  // The same margin is taken off both sides: with a style margin of 2, a cell 100 pixels wide
  // leaves 94 for text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
  return option.rect.adjusted(margin, 0, -margin, 0);
}

}  // namespace

bool RecordListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip && index.isValid()) {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (option.fontMetrics.horizontalAdvance(text) > textRectOf(option).width()) {
      QToolTip::showText(event->globalPos(), text, view, option.rect);
      return true;
    }
  }
  // Text that fits, an invalid index and other kinds of help event go to the base class.
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void RecordListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);

  const QRect textRect = textRectOf(option);
  QString text = index.data(Qt::DisplayRole).toString();
  const QFontMetrics& metrics = option.fontMetrics;
  if (metrics.horizontalAdvance(text) > textRect.width())
    text = metrics.elidedText(text, Qt::ElideRight, textRect.width());

  // Disabled wins over active, so a disabled cell looks disabled even in the active window.
  const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
  const QPalette::ColorRole role =
      option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(option.font);
  painter->setPen(option.palette.color(group, role));
  // Keeps tall or overhanging glyphs out of the neighbouring cells; the restore below lifts the
  // clip again.
  painter->setClipRect(option.rect);
  // drawText with a point wants the baseline, not the top. In a cell 20 high at top 0, with a font
  // height of 16 and an ascent of 13, it is 2 + 13 = 15.
  const int baseline =
      textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
  painter->drawText(QPoint(textRect.left(), baseline), text);
  painter->restore();

  // A record that breaks a rule: a bar at the left of its key, red for an
  // error, dashed orange for warnings only.
  if (index.column() == 0) {
    // A model without this role gives an invalid variant, which toInt turns into 0, so no bar is
    // drawn.
    const int mark = index.data(RecordListModel::MarkRole).toInt();
    if (mark > 0) {
      painter->save();
      // The bar is one pixel short at top and bottom, so the bars of adjacent rows stay apart.
      const QRect bar(option.rect.left(), option.rect.top() + 1, 3, option.rect.height() - 2);
      if (mark >= 2)
        painter->fillRect(bar, QColor(0xD0, 0x00, 0x00));
      else
        painter->fillRect(bar, QBrush(QColor(0xE0, 0x78, 0x00), Qt::Dense3Pattern));
      painter->restore();
    }
  }

  // A record that differs from the last commit: a bar at the right of its
  // key, green when added, blue when changed.
  if (index.column() == 0) {
    const int change = index.data(RecordListModel::ChangeRole).toInt();
    if (change != 0) {
      // QRect::right() is the last pixel inside the cell, so starting 2 before it makes the
      // 3-pixel bar end flush: in a cell covering 0 to 59 it covers 57 to 59.
      const QRect bar(option.rect.right() - 2, option.rect.top() + 1, 3, option.rect.height() - 2);
      painter->fillRect(bar, change == 1 ? QColor(0x20, 0xA0, 0x40) : QColor(0x20, 0x60, 0xD0));
    }
  }

  if (option.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Only the base part is assigned, since the two option types share no more than that; it
    // carries over the state and palette.
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect;
    // Some styles draw the focus frame only after keyboard use; this flag makes them draw it after
    // a click as well.
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}

}  // namespace tblgui
