// The launcher: its buttons, the file dialog each table button sets up, the
// modal editor window it shows and the about box.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "UnitMain.h"
#include "dialogs.h"
#include "table_window.h"
#include "test_support.h"

using tbltest::child;

namespace {

// Index i holds the text of the button named Button(i+1): index 15, "ObjectBase.tbl", belongs to
// Button16. The first 26 entries also serve as file names and as test row names. The last is the
// about button's caption and has no window class, so it must stay at the end.
const char* const kCaptions[] = {"BlueObjectBase.tbl",
                                 "CharacterStateBase.tbl",
                                 "Civilian.tbl",
                                 "CountryMaterial.tbl",
                                 "DropGoldObjectBase.tbl",
                                 "ExperienceBase.tbl",
                                 "FiveSetBase.tbl",
                                 "GoldObjectBase.tbl",
                                 "HairColour.tbl",
                                 "HairStyle.tbl",
                                 "HeadListBase.tbl",
                                 "HolyObjectBase.tbl",
                                 "HonorBase.tbl",
                                 "Knight.tbl",
                                 "NpcBase.tbl",
                                 "ObjectBase.tbl",
                                 "ObjectUp.tbl",
                                 "PetBase.tbl",
                                 "SetObjectBase.tbl",
                                 "SkillBase.tbl",
                                 "SkillLevelBase.tbl",
                                 "SoulStoneBase.tbl",
                                 "UpgradeObjectBase.tbl",
                                 "WorkSkillBase.tbl",
                                 "ZhuanExperienceBase.tbl",
                                 "ZhuanGoldObjectBase.tbl",
                                 "关 于 我 们"};

// Runs parallel to kCaptions: entry i is the class of the window that the button with caption i
// opens, so both lists must change together. The names leave out the namespace; the test puts
// "tblgui::" in front, because className() gives the qualified name.
const char* const kWindowClasses[] = {"TBlueObjectBase",
                                      "TCharacterStateBase",
                                      "TCivilian",
                                      "TCountryMaterial",
                                      "TDropGoldObjectBase",
                                      "TExperienceBase",
                                      "TFiveSetBase",
                                      "TGoldObjectBase",
                                      "THairColour",
                                      "THairStyle",
                                      "THeadListBase",
                                      "THolyObjectBase",
                                      "THonorBase",
                                      "TKnight",
                                      "TNpcBase",
                                      "TObjectBase",
                                      "TObjectUp",
                                      "TPetBase",
                                      "TSetObjectBase",
                                      "TSkillBase",
                                      "TSkillLevelBase",
                                      "TSoulStoneBase",
                                      "TUpgradeObjectBase",
                                      "TWorkSkillBase",
                                      "TZhuanExperienceBase",
                                      "TZhuanGoldObjectBase"};

}  // namespace

// Tests drive the launcher by clicking its buttons. Handlers set on a ModalScript beforehand
// answer the dialogs while the click is still running, so the checks after the click can rely on
// what the handlers noted. Files written by one test stay in the shared folder for the tests after
// it.
class LauncherTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void buttons();
  void eachButtonAsksForItsFile_data();
  void eachButtonAsksForItsFile();
  void cancelOpensNothing();
  void windowIsShownModallyAndLauncherComesBack();
  void aboutBox();
  void aboutBoxCloses_data();
  void aboutBoxCloses();
  void escEndsTheProgram();
  void fileDialogSpeaksChinese();
  void nextTableStartsFromItsOwnName();
  void fileDialogIsReadable();
  // Kept last on purpose of order: Qt Test runs slots as declared, and the subfolders made here
  // stay in dir_. The file dialog lists folders too, so fileDialogIsReadable, which waits for
  // exactly one row, would not find it after this test.
  void dialogStartsInTheFolderOfTheLastTable();

 private:
  // Empty between tests: init() fills it and cleanup() resets it.
  std::unique_ptr<tblgui::TMainForm> launcher_;
  // Lives as long as the test object, so it is one folder for the whole run, removed with its
  // contents at the end.
  QTemporaryDir dir_;
};

// Qt Test calls this before each test function and again before each data row, so no launcher
// state carries over, such as the folder remembered from the last table.
void LauncherTest::init() {
  launcher_ = std::make_unique<tblgui::TMainForm>(dir_.path());
  launcher_->show();
}

// Runs after a failed check as well, which matters because a failing QCOMPARE leaves the test
// function early.
void LauncherTest::cleanup() {
  launcher_.reset();
}

void LauncherTest::buttons() {
  QCOMPARE(launcher_->size(), QSize(650, 413));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  QCOMPARE(launcher_->minimumSize(), launcher_->maximumSize());
  QVERIFY(!(launcher_->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)));
  QVERIFY(launcher_->toolTip().contains("Esc"));
  // Direct children only, so a button nested inside some other child widget would not disturb the
  // count of 26 tables plus the about box.
  const QList<QPushButton*> all = launcher_->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
  QCOMPARE(all.size(), 27);
  const int columns[] = {10, 170, 330, 490};
  const int rows[] = {14, 70, 126, 182, 238, 294, 350};
  // The grid fills column by column, seven buttons to each. For i = 15 that is column 15 / 7 = 2
  // and row 15 % 7 = 1, so Button16 sits at (330, 70). The last, i = 26, lands at (490, 294) and
  // leaves the 28th cell free.
  for (int i = 0; i < 27; ++i) {
    auto* button = child<QPushButton>(launcher_.get(), QString("Button%1").arg(i + 1));
    QVERIFY(button);
    QCOMPARE(button->text(), QString(kCaptions[i]));
    QCOMPARE(button->geometry(), QRect(columns[i / 7], rows[i % 7], 145, 48));
  }
}

// Stops at 26 to leave out the about button, which opens no file. Using the caption as row name
// lets one table be run by itself.
void LauncherTest::eachButtonAsksForItsFile_data() {
  QTest::addColumn<int>("index");
  for (int i = 0; i < 26; ++i) QTest::newRow(kCaptions[i]) << i;
}

// The dialog lists only the table's own file; on OK its window opens on it.
void LauncherTest::eachButtonAsksForItsFile() {
  QFETCH(int, index);
  const QString path = dir_.filePath(kCaptions[index]);
  // An empty file is enough, since the window is only identified and then dismissed.
  tbltest::writeFile(path, QByteArray());
  tbltest::ModalScript script;
  // The handlers copy values out and the checks come after the click, because a failing QCOMPARE
  // does a plain return, which does not fit a lambda that returns int.
  QString title, directory;
  QStringList filters;
  // Value-initialised to AnyFile, so the ExistingFile check cannot pass unless the handler ran.
  QFileDialog::FileMode mode{};
  script.onFileDialog = [&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    filters = dialog.nameFilters();
    mode = dialog.fileMode();
    directory = dialog.directory().absolutePath();
    dialog.selectFile(path);
    return int(QDialog::Accepted);
  };
  QString shownClass, shownPath;
  script.onWindow = [&](QDialog& window) {
    // metaObject() is virtual, so this names the window's real class although the handler sees
    // only a QDialog.
    shownClass = window.metaObject()->className();
    shownPath = static_cast<tblgui::TableWindow&>(window).path();
    return int(QDialog::Rejected);
  };
  child<QPushButton>(launcher_.get(), QString("Button%1").arg(index + 1))->click();
  QCOMPARE(title, QString("选择文件"));
  // The pattern is the full file name, not *.tbl: Button16 must offer "TBL格式文件 (ObjectBase.tbl)".
  QCOMPARE(filters, QStringList{QString("TBL格式文件 (%1)").arg(kCaptions[index])});
  QCOMPARE(mode, QFileDialog::ExistingFile);
  QCOMPARE(directory, QDir(dir_.path()).absolutePath());
  QCOMPARE(shownClass, QString("tblgui::") + kWindowClasses[index]);
  QCOMPARE(shownPath, path);
}

void LauncherTest::cancelOpensNothing() {
  tbltest::ModalScript script;
  // Without asked, a button that did nothing at all would pass the other checks.
  bool asked = false, windowShown = false;
  script.onFileDialog = [&](QFileDialog&) {
    asked = true;
    return int(QDialog::Rejected);
  };
  script.onWindow = [&](QDialog&) {
    windowShown = true;
    return int(QDialog::Rejected);
  };
  child<QPushButton>(launcher_.get(), "Button16")->click();
  QVERIFY(asked);
  QVERIFY(!windowShown);
  QVERIFY(launcher_->isVisible());
  QVERIFY(launcher_->findChildren<tblgui::TableWindow*>().isEmpty());
  QVERIFY(script.messages.isEmpty());
}

void LauncherTest::windowIsShownModallyAndLauncherComesBack() {
  const QString objects = dir_.filePath("ObjectBase.tbl");
  const QString honours = dir_.filePath("HonorBase.tbl");
  // A table of no records is just its four-byte count.
  tbltest::writeFile(objects, tbltest::tableBytes(0, {}));
  tbltest::writeFile(honours, tbltest::tableBytes(1, {tbltest::int32le(3) + tbltest::int32le(-1)}));
  tbltest::ModalScript script;
  // Captured by reference, so assigning it again before the second click sends the same handler to
  // the other file.
  QString next = objects;
  script.onFileDialog = [&](QFileDialog& dialog) {
    dialog.selectFile(next);
    return int(QDialog::Accepted);
  };
  // Collects titles and complaints alike. The final comparison allows the two titles only, so a
  // launcher left visible or a window that stayed open shows up as an extra entry.
  QStringList seen;
  script.onWindow = [&](QDialog& window) {
    // While the editor is up the launcher is hidden; its Close button ends it.
    seen << window.windowTitle();
    if (launcher_->isVisible()) seen << "launcher visible";
    // The window has to be visible first, or the isVisible() check after Close would prove
    // nothing.
    window.show();
    child<QPushButton>(&window, "spSkinXFormButton4")->click();
    if (window.isVisible()) seen << "window still visible";
    return window.result();
  };
  child<QPushButton>(launcher_.get(), "Button16")->click();
  QVERIFY(launcher_->isVisible());
  // Hiding the editor is not enough: it must be destroyed by the time the click returns, or
  // windows would pile up under the launcher.
  QVERIFY(launcher_->findChildren<tblgui::TableWindow*>().isEmpty());

  next = honours;
  child<QPushButton>(launcher_.get(), "Button13")->click();
  QCOMPARE(seen, (QStringList{"ObjectBase.tbl", "HonorBase.tbl"}));
  QVERIFY(launcher_->isVisible());
  QVERIFY(launcher_->findChildren<tblgui::TableWindow*>().isEmpty());
  QVERIFY(script.messages.isEmpty());
}

void LauncherTest::aboutBox() {
  tbltest::ModalScript script;
  // Starts with a value other than the expected one, so NoIcon can only come from the box itself.
  QMessageBox::Icon icon = QMessageBox::Warning;
  int buttons = 0;
  bool modal = false;
  script.onMessage = [&](QMessageBox& box) {
    icon = box.icon();
    buttons = static_cast<int>(box.buttons().size());
    // Accepts either way of asking for modality.
    modal = box.isModal() || box.windowModality() != Qt::NonModal;
    return int(QMessageBox::Ok);
  };
  child<QPushButton>(launcher_.get(), "Button27")->click();
  QCOMPARE(script.messages.size(), 1);
  const QStringList lines = script.messages.first().split('\n');
  QCOMPARE(lines.size(), 2);
  QCOMPARE(lines[0], QString("岚川TBL文件编辑工具"));
  QVERIFY(!lines[1].isEmpty());
  QCOMPARE(script.titles.first(), QString("岚川TBL文件编辑工具"));
  QCOMPARE(icon, QMessageBox::NoIcon);
  QCOMPARE(buttons, 1);
  QVERIFY(modal);
}

void LauncherTest::aboutBoxCloses_data() {
  QTest::addColumn<int>("key");
  // Zero stands for a mouse click on the button; the other rows carry the key to press.
  QTest::newRow("OK") << 0;
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("Esc") << int(Qt::Key_Escape);
}

// The real box, shown and closed with the OK button, Enter or Esc.
void LauncherTest::aboutBoxCloses() {
  QFETCH(int, key);
  tbltest::ModalScript script;
  bool closed = false;
  script.onMessage = [&](QMessageBox& box) {
    box.show();
    // Giving up here leaves closed false, so the test fails at its last check.
    if (!QTest::qWaitForWindowExposed(&box)) return -1;
    if (key == 0)
      QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    else
      QTest::keyClick(&box, Qt::Key(key));
    // Must be read before hide(), which would make it true whatever the key did.
    closed = !box.isVisible();
    box.hide();
    return box.result();
  };
  child<QPushButton>(launcher_.get(), "Button27")->click();
  QVERIFY(closed);
}

void LauncherTest::escEndsTheProgram() {
  // The key is sent only once the window is really on screen.
  QVERIFY(QTest::qWaitForWindowExposed(launcher_.get()));
  QTest::keyClick(launcher_.get(), Qt::Key_Escape);
  QVERIFY(!launcher_->isVisible());
}

// Qt's own file dialog, with the program's translation of Qt installed.
void LauncherTest::fileDialogSpeaksChinese() {
  QVERIFY2(tblgui::installQtTranslation(), "Qt's Chinese translation (qtbase_zh_CN.qm) is missing");
  // A launcher of its own, because the one from init() was built before the translation was
  // installed.
  tblgui::TMainForm launcher(dir_.path());
  tbltest::ModalScript script;
  QStringList buttons, labels;
  script.onFileDialog = [&](QFileDialog& dialog) {
    dialog.show();
    // Hidden widgets are skipped, as the user never reads their text.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
      if (button->isVisible()) buttons << button->text();
    for (QLabel* label : dialog.findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) labels << label->text();
    dialog.hide();
    return int(QDialog::Rejected);
  };
  child<QPushButton>(&launcher, "Button16")->click();
  QVERIFY2(buttons.join('|').contains("打开") && buttons.join('|').contains("取消"),
           qPrintable(buttons.join('|')));
  const QString all = (buttons + labels).join('|');
  for (const char* english : {"Open", "Cancel", "Look in", "File name", "Files of type"})
    QVERIFY2(!all.contains(english), qPrintable(all));
}

// One table after another: the dialog's name box holds the second table's
// file name, never the path chosen for the first, so a plain Enter opens
// the second table's own file and the first file is never written.
void LauncherTest::nextTableStartsFromItsOwnName() {
  const QString gold = dir_.filePath("ZhuanGoldObjectBase.tbl");
  const QString up = dir_.filePath("ObjectUp.tbl");
  const QByteArray goldBytes = tbltest::tableBytes(0, {});
  const QByteArray upBytes = tbltest::tableBytes(1, {tbltest::int32le(5) + tbltest::int32le(50)});
  tbltest::writeFile(gold, goldBytes);
  tbltest::writeFile(up, upBytes);
  tbltest::ModalScript script;
  // Its size also tells the handler which dialog this is: 1 means the first.
  QStringList named;
  QList<bool> ready;
  script.onFileDialog = [&](QFileDialog& dialog) {
    dialog.show();
    auto* name = child<QLineEdit>(&dialog, "fileNameEdit");
    named << name->text();
    // Its Open button is ready for the name (once the folder is listed).
    auto* buttons = child<QDialogButtonBox>(&dialog, "buttonBox");
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ready << QTest::qWaitFor([&] { return open->isEnabled(); });
    // The first time the file is picked by its whole path; then only Enter.
    if (named.size() == 1) name->setText(gold);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    dialog.hide();
    // The result is the one the Enter key produced, not a fixed Accepted, so a dialog that ignored
    // the key would open no window.
    return dialog.result();
  };
  QStringList opened;
  script.onWindow = [&](QDialog& window) {
    auto& table = static_cast<tblgui::TableWindow&>(window);
    opened << table.path();
    window.show();
    // Add through the window: it must go to the window's own table.
    child<QPushButton>(&window, "spSkinXFormButton1")->click();
    child<QPushButton>(&window, "spSkinXFormButton4")->click();
    return window.result();
  };
  child<QPushButton>(launcher_.get(), "Button26")->click();
  child<QPushButton>(launcher_.get(), "Button17")->click();
  QCOMPARE(named, (QStringList{"ZhuanGoldObjectBase.tbl", "ObjectUp.tbl"}));
  QCOMPARE(ready, (QList<bool>{true, true}));
  QCOMPARE(opened, (QStringList{gold, up}));
  QCOMPARE(script.messages, (QStringList{"增加成功", "增加成功"}));
  // ObjectUp.tbl starts with 4 + 8 = 12 bytes, and one added record of two int32 values makes it
  // 20.
  QCOMPARE(tbltest::readFile(up).size(), upBytes.size() + 8);
  // The counts go from 0 to 1 here and from 1 to 2 below. Had both records gone to the first
  // table, they would read 2 and 1.
  QCOMPARE(tbltest::readFile(gold).left(4), tbltest::int32le(1));
  QCOMPARE(tbltest::readFile(up).left(4), tbltest::int32le(2));
}

// The dialog names the table files' type and gives its columns room.
void LauncherTest::fileDialogIsReadable() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  tbltest::writeFile(path, tbltest::tableBytes(0, {}));
  tbltest::ModalScript script;
  QString type, size, date;
  bool roomy = false;
  script.onFileDialog = [&](QFileDialog& dialog) {
    dialog.show();
    auto* view = child<QTreeView>(&dialog, "treeView");
    // Rows are counted beneath the view's root index, which is the folder shown, not the top of
    // the model.
    QAbstractItemModel* files = view->model();
    // The folder is listed in the background.
    if (!QTest::qWaitFor([&] { return files->rowCount(view->rootIndex()) == 1; }))
      return int(QDialog::Rejected);
    const QModelIndex row = files->index(0, 0, view->rootIndex());
    type = files->index(0, 2, view->rootIndex()).data().toString();
    size = files->index(0, 1, view->rootIndex()).data().toString();
    date = files->index(0, 3, view->rootIndex()).data().toString();
    // Set only after the listing arrived, so a timeout leaves it false.
    roomy = true;
    // Columns 1 to 3 are size, type and date; each must be wider than its text in the view's own
    // font.
    for (int column = 1; column < 4; ++column) {
      const QModelIndex cell = files->index(row.row(), column, view->rootIndex());
      const int needed = view->fontMetrics().horizontalAdvance(cell.data().toString());
      roomy = roomy && view->header()->sectionSize(column) > needed;
    }
    dialog.hide();
    return int(QDialog::Rejected);
  };
  child<QPushButton>(launcher_.get(), "Button16")->click();
  QCOMPARE(type, QString("TBL格式文件"));
  // Size and date in Chinese too, whatever the system's locale.
  QCOMPARE(size, QString("4 字节"));
  const QDateTime written = QFileInfo(path).lastModified();
  QCOMPARE(date, QLocale(QLocale::Chinese, QLocale::China).toString(written, QLocale::ShortFormat));
  // The year must come first and with all its digits.
  QVERIFY2(date.startsWith(QString::number(written.date().year())), qPrintable(date));
  QVERIFY(roomy);
}

// The dialog starts where the samples are only until a table was opened;
// then in that table's folder, wherever the dialog was taken since, and
// after a file given to the program in that file's folder.
void LauncherTest::dialogStartsInTheFolderOfTheLastTable() {
  QDir base(dir_.path());
  for (const char* folder : {"samples", "team", "elsewhere", "given"}) QVERIFY(base.mkpath(folder));
  const QString team = base.filePath("team"), elsewhere = base.filePath("elsewhere");
  const QString table = team + "/ObjectBase.tbl";
  tbltest::writeFile(table, tbltest::tableBytes(0, {}));
  tblgui::TMainForm launcher(base.filePath("samples"));
  tbltest::ModalScript script;
  QStringList started;
  // Each answer: the file to open, or a folder to go to before cancelling.
  QStringList answers{table, elsewhere, ""};
  script.onFileDialog = [&](QFileDialog& dialog) {
    started << dialog.directory().absolutePath();
    const QString answer = answers.takeFirst();
    if (answer.endsWith(".tbl")) {
      dialog.selectFile(answer);
      return int(QDialog::Accepted);
    }
    if (!answer.isEmpty()) dialog.setDirectory(answer);
    return int(QDialog::Rejected);
  };
  for (int i = 0; i < 3; ++i) child<QPushButton>(&launcher, "Button16")->click();
  // The first dialog starts in samples and picks the table in team. The second starts in team,
  // moves to elsewhere and is cancelled, which must not count, so the third starts in team again.
  QCOMPARE(started, (QStringList{base.filePath("samples"), team, team}));

  // The folder is remembered even though openFile() returns false for this file.
  QVERIFY(!launcher.openFile(base.filePath("given/items.dat")));
  // The three earlier answers are used up, and takeFirst() needs a non-empty list.
  answers = QStringList{""};
  child<QPushButton>(&launcher, "Button16")->click();
  QCOMPARE(started.last(), base.filePath("given"));
}

QTEST_MAIN(LauncherTest)
#include "launcher_test.moc"
