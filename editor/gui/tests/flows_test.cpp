// Record operations through the widgets, on temporary files, with the
// message shown and the file's bytes checked after each step.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <csignal>
#include <filesystem>

#include "catalogue.h"
#include "find_bar.h"
#include "journal.h"
#include "record_list_view.h"
#include "table_file.h"
#include "table_windows.h"
#include "test_support.h"

using namespace tbltest;

namespace {

// Renames FROM over TO, as git checkout does.
bool renamedOver(const QString& from, const QString& to) {
#ifdef _WIN32
  std::error_code error;
  std::filesystem::rename(from.toStdWString(), to.toStdWString(), error);
  return !error;
#else
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

constexpr int kObjectSize = 2352;
constexpr int kCharacterSize = 572;
constexpr int kNpcSize = 7404;

// A zero-filled record with the given bytes placed at their offsets.
QByteArray record(int size, const QList<QPair<int, QByteArray>>& fields) {
  QByteArray bytes(size, '\0');
  for (const auto& [offset, value] : fields) bytes.replace(offset, value.size(), value);
  return bytes;
}

QByteArray object(qint32 id, const QString& name, QByteArray nameField = {}) {
  if (nameField.isEmpty()) nameField = textField(gbk(name), 64);
  return record(kObjectSize, {{0, int32le(id)}, {4, nameField}, {68, int32le(99)}});
}

QByteArray pair(qint32 key, qint32 value) {
  return int32le(key) + int32le(value);
}

QByteArray recordAt(const QByteArray& file, int index, int size) {
  return file.mid(4 + index * size, size);
}

}  // namespace

class FlowsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void openShowsFirstRecordAndSaveWritesOneRecord();
  void addSelectsTheNewRecordAndDeleteLeavesNone();
  void deselectingKeepsTexts();
  void fileWithoutRecordsOrWithoutFile();
  void refusedTextIsMarkedUntilChanged();
  void tooltipCountsBytes();
  void characterStateDefaultsAndMemo();
  void experienceBeyond32Bits();
  void npcFixedTextsAndRawBytes();
  void typingDigitsFindsKey();
  void longListScrollsWithItsSelection();
  void fileThatCannotBeOpenedSaysWhy_data();
  void fileThatCannotBeOpenedSaysWhy();
  void lengthThatDoesNotFitIsNoted_data();
  void lengthThatDoesNotFitIsNoted();
  void rolledBackChangeIsSaid();
  void integerBoxSaysWhatItStores();
  void keysAddAndSave();
  void editedBoxIsTintedUntilStored();
  void longTextShowsInItsTooltip();
  void fileFailureIsToldBeneathTheMessage();
  void findSelectsTheNextMatch();
  void fileReplacedUnderTheWindowTakesNoChange();
  void undoAndRedoTakeBackChangesAndTypedTexts();

 private:
  tblgui::TableWindow* open(const char* windowClass, const QString& path);
  QLineEdit* edit(int number);
  tblgui::RecordListView* list();
  void click(const char* button);
  void selectRow(int row);
  QList<int> selectedRows();

  QTemporaryDir dir_;
  std::unique_ptr<tblgui::TableWindow> window_;
  std::unique_ptr<ModalScript> script_;
};

void FlowsTest::init() {
  script_ = std::make_unique<ModalScript>();
}

void FlowsTest::cleanup() {
  if (window_) window_->reject();
  window_.reset();
  script_.reset();
}

tblgui::TableWindow* FlowsTest::open(const char* windowClass, const QString& path) {
  for (const tbl::TableLayout* layout : tbl::catalogue())
    if (layout->windowClass == windowClass) window_ = tblgui::createTableWindow(*layout, path);
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) qWarning("window not exposed");
  return window_.get();
}

QLineEdit* FlowsTest::edit(int number) {
  return child<QLineEdit>(window_.get(), QString("Edit%1").arg(number));
}

tblgui::RecordListView* FlowsTest::list() {
  return child<tblgui::RecordListView>(window_.get(), "ListView1");
}

void FlowsTest::click(const char* button) {
  QTest::mouseClick(child<QPushButton>(window_.get(), button), Qt::LeftButton);
}

void FlowsTest::selectRow(int row) {
  tblgui::RecordListView* view = list();
  const QRect place = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
}

QList<int> FlowsTest::selectedRows() {
  QList<int> rows;
  for (const QModelIndex& index : list()->selectionModel()->selectedRows()) rows << index.row();
  return rows;
}

void FlowsTest::openShowsFirstRecordAndSaveWritesOneRecord() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  // The second name has bytes after its terminating zero; stray bytes
  // follow the last record (Save must leave them alone).
  QByteArray dirtyName = textField(gbk("铁剑"), 64);
  dirtyName[10] = 'x';
  const QByteArray start =
      tableBytes(3, {object(1001, "青铜剑"), object(1002, "", dirtyName), object(2001, "布衣")}) +
      "xyz";
  writeFile(path, start);

  open("TObjectBase", path);
  QCOMPARE(list()->model()->rowCount(), 3);
  QCOMPARE(selectedRows(), QList<int>{0});
  QCOMPARE(edit(1)->text(), QString("1001"));
  QCOMPARE(edit(2)->text(), QString("青铜剑"));
  QCOMPARE(edit(3)->text(), QString("99"));
  QCOMPARE(list()->model()->index(1, 1).data().toString(), QString("铁剑"));
  QVERIFY(script_->messages.isEmpty());
  // Beneath the rows, the folder the file is in: its end at least, all of
  // it in the tooltip.
  const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
  QLabel* place = list()->place();
  QVERIFY(place && place->isVisible());
  QVERIFY2(place->text() == folder ||
               (place->text().startsWith(QChar(0x2026)) && folder.endsWith(place->text().mid(1))),
           qPrintable(place->text()));
  QVERIFY(place->toolTip().contains(folder));
  QVERIFY(list()->rect().contains(place->geometry()));

  selectRow(1);
  QCOMPARE(edit(1)->text(), QString("1002"));
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages, QStringList{"保存成功"});
  QCOMPARE(script_->titles, QStringList{"信息"});
  QByteArray expected = start;
  expected.replace(4 + kObjectSize, kObjectSize, object(1002, "铁剑"));
  QCOMPARE(readFile(path), expected);

  typeText(edit(2), "钢剑");
  typeText(edit(35), "-1");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages.last(), QString("保存成功"));
  QByteArray saved = object(1002, "钢剑");
  saved.replace(2060, 4, int32le(-1));
  expected.replace(4 + kObjectSize, kObjectSize, saved);
  QCOMPARE(readFile(path), expected);
  QCOMPARE(list()->model()->index(1, 1).data().toString(), QString("钢剑"));

  // Typed texts give way to the next selected record without a question.
  typeText(edit(2), "未保存");
  selectRow(2);
  QCOMPARE(edit(2)->text(), QString("布衣"));
  QCOMPARE(script_->messages.size(), 2);
  QCOMPARE(readFile(path), expected);

  click("spSkinXFormButton4");
  QVERIFY(!window_->isVisible());
  QCOMPARE(list()->model()->rowCount(), 0);
}

void FlowsTest::addSelectsTheNewRecordAndDeleteLeavesNone() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  const QByteArray a = object(1001, "青铜剑"), b = object(1002, "铁剑"), c = object(2001, "布衣");
  writeFile(path, tableBytes(3, {a, b, c}));
  open("TObjectBase", path);

  // Add with a key another record has: appended and selected.
  selectRow(1);
  typeText(edit(1), "1001");
  click("spSkinXFormButton1");
  QCOMPARE(script_->messages, QStringList{"增加成功"});
  QCOMPARE(readFile(path), tableBytes(4, {a, b, c, object(1001, "铁剑")}));
  QCOMPARE(list()->model()->rowCount(), 4);
  QCOMPARE(list()->model()->index(3, 0).data().toString(), QString("1001"));
  QCOMPARE(selectedRows(), QList<int>{3});
  QCOMPARE(edit(1)->text(), QString("1001"));

  // A Save right after the Add goes to the record added, and the record
  // selected before keeps its bytes.
  typeText(edit(2), "长剑");
  click("spSkinXFormButton3");
  const QByteArray added = object(1001, "长剑");
  QCOMPARE(readFile(path), tableBytes(4, {a, b, c, added}));
  selectRow(1);
  typeText(edit(2), "长剑");
  click("spSkinXFormButton3");
  const QByteArray changed = object(1002, "长剑");
  QCOMPARE(readFile(path), tableBytes(4, {a, changed, c, added}));

  // Delete of record 0: the rest moves down, nothing stays selected.
  selectRow(0);
  click("spSkinXFormButton2");
  QCOMPARE(script_->messages, (QStringList{"增加成功", "保存成功", "保存成功", "删除成功"}));
  QCOMPARE(readFile(path), tableBytes(3, {changed, c, added}));
  QVERIFY(selectedRows().isEmpty());
  QCOMPARE(edit(1)->text(), QString("1001"));
  QCOMPARE(list()->model()->index(0, 1).data().toString(), QString("长剑"));

  // Save and Delete without a selection: nothing, not even a box.
  click("spSkinXFormButton3");
  click("spSkinXFormButton2");
  QCOMPARE(script_->messages.size(), 4);
  QCOMPARE(readFile(path), tableBytes(3, {changed, c, added}));

  // Delete of the last record: nothing moves, the file is cut.
  selectRow(2);
  click("spSkinXFormButton2");
  QCOMPARE(readFile(path), tableBytes(2, {changed, c}));
  QCOMPARE(list()->model()->rowCount(), 2);
}

void FlowsTest::deselectingKeepsTexts() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  const QByteArray start = tableBytes(2, {object(1, "甲"), object(2, "乙")});
  writeFile(path, start);
  open("TObjectBase", path);
  typeText(edit(2), "丙");
  // A click below the last row drops the selection and nothing else.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                    QPoint(20, list()->viewport()->height() - 5));
  QVERIFY(selectedRows().isEmpty());
  QCOMPARE(edit(2)->text(), QString("丙"));
  click("spSkinXFormButton3");
  click("spSkinXFormButton2");
  QVERIFY(script_->messages.isEmpty());
  QCOMPARE(readFile(path), start);
}

void FlowsTest::fileWithoutRecordsOrWithoutFile() {
  // No file: an empty list, and the buttons do nothing at all.
  const QString missing = dir_.filePath("missing/ObjectBase.tbl");
  open("TObjectBase", missing);
  QCOMPARE(list()->model()->rowCount(), 0);
  typeText(edit(1), "5");
  for (const char* button : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"})
    click(button);
  QVERIFY(script_->messages.isEmpty());
  QVERIFY(!QFile::exists(missing));
  window_->reject();

  // An empty file: Add writes the count and the first record.
  const QString empty = dir_.filePath("CountryMaterial.tbl");
  writeFile(empty, {});
  open("TCountryMaterial", empty);
  QCOMPARE(list()->model()->rowCount(), 0);
  typeText(edit(1), "7");
  typeText(edit(2), "-3");
  click("spSkinXFormButton1");
  QCOMPARE(script_->messages, QStringList{"增加成功"});
  const QByteArray first = int32le(7) + int32le(-3) + int32le(0) + int32le(0);
  QCOMPARE(readFile(empty), tableBytes(1, {first}));
  QCOMPARE(list()->model()->index(0, 1).data().toString(), QString("-3"));
  QCOMPARE(selectedRows(), QList<int>{0});

  // Deleting the only record leaves the count alone in the file.
  click("spSkinXFormButton2");
  QCOMPARE(script_->messages.last(), QString("删除成功"));
  QCOMPARE(readFile(empty), int32le(0));
}

void FlowsTest::refusedTextIsMarkedUntilChanged() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  const QByteArray start = tableBytes(1, {object(1, "甲")});
  writeFile(path, start);
  open("TObjectBase", path);

  typeText(edit(2), QString(63, 'a'));     // the most the name holds
  typeText(edit(8), QString(64, 'b'));     // fits the 256-byte mark
  typeText(edit(22), QString(32, u'孔'));  // 64 bytes: one too many
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages, QStringList{"保存失败"});
  QCOMPARE(script_->titles, QStringList{"信息"});
  // The reason is beneath the message: the box, its size and the limit.
  QVERIFY2(
      script_->details.last().contains("Edit22") && script_->details.last().contains("64 / 63"),
      qPrintable(script_->details.last()));
  QCOMPARE(readFile(path), start);
  QVERIFY(edit(22)->styleSheet().contains("red"));
  QVERIFY(edit(22)->toolTip().contains("64 / 63"));
  QVERIFY(!edit(2)->styleSheet().contains("red"));

  click("spSkinXFormButton1");
  QCOMPARE(script_->messages.last(), QString("增加失败"));
  QCOMPARE(readFile(path), start);
  QCOMPARE(list()->model()->rowCount(), 1);

  // The mark goes with the first change of the text.
  edit(22)->setFocus();
  QTest::keyClick(edit(22), Qt::Key_Backspace);
  QVERIFY(!edit(22)->styleSheet().contains("red"));
  QVERIFY(edit(22)->toolTip().contains("62 / 63"));

  // A character code page 936 has no form for.
  typeText(edit(30), "剑😀");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages.last(), QString("保存失败"));
  QVERIFY(script_->details.last().contains("Edit30") && script_->details.last().contains("😀"));
  QCOMPARE(readFile(path), start);
  QVERIFY(edit(30)->styleSheet().contains("red"));
  QVERIFY(edit(30)->toolTip().contains("😀"));
  QVERIFY(edit(30)->toolTip().contains("31"));

  typeText(edit(30), "剑");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages.last(), QString("保存成功"));
  QCOMPARE(script_->details.last(), QString());
  QCOMPARE(readFile(path).mid(4 + 900, 64), textField(gbk(QString(31, u'孔')), 64));
}

void FlowsTest::tooltipCountsBytes() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(1, {object(1, "青铜剑")}));
  open("TObjectBase", path);
  QCOMPARE(edit(2)->toolTip(), QString("6 / 63 字节"));
  QCOMPARE(edit(31)->toolTip(), QString("0 / 1023 字节"));
  typeText(edit(2), "青铜剑abc");
  QCOMPARE(edit(2)->toolTip(), QString("9 / 63 字节"));
  QVERIFY(!edit(1)->toolTip().contains("字节"));
}

void FlowsTest::characterStateDefaultsAndMemo() {
  const QString path = dir_.filePath("CharacterStateBase.tbl");
  const QByteArray first = record(kCharacterSize, {{0, int32le(1)},
                                                   {4, textField(gbk("中毒"), 32)},
                                                   {36, int32le(5)},
                                                   {44, QByteArray(8, '\x11')},
                                                   {56, textField(gbk("第一行\r\n第二行"), 512)}});
  // A lone line feed must survive a save that touches nothing.
  const QByteArray second = record(kCharacterSize, {{0, int32le(2)},
                                                    {4, textField(gbk("眩晕"), 32)},
                                                    {44, QByteArray(8, '\xff')},
                                                    {56, textField("a\nb", 512)}});
  writeFile(path, tableBytes(2, {first, second}));
  open("TCharacterStateBase", path);
  auto* memo = child<QPlainTextEdit>(window_.get(), "Memo1");
  QCOMPARE(memo->toPlainText(), QString("第一行\n第二行"));

  typeText(memo, "甲\n乙\n丙");
  typeText(edit(3), "");
  typeText(edit(5), "");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages, QStringList{"保存成功"});
  const QByteArray saved = record(kCharacterSize, {{0, int32le(1)},
                                                   {4, textField(gbk("中毒"), 32)},
                                                   {36, int32le(-1)},
                                                   {40, int32le(0)},
                                                   {44, QByteArray(8, '\xff')},
                                                   {56, textField(gbk("甲\r\n乙\r\n丙"), 512)}});
  QCOMPARE(recordAt(readFile(path), 0, kCharacterSize), saved);

  selectRow(1);
  QCOMPARE(memo->toPlainText(), QString("a\nb"));
  click("spSkinXFormButton3");
  QCOMPARE(recordAt(readFile(path), 1, kCharacterSize), second);

  selectRow(0);
  QCOMPARE(memo->toPlainText(), QString("甲\n乙\n丙"));
  QCOMPARE(edit(3)->text(), QString("-1"));
}

void FlowsTest::experienceBeyond32Bits() {
  const QString path = dir_.filePath("ExperienceBase.tbl");
  writeFile(path, tableBytes(1, {int32le(9) + int64le(-1) + int32le(0)}));
  open("TExperienceBase", path);
  QCOMPARE(edit(2)->text(), QString("-1"));
  QCOMPARE(list()->model()->index(0, 1).data().toString(), QString("-1"));
  typeText(edit(1), "1");
  typeText(edit(2), "3000000000");
  typeText(edit(3), "7");
  click("spSkinXFormButton1");
  QCOMPARE(script_->messages, QStringList{"增加成功"});
  QCOMPARE(recordAt(readFile(path), 1, 16), QByteArray::fromHex("01000000"
                                                                "005ED0B200000000"
                                                                "07000000"));
  QCOMPARE(list()->model()->index(1, 1).data().toString(), QString("3000000000"));
  QCOMPARE(list()->model()->index(1, 0).data().toString(), QString("1"));
}

void FlowsTest::npcFixedTextsAndRawBytes() {
  const QString path = dir_.filePath("NpcBase.tbl");
  // A name with a byte that starts no character in code page 936.
  QByteArray name = textField(QByteArray("\x81 ") + gbk("狼"), 32);
  const QByteArray start = record(kNpcSize, {{0, int32le(30001)},
                                             {4, name},
                                             {5260, QByteArray(1024, 'z')},
                                             {6284, QByteArray(1012, 'y')},
                                             {7400, int32le(-2)}});
  writeFile(path, tableBytes(1, {start}));
  open("TNpcBase", path);
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages, QStringList{"保存成功"});
  const QByteArray saved = record(
      kNpcSize, {{0, int32le(30001)}, {4, name}, {5260, "0"}, {6284, "0"}, {7400, int32le(-2)}});
  QCOMPARE(readFile(path), tableBytes(1, {saved}));
  QCOMPARE(edit(41)->text(), QString("-2"));
}

void FlowsTest::typingDigitsFindsKey() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(4, {object(1001, "甲"), object(1002, "乙"), object(2001, "丙"),
                                 object(2015, "丁")}));
  open("TObjectBase", path);
  list()->setFocus();
  QTest::keyClicks(list(), "20");
  QCOMPARE(selectedRows(), QList<int>{2});
  QCOMPARE(edit(2)->text(), QString("丙"));
  QTest::keyClicks(list(), "15");
  QCOMPARE(selectedRows(), QList<int>{3});
  QVERIFY(script_->messages.isEmpty());
}

void FlowsTest::longListScrollsWithItsSelection() {
  // More rows than the list shows: the outside scroll bar counts rows.
  constexpr int kRows = 300;
  QList<QByteArray> records;
  for (int i = 0; i < kRows; ++i) records << int32le(10 + i) + int32le(i * 7);
  const QString path = dir_.filePath("HonorBase.tbl");
  writeFile(path, tableBytes(kRows, records));
  open("THonorBase", path);
  auto* vertical = child<QScrollBar>(window_.get(), "ScrollBar2");
  QVERIFY(vertical->isVisible());
  QVERIFY(!child<QScrollBar>(window_.get(), "ScrollBar1")->isVisible());
  const int page = vertical->pageStep();
  QVERIFY(page > 1 && page < kRows);
  const int rowHeight = list()->visualRect(list()->model()->index(0, 0)).height();
  QCOMPARE(page, list()->viewport()->height() / rowHeight);
  QCOMPARE(vertical->maximum(), kRows - page);

  auto shown = [this](int row) {
    return list()->viewport()->rect().contains(list()->visualRect(list()->model()->index(row, 1)));
  };
  // The keys move the selection and the list follows it.
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_End);
  QCOMPARE(selectedRows(), QList<int>{kRows - 1});
  QCOMPARE(edit(1)->text(), QString::number(10 + kRows - 1));
  QCOMPARE(vertical->value(), vertical->maximum());
  QVERIFY(shown(kRows - 1));

  // Dragging the outside bar scrolls the rows; a click picks the row under it.
  vertical->setValue(100);
  QCOMPARE(list()->indexAt(QPoint(5, 1)).row(), 100);
  QVERIFY(!shown(99) && shown(100));
  selectRow(102);
  QCOMPARE(selectedRows(), QList<int>{102});
  QCOMPARE(edit(2)->text(), QString::number(102 * 7));
  for (int i = 0; i < 3; ++i) QTest::keyClick(list(), Qt::Key_Up);
  QCOMPARE(selectedRows(), QList<int>{99});
  QCOMPARE(vertical->value(), 99);
  QTest::keyClick(list(), Qt::Key_PageDown);
  QCOMPARE(selectedRows(), QList<int>{99 + page});
  QVERIFY(shown(99 + page));

  // Delete and Add change how far the list scrolls.
  click("spSkinXFormButton2");
  QCOMPARE(vertical->maximum(), kRows - 1 - page);
  typeText(edit(1), "5000");
  click("spSkinXFormButton1");
  QCOMPARE(vertical->maximum(), kRows - page);
  QCOMPARE(script_->messages, (QStringList{"删除成功", "增加成功"}));
  QCOMPARE(list()->model()->index(kRows - 1, 0).data().toString(), QString("5000"));
}

// The window opens and its buttons do nothing, as for any file it cannot
// use; the list's place says why.
void FlowsTest::fileThatCannotBeOpenedSaysWhy_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("expected");
  QTest::newRow("missing") << "missing"
                           << "无法打开：文件不存在";
  QTest::newRow("folder") << "folder"
                          << "无法打开：不是普通文件";
  QTest::newRow("pipe") << "pipe"
                        << "无法打开：不是普通文件";
  QTest::newRow("held by another writer") << "held"
                                          << "无法打开：文件正被其他程序写入";
  QTest::newRow("2 GiB") << "large"
                         << "无法打开：文件达到 2 GiB，太大";
  QTest::newRow("read-only") << "readonly"
                             << "无法打开：文件只读或没有写入权限";
}

void FlowsTest::fileThatCannotBeOpenedSaysWhy() {
  QFETCH(QString, kind);
  QFETCH(QString, expected);
  const QString path = dir_.filePath("ObjectUp.tbl");
  const QByteArray start = tableBytes(1, {pair(1, 10)});
  tbl::OpenResult holder;
  if (kind == "folder") {
    QVERIFY(QDir().mkpath(path));
  } else if (kind == "pipe") {
#ifdef _WIN32
    QSKIP("Windows keeps its pipes apart from the folders' files");
#else
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
  } else if (kind == "large") {
    QFile big(path);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64{1} << 31));
  } else if (kind != "missing") {
    writeFile(path, start);
    if (kind == "held") {
      holder = tbl::openTableFile(QFile::encodeName(path).toStdString(), tbl::OpenMode::ReadWrite);
      QVERIFY(holder.file);
    } else if (kind == "readonly") {
      QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
      // Root writes to read-only files, also as a Windows program under Wine.
      if (QFile probe(path); probe.open(QIODevice::ReadWrite)) {
        probe.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QSKIP("this user writes to read-only files (root)");
      }
    }
  }

  open("TObjectUp", path);
  QCOMPARE(list()->emptyText(), expected);
  QCOMPARE(list()->model()->rowCount(), 0);
  // It looks as inert as it is: greyed buttons, boxes that take no typing.
  for (const char* button : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"})
    QVERIFY(!child<QPushButton>(window_.get(), button)->isEnabled());
  QVERIFY(child<QPushButton>(window_.get(), "spSkinXFormButton4")->isEnabled());
  QVERIFY(edit(1)->isReadOnly());
  edit(1)->setText("2");
  click("spSkinXFormButton1");
  click("spSkinXFormButton3");
  QTest::keyClick(edit(1), Qt::Key_N, Qt::ControlModifier);
  QVERIFY(script_->messages.isEmpty());
  if (kind == "held" || kind == "readonly") QCOMPARE(readFile(path), start);
  window_->reject();
  window_.reset();
  if (kind == "readonly") QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QFile::remove(path);
  QDir().rmdir(path);
}

// The rows are what the length makes of the file; a note beneath them says
// when the length or the count header does not fit the table.
void FlowsTest::lengthThatDoesNotFitIsNoted_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("note");
  QTest::addColumn<bool>("writable");
  const QByteArray two = tableBytes(2, {pair(1, 10), pair(2, 20)});
  QTest::newRow("fits") << two << 2 << QString() << true;
  QTest::newRow("empty file") << QByteArray() << 0 << QString() << true;
  QTest::newRow("stray bytes") << two + "xyz" << 2 << "末尾多出 3 字节，增加或删除记录时将截去"
                               << true;
  // A disagreeing count header is most likely another table's file: shown,
  // never written.
  QTest::newRow("count header disagrees")
      << tableBytes(5, {pair(1, 10), pair(2, 20)}) << 2
      << "文件头记为 5 条，按长度是 2 条：可能不是本表的文件，只读打开" << false;
  // An ObjectBase.tbl of one record: 2352 bytes are 294 pairs.
  QTest::newRow("another table's file")
      << tableBytes(1, {object(1001, "青铜剑")}) << 294
      << "文件头记为 1 条，按长度是 294 条：可能不是本表的文件，只读打开" << false;
  QTest::newRow("shorter than a header") << QByteArray("ab") << 0 << "末尾多出 2 字节" << true;
}

void FlowsTest::lengthThatDoesNotFitIsNoted() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, rows);
  QFETCH(QString, note);
  QFETCH(bool, writable);
  const QString path = dir_.filePath("ObjectUp.tbl");
  writeFile(path, bytes);
  open("TObjectUp", path);
  QCOMPARE(list()->model()->rowCount(), rows);
  for (const char* button : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"})
    QCOMPARE(child<QPushButton>(window_.get(), button)->isEnabled(), writable);
  QCOMPARE(edit(1)->isReadOnly(), !writable);
  if (!writable) {
    // No click or key writes, and the file is not held: another program may
    // write it.
    for (const char* button : {"spSkinXFormButton1", "spSkinXFormButton2", "spSkinXFormButton3"})
      click(button);
    QTest::keyClick(edit(1), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(edit(1), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(edit(1), Qt::Key_Delete);
    QCOMPARE(readFile(path), bytes);
    QVERIFY(script_->messages.isEmpty());
    QVERIFY(
        tbl::openTableFile(QFile::encodeName(path).toStdString(), tbl::OpenMode::ReadWrite).file);
  }
  QLabel* shown = list()->note();
  if (note.isEmpty()) {
    QVERIFY(!shown || shown->isHidden());
    return;
  }
  QVERIFY(shown && shown->isVisible());
  QVERIFY2(shown->text().contains(note), qPrintable(shown->text()));
  QVERIFY(shown->toolTip().contains(QString::number(bytes.size())));
  // Inside the list, beneath the rows, covering none of them.
  QVERIFY(list()->rect().contains(shown->geometry()));
  QVERIFY(list()->viewport()->geometry().bottom() < shown->geometry().top());
  QVERIFY(script_->messages.isEmpty());

  // Delete cuts the stray bytes (as Add does), and the note goes with them.
  if (writable && rows > 0) {
    click("spSkinXFormButton2");
    QCOMPARE(script_->messages, QStringList{"删除成功"});
    QCOMPARE(readFile(path), tableBytes(1, {pair(2, 20)}));
    QVERIFY(shown->isHidden());
  }
}

// A change left half done (a killed tblcli, a crash) is rolled back when the
// window opens, and the note beneath the list says so.
void FlowsTest::rolledBackChangeIsSaid() {
  const QString path = dir_.filePath("ObjectUp.tbl");
  const QByteArray start = tableBytes(2, {pair(1, 10), pair(2, 20)});
  writeFile(path, start);
  {
    const std::string name = QFile::encodeName(path).toStdString();
    tbl::OpenResult table = tbl::openTableFile(name, tbl::OpenMode::ReadWrite);
    QVERIFY(table.file);
    auto place = tbl::journalPlaceFor(name);
    tbl::JournaledChange change(*table.file, *place);
    change.keep(0, start.size());
    QVERIFY(!change.begin());
    const QByteArray half = int32le(3) + pair(7, 70);
    QVERIFY(table.file->writeAt(0, half.constData(), static_cast<std::size_t>(half.size())));
  }  // killed here: neither committed nor rolled back
  QVERIFY(QFile::exists(path + "-journal"));

  open("TObjectUp", path);
  QCOMPARE(readFile(path), start);
  QVERIFY(!QFile::exists(path + "-journal"));
  QCOMPARE(list()->model()->rowCount(), 2);
  QLabel* note = list()->note();
  QVERIFY(note && note->isVisible());
  QCOMPARE(note->text(), QString("上次未完成的修改已撤销，表已恢复原样"));
  QVERIFY(child<QPushButton>(window_.get(), "spSkinXFormButton1")->isEnabled());
  QVERIFY(script_->messages.isEmpty());
}

// A text that is not an integer stores the field's default; the box says so
// while it holds it, and shows what was stored after a Save.
void FlowsTest::integerBoxSaysWhatItStores() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(1, {object(1, "甲")}));
  open("TObjectBase", path);
  QLineEdit* box = edit(3);
  QCOMPARE(box->toolTip(), QString("32 位整数"));
  QVERIFY(box->styleSheet().isEmpty());

  const struct {
    const char* typed;
    bool marked;
    const char* shownAfterSave;
  } cases[] = {{"12abc", true, "0"}, {"$FF", false, "255"}, {" -7", false, "-7"}};
  for (const auto& c : cases) {
    typeText(box, c.typed);
    QCOMPARE(box->styleSheet().contains("#FFF4CC"), c.marked);
    QCOMPARE(box->toolTip(), c.marked ? QString("不是整数：保存时写入 0") : QString("32 位整数"));
    click("spSkinXFormButton3");
    QCOMPARE(script_->messages.last(), QString("保存成功"));
    // Beneath the message: what was stored instead of a text that is not
    // an integer.
    QCOMPARE(
        script_->details.last(),
        c.marked ? QString("最大数量（Edit3）：“%1”不是整数，已写入 0").arg(c.typed) : QString());
    QCOMPARE(box->text(), QString(c.shownAfterSave));
    QVERIFY(box->styleSheet().isEmpty());
    QCOMPARE(readFile(path).mid(4 + 68, 4), int32le(box->text().toInt()));
  }
  typeText(box, "");
  QCOMPARE(box->toolTip(), QString("32 位整数；空：保存时写入 0"));
  QVERIFY(!box->styleSheet().contains("#FFF4CC"));

  // Add names every such box, one line each; an empty box is not named.
  typeText(edit(1), "2147483648");
  typeText(edit(4), "x");
  click("spSkinXFormButton1");
  QCOMPARE(script_->messages.last(), QString("增加成功"));
  QCOMPARE(script_->details.last(), QString("编号（Edit1）：“2147483648”不是整数，已写入 0\n"
                                            "类型（Edit4）：“x”不是整数，已写入 0"));
  QCOMPARE(readFile(path).mid(4 + kObjectSize, 4), int32le(0));
}

// Ctrl+N adds and Ctrl+S saves from wherever the focus is, as the buttons
// do; their tooltips say so.
void FlowsTest::keysAddAndSave() {
  const QString path = dir_.filePath("ObjectUp.tbl");
  writeFile(path, tableBytes(1, {pair(1, 10)}));
  open("TObjectUp", path);
  QVERIFY(child<QPushButton>(window_.get(), "spSkinXFormButton1")->toolTip().contains("Ctrl+N"));
  QVERIFY(child<QPushButton>(window_.get(), "spSkinXFormButton3")->toolTip().contains("Ctrl+S"));
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));

  typeText(edit(2), "11");
  QTest::keyClick(edit(2), Qt::Key_S, Qt::ControlModifier);
  QCOMPARE(script_->messages, QStringList{"保存成功"});
  typeText(edit(1), "2");
  QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(script_->messages, (QStringList{"保存成功", "增加成功"}));
  QCOMPARE(readFile(path), tableBytes(2, {pair(1, 11), pair(2, 11)}));
}

// A box edited and not yet stored is tinted until Save, Add or another
// selection; the other selection still shows its record.
void FlowsTest::editedBoxIsTintedUntilStored() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(2, {object(1, "甲"), object(2, "乙")}));
  open("TObjectBase", path);
  auto tinted = [&](int box) { return edit(box)->styleSheet().contains("background"); };
  QVERIFY(!tinted(2));

  typeText(edit(2), "丙");
  QVERIFY(tinted(2) && !tinted(1));
  selectRow(1);
  QCOMPARE(edit(2)->text(), QString("乙"));
  QVERIFY(!tinted(2));

  typeText(edit(2), "丁");
  click("spSkinXFormButton3");
  QVERIFY(!tinted(2));

  typeText(edit(2), "戊");
  click("spSkinXFormButton1");
  QCOMPARE(script_->messages, (QStringList{"保存成功", "增加成功"}));
  QCOMPARE(edit(2)->text(), QString("戊"));  // Add keeps the texts
  QVERIFY(!tinted(2));
  // Kept as stored: a second Add stores the same texts.
  click("spSkinXFormButton1");
  QCOMPARE(list()->model()->index(3, 1).data().toString(), QString("戊"));
}

// A text wider than its box shows whole in the box's tooltip, beside its
// size; a text that fits keeps the bare size.
void FlowsTest::longTextShowsInItsTooltip() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  const QString longName = QString(20, u'剑');
  writeFile(path, tableBytes(2, {object(1, "甲"), object(2, longName)}));
  open("TObjectBase", path);
  // In the list too: a name cut off in its column shows whole; one that
  // fits has no tooltip of its own.
  const auto hover = [&](int row) {
    const QPoint at = list()->visualRect(list()->model()->index(row, 1)).center();
    QHelpEvent help(QEvent::ToolTip, at, list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list()->viewport(), &help);
  };
  hover(1);
  QTRY_COMPARE(QToolTip::text(), longName);
  QToolTip::hideText();
  QTRY_VERIFY(!QToolTip::isVisible());
  hover(0);
  QVERIFY(!QToolTip::isVisible() || QToolTip::text() != "甲");
  QCOMPARE(edit(2)->toolTip(), QString("2 / 63 字节"));
  const QString longText = QString(30, u'剑') + "<b>";
  typeText(edit(2), longText);
  const QString tip = edit(2)->toolTip();
  QVERIFY2(tip.contains(longText.toHtmlEscaped()) && tip.contains("63 / 63 字节"), qPrintable(tip));
}

// A file step that fails: the system's words beneath 增加失败.
void FlowsTest::fileFailureIsToldBeneathTheMessage() {
  const QString path = dir_.filePath("ObjectUp.tbl");
  const QByteArray start = tableBytes(1, {pair(1, 10)});
  writeFile(path, start);
  open("TObjectUp", path);
  typeText(edit(1), "2");
#ifdef _WIN32
  QSKIP(
      "Windows has no limit on the size of a program's files (RLIMIT_FSIZE) to fail a write with");
#else
  struct rlimit saved {};
  QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(start.size());
  QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  // The box is wide enough for the reason to stand on one or two lines.
  int lines = 0;
  script_->onMessage = [&](QMessageBox& box) {
    box.show();
    if (auto* reason = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
      lines = reason->height() / reason->fontMetrics().lineSpacing();
    box.hide();
    return int(QMessageBox::Ok);
  };
  click("spSkinXFormButton1");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  QVERIFY2(lines >= 1 && lines <= 2, qPrintable(QString::number(lines)));

  QCOMPARE(script_->messages, QStringList{"增加失败"});
  QCOMPARE(script_->titles, QStringList{"信息"});
  const QString details = script_->details.last();
  QVERIFY2(details.endsWith("：文件太大"), qPrintable(details));
  QVERIFY2(details.contains("失败"), qPrintable(details));  // the step, in the window's words
  QCOMPARE(list()->model()->rowCount(), 1);
#endif
}

void FlowsTest::findSelectsTheNextMatch() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(4, {object(1, "青铜剑"), object(2, "铁剑"), object(3, "布衣"),
                                 object(4, "青铜甲")}));
  open("TObjectBase", path);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  auto* find = child<tblgui::FindBar>(window_.get(), "FindBar");
  QVERIFY(find->isHidden());

  QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
  QVERIFY(find->isVisible());
  QVERIFY(find->edit()->hasFocus());

  // Each step: what is done, then the selected row, the name shown and the word.
  typeText(find->edit(), "青铜");  // the current record matches
  QCOMPARE(selectedRows(), QList<int>{0});
  QCOMPARE(find->status(), QString());
  QTest::keyClick(find->edit(), Qt::Key_Return);
  QCOMPARE(selectedRows(), QList<int>{3});
  QCOMPARE(edit(2)->text(), QString("青铜甲"));
  QTest::keyClick(find->edit(), Qt::Key_F3);
  QCOMPARE(selectedRows(), QList<int>{0});
  QCOMPARE(edit(2)->text(), QString("青铜剑"));
  QCOMPARE(find->status(), QString("从头找起"));
  typeText(find->edit(), "布");
  QCOMPARE(selectedRows(), QList<int>{2});
  QCOMPARE(edit(1)->text(), QString("3"));
  // Nothing found: back where this search began, not on the partial match.
  typeText(find->edit(), "布金");
  QCOMPARE(find->status(), QString("未找到"));
  QCOMPARE(selectedRows(), QList<int>{0});
  QCOMPARE(edit(2)->text(), QString("青铜剑"));
  // A record chosen in the list begins the next search.
  selectRow(1);
  typeText(find->edit(), "青");
  QCOMPARE(selectedRows(), QList<int>{3});
  typeText(find->edit(), "青铜金");
  QCOMPARE(selectedRows(), QList<int>{1});
  QCOMPARE(edit(2)->text(), QString("铁剑"));

  QTest::keyClick(find->edit(), Qt::Key_Escape);
  QVERIFY(find->isHidden());
  QVERIFY(window_->isVisible());  // Esc closes the find box, not the window
  QVERIFY(script_->messages.isEmpty());
}

// Another program renames a file over the table (as git checkout does):
// the window notices by itself, Save writes nothing and says why, and
// 重新打开 shows the file now at the path.
void FlowsTest::fileReplacedUnderTheWindowTakesNoChange() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  writeFile(path, tableBytes(2, {object(1, "甲"), object(2, "乙")}));
  open("TObjectBase", path);
  selectRow(1);
  const QByteArray theirs = tableBytes(3, {object(1, "甲"), object(2, "丙"), object(3, "丁")});
  const QString other = dir_.filePath("checkout.tmp");
  writeFile(other, theirs);
  if (!renamedOver(other, path)) {
#ifdef _WIN32
    QSKIP("Windows lets no program rename a file over a table held open by the window");
#endif
    QFAIL("the rename over the table failed");
  }

  // Noticed without a change, by the watch on the file (and asked about,
  // once, if the window is in front: declined here).
  QStringList buttons;
  bool reopen = false;
  script_->onMessage = [&](QMessageBox& box) {
    QAbstractButton* chosen = box.button(QMessageBox::Ok);
    for (QAbstractButton* button : box.buttons()) {
      buttons << button->text();
      if (reopen && button->text() == "重新打开") chosen = button;
    }
    chosen->click();
    return 0;
  };
  QTRY_VERIFY(window_->replaced());
  QVERIFY2(list()->note()->text().contains("文件已被其他程序替换"),
           qPrintable(list()->note()->text()));
  QVERIFY(script_->messages.count("文件已被替换") <= 1);

  // A Save writes nothing, says why and offers to reopen.
  script_->messages.clear();
  typeText(edit(2), "改");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages, QStringList{"保存失败"});
  QVERIFY2(script_->details.last().contains("请重新打开"), qPrintable(script_->details.last()));
  QVERIFY(buttons.contains("重新打开"));
  QCOMPARE(readFile(path), theirs);
  QCOMPARE(list()->model()->rowCount(), 2);

  // Reopened: the file at the path, at the record shown before.
  reopen = true;
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages.size(), 2);
  QCOMPARE(readFile(path), theirs);
  QCOMPARE(list()->model()->rowCount(), 3);
  QVERIFY(!window_->replaced());
  QCOMPARE(selectedRows(), QList<int>{1});
  QCOMPARE(edit(2)->text(), QString("丙"));
  QVERIFY(!list()->note() || !list()->note()->text().contains("替换"));
  typeText(edit(2), "戊");
  click("spSkinXFormButton3");
  QCOMPARE(script_->messages.last(), QString("保存成功"));
  QCOMPARE(readFile(path), tableBytes(3, {object(1, "甲"), object(2, "戊"), object(3, "丁")}));

  // Replaced again, while the window is in front: it asks at once.
  writeFile(other, theirs);
  QVERIFY(renamedOver(other, path));
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  QTRY_COMPARE(script_->messages.size(), 4);
  QCOMPARE(script_->messages.last(), QString("文件已被替换"));
  QVERIFY(!window_->replaced());
  QCOMPARE(edit(2)->text(), QString("丙"));  // reopened
  QCOMPARE(readFile(path), theirs);
}

// Ctrl+Z takes back Save, Add and Delete one by one, each a change of the
// file that says what it undid; Ctrl+Y and Ctrl+Shift+Z do them again;
// texts a selection replaced come back first, and a box's own typing is
// taken back before anything else.
void FlowsTest::undoAndRedoTakeBackChangesAndTypedTexts() {
  const QString path = dir_.filePath("ObjectBase.tbl");
  const QByteArray a = object(1001, "青铜剑"), b = object(1002, "铁剑"), c = object(2001, "布衣");
  const QByteArray start = tableBytes(3, {a, b, c});
  writeFile(path, start);
  open("TObjectBase", path);
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) {
    QTest::keyClick(list(), k, m);
  };

  selectRow(1);
  typeText(edit(2), "长剑");
  click("spSkinXFormButton3");
  const QByteArray saved = tableBytes(3, {a, object(1002, "长剑"), c});
  QCOMPARE(readFile(path), saved);
  typeText(edit(3), "5");
  click("spSkinXFormButton1");  // appended: 1002 长剑 with 5
  QByteArray added = object(1002, "长剑");
  added.replace(68, 4, int32le(5));
  const QByteArray withAdded = tableBytes(4, {a, object(1002, "长剑"), c, added});
  QCOMPARE(readFile(path), withAdded);
  selectRow(0);
  click("spSkinXFormButton2");
  const QByteArray deleted = tableBytes(3, {object(1002, "长剑"), c, added});
  QCOMPARE(readFile(path), deleted);
  script_->messages.clear();
  script_->details.clear();

  // Back, one change at a time.
  key(Qt::Key_Z);
  QCOMPARE(readFile(path), withAdded);
  QCOMPARE(selectedRows(), QList<int>{0});  // the record put back, shown
  QCOMPARE(edit(2)->text(), QString("青铜剑"));
  key(Qt::Key_Z);
  QCOMPARE(readFile(path), saved);
  QVERIFY(selectedRows().isEmpty());
  key(Qt::Key_Z);
  QCOMPARE(readFile(path), start);
  QCOMPARE(selectedRows(), QList<int>{1});
  QCOMPARE(edit(2)->text(), QString("铁剑"));
  key(Qt::Key_Z);  // nothing left: nothing happens
  QCOMPARE(script_->messages, (QStringList{"撤销成功", "撤销成功", "撤销成功"}));
  QCOMPARE(script_->details, (QStringList{"撤销了删除：第 1 条记录（编号 1001）",
                                          "撤销了增加：第 4 条记录（编号 1002）",
                                          "撤销了保存：第 2 条记录（编号 1002）"}));
  QCOMPARE(list()->model()->rowCount(), 3);

  // And forward again.
  key(Qt::Key_Y);
  QCOMPARE(readFile(path), saved);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(readFile(path), withAdded);
  QCOMPARE(selectedRows(), QList<int>{3});
  QCOMPARE(script_->messages.last(), QString("重做成功"));
  QCOMPARE(script_->details.last(), QString("重做了增加：第 4 条记录（编号 1002）"));

  // Texts typed on a record and replaced by selecting another come back.
  script_->messages.clear();
  selectRow(0);
  typeText(edit(2), "未保存");
  selectRow(2);
  QCOMPARE(edit(2)->text(), QString("布衣"));
  key(Qt::Key_Z);
  QCOMPARE(selectedRows(), QList<int>{0});
  QCOMPARE(edit(2)->text(), QString("未保存"));
  QVERIFY(script_->messages.isEmpty());
  QCOMPARE(readFile(path), withAdded);

  // In a box with typing of its own, Ctrl+Z takes that back first.
  edit(3)->setFocus();
  QTest::keyClicks(edit(3), "7");
  const QString typed = edit(3)->text();
  QTest::keyClick(edit(3), Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(edit(3)->text() != typed);
  QVERIFY(script_->messages.isEmpty());
  QCOMPARE(readFile(path), withAdded);
}

QTEST_MAIN(FlowsTest)
#include "flows_test.moc"
