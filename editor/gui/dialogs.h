// Every modal window of the editor is shown through runModal(), so a test
// can answer a file dialog or read a message box without blocking.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QWidget;

namespace tblgui {

// The application's title: the about box's caption and the launcher's.
QString applicationTitle();

// Qt's own buttons and dialogs in Chinese, like the rest of the program.
// Returns false when the translation is not installed.
bool installQtTranslation();

using ModalRunner = std::function<int(QDialog&)>;

// Shows the dialog modally and returns its result. Without a runner
// installed this is QDialog::exec().
int runModal(QDialog& dialog);
// Installs a runner (an empty one restores exec()); returns the previous one.
ModalRunner setModalRunner(ModalRunner runner);

// The box that reports an operation's outcome: information icon and title,
// the text as its whole text, one OK button that Enter and Esc also press.
std::unique_ptr<QMessageBox> makeInformationBox(QWidget* parent, const QString& text);
// The about box: no icon, the application's title, the same single OK.
std::unique_ptr<QMessageBox> makeAboutBox(QWidget* parent);

// Shows a box modally, centred on the screen, wide enough that the text
// beneath its message stands on one or two lines.
void showBox(QMessageBox& box);

// The wait cursor for as long as it lives: an operation on a large table
// may hold the window for a while.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Places a top-level window in the middle of its screen's available area.
void centreOnScreen(QWidget& window);

}  // namespace tblgui
