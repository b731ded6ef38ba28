// The launcher: one button per table and the about button. A table button
// asks for the table's file and shows the table's editor window modally
// while the launcher is hidden. Esc (or Alt+F4) on the launcher ends the
// program, since the window has no caption buttons. A file given to the
// program opens in its table's window the same way (openFile).
#pragma once

#include <QWidget>
#include <vector>

#include "navigator.h"

class QFileDialog;
class QLabel;
class QPushButton;

namespace tbl {
struct TableLayout;
}

namespace tblgui {

struct LauncherNote;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // examplesDir: where the file dialog starts until a table was opened.
  explicit TMainForm(const QString& examplesDir, QWidget* parent = nullptr);

  QFileDialog* OpenDialog1() const { return openDialog_; }

  // Shows the editor window of the table path's file name names, as that
  // table's button does once path is chosen, and returns when the window is
  // closed; the launcher stays hidden. When the name names no table it
  // returns false at once, and the launcher, once shown, carries a one-line
  // note naming the tables whose records fit the file's length.
  bool openFile(const QString& path);
  // The note beneath the buttons; null until there is one.
  QLabel* note() const { return note_; }

  // The launcher's caption and the hint on how to end the program.
  static QString caption();

 protected:
  void TableButtonClick(const tbl::TableLayout& layout);
  void Button27Click();
  void showTableWindow(const tbl::TableLayout& layout, const QString& path);
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // One button per table of the catalogue, then the about button; made
  // again when a folder brought tables of its own.
  void buildButtons();
  void showNote(const LauncherNote& text);

  std::vector<QPushButton*> buttons_;
  QFileDialog* openDialog_ = nullptr;
  QLabel* note_ = nullptr;
  // The folder of the table opened last in this run, where the dialog
  // starts; empty until one was opened.
  QString lastFolder_;
  // The references followed from window to window since a table was opened.
  Navigator navigator_;
};

// Where the sample tables are: the installed samples (share/tbltool/examples
// beside the program's bin/), else the nearest examples/ above the program's
// folder (the build puts them in examples/ of the build folder), else the
// working folder.
QString findExamplesDir();

}  // namespace tblgui
