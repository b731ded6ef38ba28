// The launcher: one button per table and the about button. A table button
// asks for the table's file and shows the table's editor window modally
// while the launcher is hidden. Esc (or Alt+F4) on the launcher ends the
// program, since the window has no caption buttons.
#pragma once

#include <QWidget>
#include <vector>

class QFileDialog;
class QPushButton;

namespace tbl {
struct TableLayout;
}

namespace tblgui {

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  // examplesDir: where the file dialog starts.
  explicit TMainForm(const QString& examplesDir, QWidget* parent = nullptr);

  QFileDialog* OpenDialog1() const { return openDialog_; }

  // The launcher's caption and the hint on how to end the program.
  static QString caption();

 protected:
  void TableButtonClick(const tbl::TableLayout& layout);
  void Button27Click();
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFileDialog* openDialog_ = nullptr;
};

// Where the sample tables are: examples/ in the working folder, else the
// nearest examples/ above the program's folder, else the working folder.
QString findExamplesDir();

}  // namespace tblgui
