// tbltool: the launcher of the table editor. Esc or Alt+F4 on the launcher
// ends the program. `tbltool FILE` opens FILE's editor window at once, as
// its table's button would, and ends when that window is closed.
#include <QApplication>
#include <QCommandLineParser>

#include "UnitMain.h"
#include "dialogs.h"
#include "quit_on_signal.h"
#include "tbl_version.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // No display name: Qt would append it to every window's caption.
  QApplication::setApplicationName(QStringLiteral("tbltool"));
  QApplication::setApplicationVersion(QStringLiteral(TBL_VERSION));
  tblgui::installQtTranslation();

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Editor of the server's .tbl data tables."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("A table file to open in its editor window; its name names the table."),
      QStringLiteral("[FILE]"));
  parser.process(app);
  tblgui::quitOnTerminationSignals();

  tblgui::TMainForm launcher(tblgui::findExamplesDir());
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty() && launcher.openFile(files.first())) return 0;
  launcher.show();
  return QApplication::exec();
}
