// A file handed to the program: `tbltool FILE` opens its table's window as
// the table's button does, or shows the launcher with a note naming the
// tables that fit; the real program holds the table while its window is up
// and ends cleanly when told to.
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "UnitMain.h"
#include "catalogue.h"
#include "qt_text.h"
#include "table_file.h"
#include "table_window.h"
#include "tbl_version.h"
#include "test_support.h"

namespace {

// Whether a writer holds the table: a second writer is refused.
bool heldByWriter(const QString& path) {
  return tbl::openTableFile(path.toStdString(), tbl::OpenMode::ReadWrite).failure.problem ==
         tbl::OpenProblem::HeldByWriter;
}

}  // namespace

class OpenFileTest : public QObject {
  Q_OBJECT

 private slots:
  void fileOpensItsTablesWindow_data();
  void fileOpensItsTablesWindow();
  void nameOfNoTableShowsTheTablesThatFit_data();
  void nameOfNoTableShowsTheTablesThatFit();
  void folderTableOpensInAComputedWindowAndJoinsTheLauncher();
  void brokenFolderLayoutIsNamedAndNothingOpens();
  void programHoldsTheTableUntilToldToQuit();
  void versionAndHelpNeedNoDisplay_data();
  void versionAndHelpNeedNoDisplay();

 private:
  QTemporaryDir dir_;
};

void OpenFileTest::fileOpensItsTablesWindow_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("windowClass");
  QTest::newRow("ObjectBase") << "ObjectBase.tbl"
                              << "tblgui::TObjectBase";
  QTest::newRow("any case") << "honorbase.TBL"
                            << "tblgui::THonorBase";
  // Missing: the window opens and says why, as after the dialog.
  QTest::newRow("missing") << "missing/SkillBase.tbl"
                           << "tblgui::TSkillBase";
}

void OpenFileTest::fileOpensItsTablesWindow() {
  QFETCH(QString, name);
  QFETCH(QString, windowClass);
  const QString path = dir_.filePath(name);
  if (!name.startsWith("missing")) tbltest::writeFile(path, tbltest::tableBytes(0, {}));
  tblgui::TMainForm launcher(dir_.path());
  tbltest::ModalScript script;
  QString shownClass, shownPath;
  bool launcherVisible = true;
  script.onWindow = [&](QDialog& window) {
    shownClass = window.metaObject()->className();
    shownPath = static_cast<tblgui::TableWindow&>(window).path();
    launcherVisible = launcher.isVisible();
    return int(QDialog::Rejected);
  };
  QVERIFY(launcher.openFile(path));
  QCOMPARE(shownClass, windowClass);
  QCOMPARE(shownPath, path);
  QVERIFY(!launcherVisible);
  QVERIFY(!launcher.isVisible());  // closing the window ends the program
  QVERIFY(!launcher.note());
  QVERIFY(script.messages.isEmpty());
}

// A table a folder's tbllayouts/ adds: its file opens in the generic window
// at the computed form's size, its records shown, and the launcher then
// offers it and the folder's other tables too, in a fifth column.
void OpenFileTest::folderTableOpensInAComputedWindowAndJoinsTheLauncher() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("tbllayouts"));
  tbltest::writeFile(folder.filePath("tbllayouts/Mount.toml"), R"(file = "Mount.tbl"
fields = [
  { kind = "int32", caption = "编号" },
  { kind = "text",  width = 8, caption = "名称" },
  { kind = "int32", caption = "速度" },
]
)");
  for (const char* other : {"Rein", "Saddle"}) {
    tbltest::writeFile(folder.filePath(QStringLiteral("tbllayouts/%1.toml").arg(other)),
                       QStringLiteral("file = \"%1.tbl\"\nfields = [\n  { kind = \"int32\", "
                                      "caption = \"编号\" },\n  { kind = \"int32\", caption = "
                                      "\"等级\" },\n]\n")
                           .arg(other)
                           .toUtf8());
  }
  // One record: 7, "马", 12.
  QByteArray record(16, '\0');
  record[0] = 7;
  record[4] = '\xC2';
  record[5] = '\xED';
  record[12] = 12;
  tbltest::writeFile(folder.filePath("Mount.tbl"), QByteArray("\1\0\0\0", 4) + record);

  tblgui::TMainForm launcher(dir_.path());
  QCOMPARE(launcher.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size(),
           static_cast<qsizetype>(27));
  QCOMPARE(launcher.width(), 650);
  tbltest::ModalScript script;
  QString shownClass, listed;
  QSize size;
  script.onWindow = [&](QDialog& window) {
    shownClass = window.metaObject()->className();
    size = window.size();
    auto* edit2 = window.findChild<QLineEdit*>("Edit2");
    if (edit2) listed = edit2->text();
    return int(QDialog::Rejected);
  };
  QVERIFY(launcher.openFile(folder.filePath("Mount.tbl")));
  QCOMPARE(shownClass, QString("tblgui::TableWindow"));
  const tbl::TableLayout* mount = tbl::findTable("Mount.tbl");
  QVERIFY(mount);
  QCOMPARE(size, QSize(mount->window.clientWidth, mount->window.clientHeight));
  QCOMPARE(listed, QStringLiteral("马"));
  QCOMPARE(launcher.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size(),
           static_cast<qsizetype>(30));
  QCOMPARE(launcher.width(), 810);
  auto* about = launcher.findChild<QPushButton*>("Button30");
  QVERIFY(about);
  QCOMPARE(about->text(), QStringLiteral("关 于 我 们"));
  QCOMPARE(about->geometry().topLeft(), QPoint(650, 70));
}

void OpenFileTest::brokenFolderLayoutIsNamedAndNothingOpens() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkdir("tbllayouts"));
  tbltest::writeFile(folder.filePath("tbllayouts/HonorBase.toml"),
                     "file = \"HonorBase.tbl\"\nfields = [ { kind = \"int9\" } ]\n");
  tbltest::writeFile(folder.filePath("HonorBase.tbl"), tbltest::tableBytes(0, {}));
  tblgui::TMainForm launcher(dir_.path());
  tbltest::ModalScript script;
  bool opened = false;
  script.onWindow = [&](QDialog&) {
    opened = true;
    return int(QDialog::Rejected);
  };
  QVERIFY(!launcher.openFile(folder.filePath("HonorBase.tbl")));
  QVERIFY(!opened);
  QVERIFY(launcher.note());
  QVERIFY(launcher.note()->toolTip().contains("tbllayouts/HonorBase.toml:2:21: no kind \"int9\""));

  // Mended while the editor runs: the next open takes it.
  tbltest::writeFile(folder.filePath("tbllayouts/HonorBase.toml"),
                     "file = \"HonorBase.tbl\"\nfields = [\n  { kind = \"int32\", caption = "
                     "\"等级\" },\n  { kind = \"int32\", caption = \"所需经验\" },\n]\n");
  QVERIFY(launcher.openFile(folder.filePath("HonorBase.tbl")));
  QVERIFY(opened);
}

void OpenFileTest::nameOfNoTableShowsTheTablesThatFit_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("length");  // -1: no file
  QTest::addColumn<QString>("expected");
  QTest::newRow("fits some") << "items.dat" << 4 + 2 * 8 << "";
  QTest::newRow("fits none") << "odd.tbl" << 3
                             << "odd.tbl 不是任何表的文件名；没有记录长度与文件长度相符的表";
  QTest::newRow("missing") << "gone.tbl" << -1 << "gone.tbl 不是任何表的文件名，且无法读取该文件";
}

void OpenFileTest::nameOfNoTableShowsTheTablesThatFit() {
  QFETCH(QString, name);
  QFETCH(int, length);
  QFETCH(QString, expected);
  const QString path = dir_.filePath(name);
  if (length >= 0) tbltest::writeFile(path, QByteArray(length, '\0'));
  if (expected.isEmpty()) {
    QStringList fits;
    for (const tbl::TableLayout* t : tbl::tablesFitting(length))
      fits << tblgui::toQString(t->fileName);
    QVERIFY(fits.contains("HonorBase.tbl"));
    expected = name + " 不是任何表的文件名；记录长度相符的表：" + fits.join("、");
  }
  tblgui::TMainForm launcher(dir_.path());
  const QSize before = launcher.size();
  tbltest::ModalScript script;
  bool windowShown = false;
  script.onWindow = [&](QDialog&) {
    windowShown = true;
    return int(QDialog::Rejected);
  };
  QVERIFY(!launcher.openFile(path));
  QVERIFY(!windowShown);
  QVERIFY(launcher.note());
  launcher.show();
  QVERIFY(QTest::qWaitForWindowExposed(&launcher));
  // One line: what does not fit the width is elided, the tooltip has it all.
  const QLabel& note = *launcher.note();
  QVERIFY(note.isVisible());
  QVERIFY(!note.text().contains('\n'));
  QVERIFY2(note.text() == expected ||
               (note.text().endsWith(QChar(0x2026)) && expected.startsWith(note.text().chopped(1))),
           qPrintable(note.text()));
  QVERIFY(note.toolTip().contains(QFileInfo(path).absoluteFilePath()));
  QVERIFY(launcher.rect().contains(note.geometry()));
  QCOMPARE(launcher.width(), before.width());
  QVERIFY(launcher.height() > before.height());
  QVERIFY(script.messages.isEmpty());
}

// The real program on a table: the window's session holds it for writing
// until SIGTERM ends the program with status 0 and lets it go.
void OpenFileTest::programHoldsTheTableUntilToldToQuit() {
#ifdef Q_OS_WIN
  // QProcess::terminate() there posts WM_CLOSE to the program's windows.
  if (QGuiApplication::platformName() == "offscreen")
    QSKIP("the offscreen platform's windows are not the system's, so WM_CLOSE reaches none");
#endif
  const QString path = dir_.filePath("ObjectBase.tbl");
  tbltest::writeFile(path, tbltest::tableBytes(0, {}));
  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(TBLTOOL_PATH, {path});
  QVERIFY(program.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(heldByWriter(path) || program.state() != QProcess::Running, 60000);
  QVERIFY(heldByWriter(path));
  program.terminate();
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QVERIFY(!heldByWriter(path));
}

void OpenFileTest::versionAndHelpNeedNoDisplay_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QByteArray>("output");  // how the output starts
  QTest::newRow("--version") << "--version" << QByteArray("tbltool " TBL_VERSION "\n");
  QTest::newRow("-v") << "-v" << QByteArray("tbltool " TBL_VERSION "\n");
  QTest::newRow("--help") << "--help" << QByteArray("Usage: ");
  QTest::newRow("-h") << "-h" << QByteArray("Usage: ");
}

// Printed and done with status 0 where no display can be opened, as on a
// server reached by ssh.
void OpenFileTest::versionAndHelpNeedNoDisplay() {
  QFETCH(QString, option);
  QFETCH(QByteArray, output);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(TBLTOOL_PATH, {option});
  QVERIFY(program.waitForFinished(60000));
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  // Lines end in CR LF on Windows.
  const QByteArray printed = program.readAllStandardOutput().replace("\r\n", "\n");
  QVERIFY2(printed.startsWith(output), printed.constData());
}

QTEST_MAIN(OpenFileTest)
#include "open_file_test.moc"
