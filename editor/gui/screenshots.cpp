// Renders the launcher and two editor windows, opened on the sample tables,
// into PNG images. Usage: tbl_screenshots EXAMPLES_DIR OUTPUT_DIR
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>

#include "UnitMain.h"
#include "catalogue.h"
#include "dialogs.h"
#include "find_bar.h"
#include "qt_text.h"
#include "table_windows.h"

namespace {

bool save(QWidget& window, const QString& file) {
  window.show();
  // Lets the pending show, layout and paint events run, so the window has its final look when it
  // is grabbed.
  QApplication::processEvents();
  if (!window.grab().save(file)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  std::printf("%s\n", qPrintable(file));
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Built before the arguments are counted, because QApplication removes the options meant for Qt
  // itself, such as -platform, from argc and argv.
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXAMPLES_DIR OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const QDir examples(QString::fromLocal8Bit(argv[1]));
  const QDir output(QString::fromLocal8Bit(argv[2]));

  bool ok = true;
  tblgui::TMainForm launcher(examples.path());
  // A failed image only clears ok: the remaining ones are still rendered, and the exit code
  // becomes 1 at the end.
  ok &= save(launcher, output.filePath("launcher.png"));
  launcher.hide();

  for (const char* table : {"ObjectBase.tbl", "SkillLevelBase.tbl"}) {
    const tbl::TableLayout* layout = tbl::findTable(table);
    auto window = tblgui::createTableWindow(*layout, examples.filePath(table));
    const QString name = tblgui::toQString(layout->windowClass);
    ok &= save(*window, output.filePath(name + ".png"));
    if (layout->fileName == "ObjectBase.tbl") {
      // The find box (Ctrl+F) after typing part of a name.
      tblgui::FindBar* find = window->findBar();
      find->open();
      find->edit()->setText(QStringLiteral("铁"));
      find->findNext();
      // The same window is saved a second time under its own name, so the first image shows it
      // without the find box.
      ok &= save(*window, output.filePath(name + "-find.png"));
    }
    window->reject();
  }
  return ok ? 0 : 1;
}
