// The grid window: a second view of the editor window's session, every
// record a row. Cells are edited in place, many at once (set to one text,
// or +N, -N, ×F, +P% on integers), pasted from a spreadsheet and copied to
// one; each such action is one change of the file, all or nothing. It
// follows the form's selection and the form follows its.
#pragma once

#include <QWidget>
#include <optional>

#include "cell_changes.h"
#include "table_session.h"

class QAbstractItemModel;
class QAction;
class QLabel;

namespace tblgui {

class GridModel;
class GridView;
class RuleNotes;

class GridWindow : public QWidget {
  Q_OBJECT

 public:
  // list is the model of the session's list, which the grid follows.
  GridWindow(tbl::TableSession& session, QAbstractItemModel& list, const RuleNotes* rules,
             QWidget* parent);
  ~GridWindow() override;

  GridModel* model() const { return model_; }
  GridView* view() const { return view_; }
  QLabel* countLabel() const { return count_; }
  QLabel* noteLabel() const { return note_; }

  // Makes the record's row current, as the form selected it.
  void showRecord(std::optional<std::size_t> record);

  // The selected cells as tab-separated text with the captions above: the
  // rows and columns that hold a selected cell, or every column of the rows
  // selected.
  QString selectionText(bool wholeRows) const;
  // The actions, as the menu and the keys run them; each reports itself.
  void copyCells();
  void copyRows();
  void paste();
  void setCells();
  void operateOnCells();
  // The same with the text given rather than asked for.
  bool pasteText(const QString& text);
  bool setSelectedTo(const QString& text);
  bool applyToSelected(const QString& operation);

 signals:
  // The user made another record's row current.
  void recordChosen(std::size_t record);
  // A change of the grid was written.
  void recordsChanged();

 private:
  QAction* addAction(const QString& text, const QKeySequence& keys, void (GridWindow::*run)());
  std::vector<tbl::Cell> selectedCells() const;
  bool report(const tbl::CellsResult& result, const QString& failed);
  void refuse(const QString& failed, const QString& why);
  void retypeRefused(const std::optional<tbl::TextRefusal>& refusal);
  void showCount();

  tbl::TableSession& session_;
  GridModel* model_;
  GridView* view_;
  QLabel* count_;
  QLabel* note_;
  bool following_ = false;              // the grid's current row set to follow the form
  std::optional<QString> refusedText_;  // the text "设为" last refused
  QString lastOperation_;               // the step last asked for, offered again
};

}  // namespace tblgui
