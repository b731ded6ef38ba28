// tbltool: the launcher of the table editor. Esc or Alt+F4 on the launcher
// ends the program. `tbltool FILE` opens FILE's editor window at once, as
// its table's button would, and ends when that window is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <cstring>

#include "UnitMain.h"
#include "dialogs.h"
#include "quit_on_signal.h"
#include "tbl_version.h"

namespace {

void describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Editor of the server's .tbl data tables."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("A table file to open in its editor window; its name names the table."),
      QStringLiteral("[FILE]"));
}

// Whether the arguments ask for the version or the help, which are printed
// and need no display: a QApplication without one would abort first.
bool asksForText(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) return false;
    for (const char* option : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
      if (std::strcmp(arg, option) == 0) return true;
  }
  return false;
}

void nameProgram() {
  // No display name: Qt would append it to every window's caption.
  QCoreApplication::setApplicationName(QStringLiteral("tbltool"));
  QCoreApplication::setApplicationVersion(QStringLiteral(TBL_VERSION));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (asksForText(argc, argv)) {
    QCoreApplication text(argc, argv);
    nameProgram();
    QCommandLineParser parser;
    describe(parser);
    parser.process(text);  // prints and exits
    return 0;
  }

  QApplication app(argc, argv);
  nameProgram();
  tblgui::installQtTranslation();

  QCommandLineParser parser;
  describe(parser);
  parser.process(app);
  tblgui::quitOnTerminationSignals();

  tblgui::TMainForm launcher(tblgui::findExamplesDir());
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty() && launcher.openFile(files.first())) return 0;
  launcher.show();
  return QApplication::exec();
}
