// Draws and edits the grid's cells. A cell is edited in the box its field
// has in the form (FieldBox): the same byte count and integer hints in its
// tooltip, the same colours; a cell whose value breaks a rule gets the
// form's red frame.
#pragma once

#include <QStyledItemDelegate>

namespace tblgui {

class FieldBox;
class GridModel;

class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  GridDelegate(const GridModel& model, QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The box an editor of this delegate edits in; null for another widget.
  static FieldBox* boxOf(QWidget* editor);

 private:
  const GridModel& model_;
};

}  // namespace tblgui
