// The rules file beside a table, in the editor: the boxes the selected
// record breaks are marked as a refused text is, the note beneath the rows
// counts what refers to the record (counted off the event loop), and a rules
// file that cannot be used is one line there. Nothing is refused for them.
// Refs and unique boxes hold the record against other records: the marks
// follow selection, Add, Save and Delete.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "UnitMain.h"
#include "catalogue.h"
#include "field_box.h"
#include "qt_text.h"
#include "record_list_model.h"
#include "record_list_view.h"
#include "table_windows.h"
#include "test_support.h"

using namespace tbltest;

namespace {

// HairColour: key, a 32-byte text, colour, price (44 bytes).
QByteArray colour(qint32 key, qint32 price) {
  return int32le(key) + textField(gbk(QStringLiteral("红")), 32) + int32le(1) + int32le(price);
}

// HairColour with a name given as raw bytes, padded with zeros.
QByteArray rawNamed(qint32 key, const QByteArray& name, qint32 colour, qint32 price) {
  return int32le(key) + textField(name, 32) + int32le(colour) + int32le(price);
}

QByteArray named(qint32 key, const QString& name, qint32 colour = 1, qint32 price = 0) {
  return rawNamed(key, gbk(name), colour, price);
}

// CountryMaterial: key, item, kind, class (16 bytes).
QByteArray material(qint32 key, qint32 item) {
  return int32le(key) + int32le(item) + int32le(1) + int32le(1);
}

}  // namespace

class RulesTest : public QObject {
  Q_OBJECT

 private slots:
  void brokenBoxesAreMarkedAndReferencesCounted();
  void aRulesFileThatCannotBeUsedIsOneLine_data();
  void aRulesFileThatCannotBeUsedIsOneLine();
  void aRulesFileThatIsAFolderIsSaid();
  void aRefToATableNotInTheFolderIsNoted();
  void aWarningIsFramedApartFromAnError();
  void aRefBoxNamesTheRecordItPointsAt();
  void aReferenceIsFollowedAndLeftAgain();
  void theReferringRecordsAreEachAJump();
  void recordsThatBreakARuleAreMarkedAndF8GoesToThem();
  void aBoxTwoRulesNameCountsOnce();
  void refAndUniqueMarks_data();
  void refAndUniqueMarks();
  void marksFollowChanges_data();
  void marksFollowChanges();

 private:
  std::unique_ptr<tblgui::TableWindow> open(const QString& path) {
    auto window = tblgui::createTableWindow(*tbl::findTable("HairColour.tbl"), path);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    return window;
  }

  // A folder with the rules, HairColour.tbl and, when there are any
  // materials, CountryMaterial.tbl; the window opened on HairColour.
  std::unique_ptr<tblgui::TableWindow> openIn(const QTemporaryDir& dir, const QByteArray& rules,
                                              const QList<QByteArray>& colours,
                                              const QList<QByteArray>& materials = {}) {
    writeFile(dir.filePath("tblrules.toml"), rules);
    if (!materials.isEmpty()) {
      writeFile(dir.filePath("CountryMaterial.tbl"),
                tableBytes(static_cast<qint32>(materials.size()), materials));
    }
    const QString path = dir.filePath("HairColour.tbl");
    writeFile(path, tableBytes(static_cast<qint32>(colours.size()), colours));
    return open(path);
  }

  // HairColour's colour refers to a CountryMaterial, its price to one of
  // its own keys; names and keys are unique; CountryMaterial's item refers
  // to a HairColour (so the note counts once the other table is read).
  std::unique_ptr<tblgui::TableWindow> openWithRefs(const QTemporaryDir& dir,
                                                    const QList<QByteArray>& colours) {
    return openIn(dir,
                  "[[ref]]\nfrom = \"HairColour.Edit3\"\nto = \"CountryMaterial.Edit1\"\n"
                  "[[ref]]\nfrom = \"HairColour.Edit4\"\nto = \"HairColour.Edit1\"\n"
                  "[[unique]]\nbox = \"HairColour.Edit2\"\n"
                  "[[unique]]\nbox = \"HairColour.Edit1\"\n"
                  "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n",
                  colours, {material(1, 10), material(2, 0)});
  }

  // Selects a row as a user does (the first is selected at open), and
  // waits until the other table is read.
  static void select(tblgui::TableWindow* window, int row) {
    auto* list = child<tblgui::RecordListView>(window, "ListView1");
    if (list->selectionModel()->currentIndex().row() != row) {
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualRect(list->model()->index(row, 0)).center());
    }
    QTRY_VERIFY(list->note() && list->note()->text().contains(QStringLiteral("被其他表引用")));
  }

  // A box's mark: its tooltip while framed red, else empty.
  static QString markOf(tblgui::TableWindow* window, const QString& box) {
    auto* edit = child<QLineEdit>(window, box);
    return edit->styleSheet().contains("red") ? edit->toolTip() : QString();
  }

  QTemporaryDir dir_;
};

void RulesTest::brokenBoxesAreMarkedAndReferencesCounted() {
  ModalScript script;
  writeFile(dir_.filePath("tblrules.toml"),
            "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
            "[[range]]\nbox = \"HairColour.Edit4\"\nmin = 0\nmax = 100\n");
  writeFile(dir_.filePath("CountryMaterial.tbl"),
            tableBytes(3, {material(1, 10), material(2, 10), material(3, 11)}));
  const QString path = dir_.filePath("HairColour.tbl");
  writeFile(path, tableBytes(2, {colour(10, 150), colour(11, 5)}));
  auto window = open(path);
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  auto* price = child<QLineEdit>(window.get(), "Edit4");

  QVERIFY(price->styleSheet().contains("red"));
  QCOMPARE(price->toolTip(), QStringLiteral("超出范围 0–100（tblrules.toml:4）"));
  QVERIFY(!child<QLineEdit>(window.get(), "Edit3")->styleSheet().contains("red"));
  QTRY_VERIFY(list->note() && list->note()->text().contains(QStringLiteral("被其他表引用 2 处")));

  // The next record breaks nothing; one record refers to it.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(1, 0)).center());
  QVERIFY(!price->styleSheet().contains("red"));
  QCOMPARE(list->note()->text(), QStringLiteral("被其他表引用 1 处"));

  // Added, the new record is in the boxes, and the line is about it, not
  // about the record the list still selects.
  typeText(child<QLineEdit>(window.get(), "Edit1"), "12");
  QTest::mouseClick(child<QPushButton>(window.get(), "spSkinXFormButton1"), Qt::LeftButton);
  QCOMPARE(script.messages, QStringList{QStringLiteral("增加成功")});
  QCOMPARE(list->note()->text(), QStringLiteral("被其他表引用 0 处"));
  script.messages.clear();

  // Save is not stopped by a rule: the broken value is written as typed.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 0)).center());
  QTest::mouseClick(child<QPushButton>(window.get(), "spSkinXFormButton3"), Qt::LeftButton);
  QCOMPARE(script.messages, QStringList{QStringLiteral("保存成功")});
  QCOMPARE(readFile(path).mid(4 + 40, 4), int32le(150));
  window->reject();
}

void RulesTest::aRulesFileThatCannotBeUsedIsOneLine_data() {
  QTest::addColumn<QByteArray>("rules");
  QTest::addColumn<QString>("why");  // after the place
  QTest::newRow("no box") << QByteArray("[[range]]\nbox = \"HairColour.Edit99\"\n")
                          << QStringLiteral("tblrules.toml:2:7：HairColour.tbl 中没有“Edit99”框");
  QTest::newRow("TOML") << QByteArray("[[range]\nbox = 1\n")
                        << QStringLiteral("tblrules.toml:1:9：不是正确的 TOML 写法");
  QTest::newRow("needs a box") << QByteArray("[[range]]\nmin = 1\n")
                               << QStringLiteral("tblrules.toml:1:1：[[range]] 缺少 box");
  QTest::newRow("text box") << QByteArray("[[range]]\nbox = \"HairColour.Edit2\"\n")
                            << QStringLiteral(
                                   "tblrules.toml:2:7：range 规则只用于整数框，HairColour.tbl 的 "
                                   "Edit2 是文字框");
}

// In Chinese, also where the TOML reader words the fault: its words go to
// the tooltip.
void RulesTest::aRulesFileThatCannotBeUsedIsOneLine() {
  QFETCH(QByteArray, rules);
  QFETCH(QString, why);
  ModalScript script;
  QTemporaryDir dir;
  writeFile(dir.filePath("tblrules.toml"), rules);
  const QString path = dir.filePath("HairColour.tbl");
  writeFile(path, tableBytes(1, {colour(10, 150)}));
  auto window = open(path);
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QVERIFY(list->note() && list->note()->isVisible());
  const QString note = list->note()->text();
  QVERIFY2(note.startsWith(QStringLiteral("规则文件无法使用：")), qPrintable(note));
  QVERIFY2(note.endsWith(why), qPrintable(note));
  QVERIFY(!note.contains('\n'));
  if (rules.startsWith("[[range]\n")) QVERIFY(!list->note()->toolTip().isEmpty());
  QVERIFY(script.messages.isEmpty());
  window->reject();
}

// Only a missing rules file means no rules; a folder in its place is said.
void RulesTest::aRulesFileThatIsAFolderIsSaid() {
  ModalScript script;
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir("tblrules.toml"));
  const QString path = dir.filePath("HairColour.tbl");
  writeFile(path, tableBytes(1, {colour(10, 150)}));
  auto window = open(path);
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QVERIFY(list->note() && list->note()->isVisible());
  QVERIFY2(list->note()->text().endsWith(QStringLiteral("tblrules.toml：无法读取")),
           qPrintable(list->note()->text()));
  QCOMPARE(list->note()->toolTip(), QStringLiteral("is a folder"));
  QVERIFY(script.messages.isEmpty());
  window->reject();
}

void RulesTest::aWarningIsFramedApartFromAnError() {
  ModalScript script;
  QTemporaryDir dir;
  auto window = openIn(dir,
                       "[[range]]\nbox = \"HairColour.Edit4\"\nmax = 100\nseverity = \"warning\"\n"
                       "[[set]]\nbox = \"HairColour.Edit3\"\nvalues = [2]\n",
                       {colour(10, 150)});
  auto* price = child<QLineEdit>(window.get(), "Edit4");
  auto* kind = child<QLineEdit>(window.get(), "Edit3");
  QVERIFY2(price->styleSheet().contains("dashed") && !price->styleSheet().contains("red"),
           qPrintable(price->styleSheet()));
  QVERIFY2(price->toolTip().startsWith(QStringLiteral("警告：超出范围")),
           qPrintable(price->toolTip()));
  QVERIFY(kind->styleSheet().contains("red"));
  QVERIFY(!kind->toolTip().contains(QStringLiteral("警告")));
  window->reject();
}

// Beside the number, the list text of the record a ref points at, in this
// table or another; a value no record holds says so.
void RulesTest::aRefBoxNamesTheRecordItPointsAt() {
  ModalScript script;
  QTemporaryDir dir;
  // Colour 1 is material 1 (whose list shows its item, 10); price 11 is
  // the second colour, 蓝; colour 9 and price 99 are nobody.
  auto window = openWithRefs(
      dir, {named(10, QStringLiteral("红"), 1, 11), named(11, QStringLiteral("蓝"), 9, 99)});
  const auto reference = [&](const char* box) {
    for (tblgui::FieldBox* b : window->findChildren<tblgui::FieldBox*>())
      if (b->row().box == box) return b->shownReference();
    return QString("no box");
  };
  QTRY_COMPARE(reference("Edit3"), QString("10"));
  QCOMPARE(reference("Edit4"), QStringLiteral("蓝"));
  QVERIFY(child<QLineEdit>(window.get(), "Edit4")->toolTip().contains(QStringLiteral("引用：蓝")));
  QCOMPARE(reference("Edit1"), QString());
  select(window.get(), 1);
  QTRY_COMPARE(reference("Edit3"), QStringLiteral("（无此记录）"));
  QCOMPARE(reference("Edit4"), QStringLiteral("（无此记录）"));
  // Typing another value takes the name away: it was about the old one.
  typeText(child<QLineEdit>(window.get(), "Edit4"), "10");
  QCOMPARE(reference("Edit4"), QString());
  QVERIFY(script.messages.isEmpty());
  window->reject();
}

// F12 follows a reference into the other table's window (one window at a
// time), Ctrl+click one within the table; Alt+Left comes back step by step.
void RulesTest::aReferenceIsFollowedAndLeftAgain() {
  QTemporaryDir dir;
  writeFile(dir.filePath("tblrules.toml"),
            "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
            "[[ref]]\nfrom = \"HairColour.Edit4\"\nto = \"HairColour.Edit1\"\n");
  writeFile(dir.filePath("CountryMaterial.tbl"), tableBytes(2, {material(1, 11), material(2, 10)}));
  writeFile(
      dir.filePath("HairColour.tbl"),
      tableBytes(2, {named(10, QStringLiteral("红")), named(11, QStringLiteral("蓝"), 1, 10)}));
  tblgui::TMainForm launcher(dir.path());
  ModalScript script;
  QStringList seen;  // each window, and each place within one: "TABLE KEY"
  int window = 0;
  script.onWindow = [&](QDialog& dialog) {
    auto& table = static_cast<tblgui::TableWindow&>(dialog);
    table.show();
    if (!QTest::qWaitForWindowExposed(&table)) return -1;
    auto* list = child<tblgui::RecordListView>(&table, "ListView1");
    const auto at = [&] {
      const int row = list->selectionModel()->currentIndex().row();
      seen << QString("%1 %2").arg(tblgui::toQString(table.layout().fileName),
                                   list->model()->index(row, 0).data().toString());
    };
    at();
    switch (window++) {
      case 0:  // CountryMaterial, item 11: into HairColour
        child<QLineEdit>(&table, "Edit2")->setFocus();
        QTest::keyClick(child<QLineEdit>(&table, "Edit2"), Qt::Key_F12);
        break;
      case 1:  // HairColour 11, price 10: within the table, then back twice
        QTest::mouseClick(child<QLineEdit>(&table, "Edit4"), Qt::LeftButton, Qt::ControlModifier);
        at();
        QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
        at();
        QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
        break;
      default:
        table.reject();
    }
    return table.result();
  };
  QVERIFY(launcher.openFile(dir.filePath("CountryMaterial.tbl")));
  QCOMPARE(seen, (QStringList{"CountryMaterial.tbl 1", "HairColour.tbl 11", "HairColour.tbl 10",
                              "HairColour.tbl 11", "CountryMaterial.tbl 1"}));
  QVERIFY(script.messages.isEmpty());
}

// 被其他表引用 N 处, clicked, lists the referring records; one chosen opens
// in its table's window, and Alt+Left comes back.
void RulesTest::theReferringRecordsAreEachAJump() {
  QTemporaryDir dir;
  writeFile(dir.filePath("tblrules.toml"),
            "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n");
  writeFile(dir.filePath("CountryMaterial.tbl"),
            tableBytes(3, {material(1, 11), material(2, 10), material(3, 10)}));
  writeFile(dir.filePath("HairColour.tbl"),
            tableBytes(2, {named(10, QStringLiteral("红")), named(11, QStringLiteral("蓝"))}));
  tblgui::TMainForm launcher(dir.path());
  ModalScript script;
  QStringList seen, entries;
  int window = 0;
  script.onWindow = [&](QDialog& dialog) {
    auto& table = static_cast<tblgui::TableWindow&>(dialog);
    table.show();
    if (!QTest::qWaitForWindowExposed(&table)) return -1;
    auto* list = child<tblgui::RecordListView>(&table, "ListView1");
    const int row = list->selectionModel()->currentIndex().row();
    seen << QString("%1 %2").arg(tblgui::toQString(table.layout().fileName),
                                 list->model()->index(row, 0).data().toString());
    if (window++ == 0) {
      if (!QTest::qWaitFor([&] {
            return list->note() && list->note()->text() == QStringLiteral("被其他表引用 2 处");
          }))
        return -1;
      QTest::mouseClick(list->note(), Qt::LeftButton);
      QMenu* menu = nullptr;
      if (!QTest::qWaitFor([&] {
            return (menu = table.findChild<QMenu*>("ReferrersMenu")) && menu->isVisible();
          }))
        return -1;
      for (QAction* action : menu->actions()) entries << action->text();
      menu->actions().at(1)->trigger();
    } else if (window == 2) {
      QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
    } else {
      table.reject();
    }
    return table.result();
  };
  QVERIFY(launcher.openFile(dir.filePath("HairColour.tbl")));
  QCOMPARE(entries,
           (QStringList{QStringLiteral("CountryMaterial.tbl 第 2 条（编号 2）物品ID（Edit2）"),
                        QStringLiteral("CountryMaterial.tbl 第 3 条（编号 3）物品ID（Edit2）")}));
  QCOMPARE(seen, (QStringList{"HairColour.tbl 10", "CountryMaterial.tbl 3", "HairColour.tbl 10"}));
  QVERIFY(script.messages.isEmpty());
}

// The list marks every record that breaks a rule (an error apart from
// warnings only); F8 goes from one to the next, round past the end; a
// record mended by Save loses its mark.
void RulesTest::recordsThatBreakARuleAreMarkedAndF8GoesToThem() {
  ModalScript script;
  QTemporaryDir dir;
  auto window = openIn(dir,
                       "[[range]]\nbox = \"HairColour.Edit4\"\nmax = 100\n"
                       "[[unique]]\nbox = \"HairColour.Edit2\"\nseverity = \"warning\"\n",
                       {named(10, QStringLiteral("红")), named(11, QStringLiteral("蓝"), 1, 150),
                        named(12, QStringLiteral("黄")), named(13, QStringLiteral("红"))});
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  const auto marks = [&] {
    QList<int> all;
    for (int row = 0; row < list->model()->rowCount(); ++row)
      all << list->model()->index(row, 0).data(tblgui::RecordListModel::MarkRole).toInt();
    return all;
  };
  QTRY_COMPARE(marks(), (QList<int>{0, 2, 0, 1}));
  const auto selected = [&] { return list->selectionModel()->currentIndex().row(); };
  QList<int> visited;
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(list, Qt::Key_F8);
    visited << selected();
  }
  QCOMPARE(visited, (QList<int>{1, 3, 1}));
  typeText(child<QLineEdit>(window.get(), "Edit4"), "50");
  QTest::mouseClick(child<QPushButton>(window.get(), "spSkinXFormButton3"), Qt::LeftButton);
  QTRY_COMPARE(marks(), (QList<int>{0, 0, 0, 1}));
  QTest::keyClick(list, Qt::Key_F8);
  QCOMPARE(selected(), 3);
  window->reject();
}

void RulesTest::aRefToATableNotInTheFolderIsNoted() {
  ModalScript script;
  QTemporaryDir dir;
  auto window =
      openIn(dir, "[[ref]]\nfrom = \"HairColour.Edit3\"\nto = \"CountryMaterial.Edit1\"\n",
             {colour(10, 150)});
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QTRY_VERIFY(list->note() && list->note()->isVisible());
  QCOMPARE(list->note()->text(),
           QStringLiteral("未检查引用：文件夹中没有 CountryMaterial.tbl（tblrules.toml:1）"));
  QCOMPARE(markOf(window.get(), "Edit3"), QString());
  window->reject();
}

// Two rules from one box to the key: a record refers once, when either
// rule counts its value as a reference (as tblcli refs lists it).
void RulesTest::aBoxTwoRulesNameCountsOnce() {
  ModalScript script;
  QTemporaryDir dir;
  auto window =
      openIn(dir,
             "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n"
             "none = [10]\n"
             "[[ref]]\nfrom = \"CountryMaterial.Edit2\"\nto = \"HairColour.Edit1\"\n",
             {colour(10, 1), colour(11, 1)}, {material(1, 10), material(2, 10), material(3, 11)});
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QTRY_VERIFY(list->note() && list->note()->isVisible());
  QCOMPARE(list->note()->text(), QStringLiteral("被其他表引用 2 处"));
  select(window.get(), 1);
  QCOMPARE(list->note()->text(), QStringLiteral("被其他表引用 1 处"));
  window->reject();
}

using Records = QList<QByteArray>;
using Marks = QMap<QString, QString>;  // box -> tooltip; boxes left out carry none

void RulesTest::refAndUniqueMarks_data() {
  QTest::addColumn<Records>("records");
  QTest::addColumn<int>("row");
  QTest::addColumn<Marks>("marks");
  const QString stray =
      QStringLiteral("CountryMaterial.tbl 中没有编号（Edit1）为 7 的记录（tblrules.toml:1）");
  QTest::newRow("ref to another table kept") << Records{named(10, "a", 2)} << 0 << Marks{};
  QTest::newRow("ref to another table broken")
      << Records{named(10, "a", 7)} << 0 << Marks{{"Edit3", stray}};
  QTest::newRow("ref's none value") << Records{named(10, "a", 0)} << 0 << Marks{};
  QTest::newRow("ref within the table kept")
      << Records{named(10, "a", 1, 11), named(11, "b")} << 0 << Marks{};
  QTest::newRow("ref within the table to the record itself")
      << Records{named(10, "a", 1, 10)} << 0 << Marks{};
  QTest::newRow("ref within the table broken")
      << Records{named(10, "a", 1, 99), named(11, "b")} << 0
      << Marks{{"Edit4", QStringLiteral(
                             "HairColour.tbl 中没有编号（Edit1）为 99 的记录（tblrules.toml:4）")}};
  QTest::newRow("unique text held by an earlier record")
      << Records{named(10, QStringLiteral("红")), named(11, "b"), named(12, QStringLiteral("红"))}
      << 2 << Marks{{"Edit2", QStringLiteral("与第 1 条记录（编号 10）重复（tblrules.toml:7）")}};
  QTest::newRow("unique text held by a later record")
      << Records{named(10, QStringLiteral("红")), named(11, QStringLiteral("红"))} << 0
      << Marks{{"Edit2", QStringLiteral("与第 2 条记录（编号 11）重复（tblrules.toml:7）")}};
  QTest::newRow("unique text ends at its first zero byte")
      << Records{rawNamed(10, QByteArray("ab\0x", 4), 1, 0),
                 rawNamed(11, QByteArray("ab\0y", 4), 1, 0)}
      << 1 << Marks{{"Edit2", QStringLiteral("与第 1 条记录（编号 10）重复（tblrules.toml:7）")}};
  QTest::newRow("unique text differs in case")
      << Records{named(10, "ab"), named(11, "AB")} << 1 << Marks{};
  QTest::newRow("unique key")
      << Records{named(10, "a"), named(11, "b"), named(10, "c")} << 0
      << Marks{{"Edit1", QStringLiteral("与第 3 条记录（编号 10）重复（tblrules.toml:9）")}};
  QTest::newRow("two boxes at once")
      << Records{named(10, "a"), named(10, "b", 7)} << 1
      << Marks{{"Edit1", QStringLiteral("与第 1 条记录（编号 10）重复（tblrules.toml:9）")},
               {"Edit3", stray}};
}

void RulesTest::refAndUniqueMarks() {
  QFETCH(Records, records);
  QFETCH(int, row);
  QFETCH(Marks, marks);
  ModalScript script;
  QTemporaryDir dir;
  auto window = openWithRefs(dir, records);
  select(window.get(), row);
  for (const QString box : {"Edit1", "Edit2", "Edit3", "Edit4"})
    QTRY_COMPARE(markOf(window.get(), box), marks.value(box));
  QVERIFY(script.messages.isEmpty());
  window->reject();
}

void RulesTest::marksFollowChanges_data() {
  // Steps: "select ROW", "type BOX TEXT", "add", "save", "delete".
  QTest::addColumn<Records>("records");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<Marks>("marks");
  const Records twins{named(10, QStringLiteral("红")), named(11, QStringLiteral("红"))};
  QTest::newRow("save mends a duplicate")
      << twins << QStringList{"select 1", "type Edit2 蓝", "save"} << Marks{};
  QTest::newRow("save makes a duplicate")
      << Records{named(10, QStringLiteral("红")), named(11, QStringLiteral("蓝"))}
      << QStringList{"select 1", "type Edit2 红", "save"}
      << Marks{{"Edit2", QStringLiteral("与第 1 条记录（编号 10）重复（tblrules.toml:7）")}};
  QTest::newRow("add makes a duplicate")
      << Records{named(10, QStringLiteral("红"))} << QStringList{"select 0", "type Edit1 12", "add"}
      << Marks{{"Edit2", QStringLiteral("与第 1 条记录（编号 10）重复（tblrules.toml:7）")}};
  QTest::newRow("delete leaves the other twin alone")
      << twins << QStringList{"select 0", "delete", "select 0"} << Marks{};
  QTest::newRow("delete takes a key a ref within the table needs")
      << Records{named(10, "a"), named(11, "b", 1, 10)}
      << QStringList{"select 0", "delete", "select 0"}
      << Marks{{"Edit4", QStringLiteral(
                             "HairColour.tbl 中没有编号（Edit1）为 10 的记录（tblrules.toml:4）")}};
  QTest::newRow("delete unmarks the boxes of the record gone")
      << twins << QStringList{"select 1", "delete"} << Marks{};
  QTest::newRow("selection moves to a record that breaks nothing")
      << Records{named(10, "a", 7), named(11, "b")} << QStringList{"select 0", "select 1"}
      << Marks{};
}

void RulesTest::marksFollowChanges() {
  QFETCH(Records, records);
  QFETCH(QStringList, steps);
  QFETCH(Marks, marks);
  ModalScript script;
  QTemporaryDir dir;
  auto window = openWithRefs(dir, records);
  const QHash<QString, QString> buttons{{"add", "spSkinXFormButton1"},
                                        {"delete", "spSkinXFormButton2"},
                                        {"save", "spSkinXFormButton3"}};
  for (const QString& step : steps) {
    const QStringList words = step.split(' ');
    if (words[0] == "select") {
      select(window.get(), words[1].toInt());
    } else if (words[0] == "type") {
      typeText(child<QLineEdit>(window.get(), words[1]), words[2]);
    } else {
      QTest::mouseClick(child<QPushButton>(window.get(), buttons.value(words[0])), Qt::LeftButton);
      QVERIFY2(script.messages.last().endsWith(QStringLiteral("成功")),
               qPrintable(script.messages.join(' ')));
    }
  }
  for (const QString box : {"Edit1", "Edit2", "Edit3", "Edit4"})
    QTRY_COMPARE(markOf(window.get(), box), marks.value(box));
  window->reject();
}

QTEST_MAIN(RulesTest)
#include "rules_test.moc"
