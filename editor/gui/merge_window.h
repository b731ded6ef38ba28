// The three-way merge window: every conflict a merge left in a table, by
// record and box, with the base, ours and theirs side by side as the editor
// shows them; a choice per box, per record or for all, or a typed value;
// saving writes the result all or nothing, records what is left and, when
// nothing is, stages the file. git mergetool opens it (tbltool --merge), and
// a table opened with conflicts recorded offers it.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "conflict_record.h"
#include "layout.h"

class QLabel;
class QStandardItemModel;
class QTableView;

namespace tblgui {

class MergeWindow : public QDialog {
  Q_OBJECT

 public:
  MergeWindow(const tbl::TableLayout& layout, const QString& path, QWidget* parent = nullptr);

  // Whether there are conflicts to show; when not, why (a note for the user).
  bool hasConflicts() const { return !record_.conflicts.empty(); }
  // Whether saving writes something even with no conflict to choose for: a
  // table git merged as a binary file, whose merge by record is not yet in it.
  bool needsWrite() const { return problem_.isEmpty() && start_ != file_; }
  const QString& problem() const { return problem_; }
  // True once the choices were written.
  bool saved() const { return saved_; }

  QTableView* view() const { return view_; }
  // Takes a side for the selected rows (as the buttons do).
  void chooseSelected(tbl::team::Choice choice);
  void chooseRecordOfSelected(tbl::team::Choice choice);
  void chooseAll(tbl::team::Choice choice);
  // Types a value for the selected row: false with the reason shown when it
  // does not fit its box.
  bool typeValueForSelected(const QString& text);
  // Writes the choices; false with a message when one is missing or the
  // write failed.
  bool save();

 private:
  struct Chosen {
    std::optional<tbl::team::Choice> choice;
    tbl::team::Bytes value;  // for Value
    QString text;            // the typed text, for the list
  };
  void load();
  void fill();
  void showChoice(int row);
  std::vector<int> selectedRows() const;
  QString sideText(const tbl::team::RecordedConflict& c, std::size_t side) const;

  const tbl::TableLayout& layout_;
  QString path_;
  std::string repoPath_;
  tbl::team::ConflictRecord record_;
  tbl::team::Bytes file_;   // what the merged file holds now
  tbl::team::Bytes start_;  // the bytes the choices are made in (the merge's result)
  std::vector<Chosen> chosen_;
  QString problem_;
  bool saved_ = false;
  QLabel* sides_ = nullptr;
  QTableView* view_ = nullptr;
  QStandardItemModel* model_ = nullptr;
};

// How many conflicts are recorded for the table at path (0 outside a git
// work tree or when none).
std::size_t recordedConflicts(const QString& path);
// The conflicts recorded for the table at path and, when there are none,
// whether git holds it as not yet merged (a merge made without the table
// driver leaves it so); nothing outside a git work tree.
struct GitMergeState {
  std::size_t conflicts = 0;
  bool unmerged = false;
};
GitMergeState mergeStateInGit(const QString& path);

}  // namespace tblgui
