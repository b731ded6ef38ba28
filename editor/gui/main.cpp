// tbltool: the launcher of the table editor. Esc or Alt+F4 on the launcher
// ends the program. `tbltool FILE` opens FILE's editor window at once, as
// its table's button would, and ends when that window is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>

#include "UnitMain.h"
#include "dialogs.h"
#include "file_table.h"
#include "merge_window.h"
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
  parser.addOption({QStringLiteral("merge"),
                    QStringLiteral("As git mergetool: show the conflicts of MERGED (the last of "
                                   "BASE LOCAL REMOTE MERGED) in the three-way merge window; "
                                   "exits 0 once they are resolved and saved, else 1.")});
}

// git mergetool's call: tbltool --merge BASE LOCAL REMOTE MERGED. The
// conflicts come from the merge's record (or git's stages), so only MERGED
// counts; its folder's layouts read it.
int runMergeTool(const QStringList& files) {
  if (files.size() != 4) {
    std::fputs("tbltool: --merge takes BASE LOCAL REMOTE MERGED\n", stderr);
    return 2;
  }
  const QString& merged = files.last();
  const tbl::TableLayout* layout = tblgui::layoutForFile(nullptr, merged);
  if (!layout) {
    std::fprintf(stderr, "tbltool: %s: no table's file\n", qPrintable(merged));
    return 1;
  }
  tblgui::MergeWindow window(*layout, merged);
  if (!window.hasConflicts() && !window.needsWrite()) {
    const QString why =
        window.problem().isEmpty() ? QStringLiteral("no conflicts") : window.problem();
    std::fprintf(stderr, "tbltool: %s\n", qPrintable(why));
    return 1;
  }
  tblgui::runModal(window);
  return window.saved() ? 0 : 1;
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

  const QStringList files = parser.positionalArguments();
  if (parser.isSet(QStringLiteral("merge"))) return runMergeTool(files);

  tblgui::TMainForm launcher(tblgui::findExamplesDir());
  if (!files.isEmpty() && launcher.openFile(files.first())) return 0;
  launcher.show();
  return QApplication::exec();
}
