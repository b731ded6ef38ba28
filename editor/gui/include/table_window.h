// The record editor window, built from a table's layout: the record list,
// the labelled edit boxes, the help memo and the four buttons. It runs one
// table session on the chosen file for as long as it is open.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "committed_changes.h"
#include "layout.h"
#include "navigator.h"
#include "table_session.h"

class QFileSystemWatcher;
class QItemSelection;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;

namespace tblgui {

class FieldBox;
class FindBar;
class GridWindow;
class RecordListModel;
class RecordListView;
class RuleNotes;

class TableWindow : public QDialog {
  Q_OBJECT

 public:
  TableWindow(const tbl::TableLayout& layout, const QString& path, QWidget* parent = nullptr);
  ~TableWindow() override;

  const tbl::TableLayout& layout() const { return layout_; }
  const QString& path() const { return path_; }
  FindBar* findBar() const { return find_; }
  // The grid over the same session (Ctrl+G, or the list's menu); null
  // until opened.
  GridWindow* grid() const;
  void openGrid();
  // The three-way merge window over the conflicts recorded for the table.
  void openMerge();

  // Opens the table at the window's path again: after another program put
  // another file there.
  void reopen();
  // The launcher's navigator, which opens the window a followed reference
  // leads to; without one the window keeps its own (references within its
  // table only).
  void setNavigator(Navigator* navigator) { navigator_ = navigator; }
  // F12 (or Ctrl+click) on a ref box: the record it points at, in this
  // window or, through the navigator, in its table's window (the file of
  // that table in the same folder). Alt+Left comes back.
  void follow(FieldBox* box);
  void goBack();
  // Selects and shows the record place names; false when there is none.
  bool goTo(const Place& place);
  // 被其他表引用 N 处, clicked: the records that refer to the one shown,
  // each a jump to it.
  void showReferrers();
  // F8: the next record that breaks a rule, going round past the end.
  void nextMarked();

  // Ctrl+Z: brings back texts typed into the boxes that a selection then
  // replaced, else takes back the last change of the file (Save, Add,
  // Delete, a grid change); Ctrl+Y or Ctrl+Shift+Z does it again.
  void undo();
  void redo();

  // Whether the path leads to another file than the one the window holds.
  bool replaced() const { return replaced_; }

  // Ends the modal showing through FormClose, whatever closed the window.
  void done(int result) override;

  // The help text, the same in every window.
  static QString helpText();

 protected:
  void FormCreate();
  void FormClose();
  void ListView1SelectItem(const QItemSelection& selected, const QItemSelection& deselected);
  void spSkinXFormButton1Click();  // Add
  void spSkinXFormButton2Click();  // Delete
  void spSkinXFormButton3Click();  // Save
  void spSkinXFormButton4Click();  // Close

  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool openSession();
  void remarkLater(int first, int last);
  Place here() const;
  std::optional<std::size_t> findRecord(const tbl::FieldRow& row, std::int64_t value);
  void keepTyped();
  void replay(bool back);
  QString editWords(const tbl::Edit& edit, bool back) const;
  void watchFile();
  void checkReplaced();
  void askToReopen();
  void offerReopen(QMessageBox& box);
  void buildControls();
  void gridChose(std::size_t record);
  void gridChanged();
  QPushButton* addButton(QWidget* panel, const QString& name, const QString& caption, int x, int y);
  void setWritable(bool writable);
  std::vector<std::string> texts() const;
  void showRecord();
  void markRules();
  void syncSelection();
  void fileWasCut();
  void showNotes();
  // What differs from the last commit: the records marked in the list, the
  // shown record's boxes naming the committed values.
  void markChanges();
  void showCommitted();
  QStringList storedDefaults(const std::vector<std::string>& typed) const;
  void report(const tbl::OpResult& result, std::string_view done, std::string_view failed,
              const QStringList& defaults = {});

  const tbl::TableLayout& layout_;
  const QString path_;
  tbl::TableSession session_;
  RecordListView* list_ = nullptr;
  RecordListModel* model_ = nullptr;
  FindBar* find_ = nullptr;
  QPlainTextEdit* help_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* save_ = nullptr;
  bool helpShown_ = false;
  std::vector<FieldBox*> boxes_;
  // What the note beneath the list says: that a change was rolled back at
  // open, and how the file's length does not fit the table.
  QString recoveryNote_;
  QString shapeNote_;
  QString shapeTip_;
  bool followingSession_ = false;  // selection changes made by the window itself
  bool closed_ = false;
  QFileSystemWatcher* watcher_ = nullptr;
  // Texts typed into boxes that a selection replaced: the record they were
  // typed on (while it is still there) and each edited box's text.
  struct TypedTexts {
    std::optional<std::size_t> index;
    std::int32_t key = 0;
    std::vector<std::pair<std::size_t, std::string>> boxes;
  };
  std::optional<TypedTexts> typed_;
  static constexpr std::size_t kMostRemarked = 256;
  std::vector<std::size_t> toRemark_;  // records changed, held to the rules once idle
  bool remarkScheduled_ = false;
  Navigator ownNavigator_;
  Navigator* navigator_ = &ownNavigator_;
  std::size_t conflicts_ = 0;
  bool unmerged_ = false;  // git holds it unmerged, with no record of conflicts
  // The table as the last commit holds it (in a git work tree), and how
  // the records now differ from it.
  std::optional<std::string> committed_;
  std::optional<tbl::team::CommittedChanges>
      changes_;                 // recorded by a merge in progress, when it was opened
  bool replaced_ = false;       // another file took the path since it was opened
  bool askedToReopen_ = false;  // once per replacement
  RuleNotes* rules_ = nullptr;
  QPointer<GridWindow> grid_;
  // The stored record the boxes show, which the rules' marks are about.
  std::optional<std::size_t> shownIndex_;
};

}  // namespace tblgui
