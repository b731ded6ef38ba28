// The find box of an editor window: Ctrl+F shows it over the row beneath
// the list, so the window's designed layout stays as it is. Typing selects
// the first record from the current one whose list text contains the typed
// text; Enter or F3 goes on to the next, going round past the end. Esc
// hides it. A found record is selected as a click would select it; when
// the text typed matches nothing, the selection goes back where the search
// began.
#pragma once

#include <QFrame>
#include <optional>

class QLabel;
class QLineEdit;

namespace tbl {
class TableSession;
}

namespace tblgui {

class RecordListView;

class FindBar : public QFrame {
  Q_OBJECT

 public:
  FindBar(RecordListView& list, const tbl::TableSession& session, QWidget* parent);

  // Shows the box with its text selected and gives it the focus.
  void open();
  // The next match after the current record (F3); opens the box first when
  // there is nothing to find yet.
  void findNext();

  QLineEdit* edit() const { return edit_; }
  // The word beside the box: empty, 从头找起 after going round, 未找到.
  QString status() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Searches from the current record, itself included or not.
  void search(bool includeCurrent);
  int selectedRow() const;  // -1: none
  void selectRow(int row);

  // Where the current search began (the selected row, -1 for none), to go
  // back to when it finds nothing; and the row it last selected itself.
  std::optional<int> origin_;
  int selectedByFind_ = -1;

  RecordListView& list_;
  const tbl::TableSession& session_;
  QLineEdit* edit_;
  QLabel* status_;
};

}  // namespace tblgui
