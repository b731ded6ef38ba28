// tbltool: the launcher of the table editor. Esc or Alt+F4 on the launcher
// ends the program.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "UnitMain.h"
#include "dialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tbltool"));
  QApplication::setApplicationDisplayName(tblgui::applicationTitle());

  // Qt's own buttons and dialogs in Chinese, like the rest of the program.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                   QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  tblgui::TMainForm launcher(tblgui::findExamplesDir());
  launcher.show();
  return QApplication::exec();
}
