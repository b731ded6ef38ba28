// tbltool: the launcher of the table editor. Esc or Alt+F4 on the launcher
// ends the program.
#include <QApplication>

#include "UnitMain.h"
#include "dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // No display name: Qt would append it to every window's caption.
  QApplication::setApplicationName(QStringLiteral("tbltool"));
  tblgui::installQtTranslation();

  tblgui::TMainForm launcher(tblgui::findExamplesDir());
  launcher.show();
  return QApplication::exec();
}
