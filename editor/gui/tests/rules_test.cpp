// The rules file beside a table, in the editor: the boxes the selected
// record breaks are marked as a refused text is, the note beneath the rows
// counts what refers to the record (counted off the event loop), and a rules
// file that cannot be used is one line there. Nothing is refused for them.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue.h"
#include "record_list_view.h"
#include "table_windows.h"
#include "test_support.h"

using namespace tbltest;

namespace {

// HairColour: key, a 32-byte text, colour, price (44 bytes).
QByteArray colour(qint32 key, qint32 price) {
  return int32le(key) + textField(gbk(QStringLiteral("红")), 32) + int32le(1) + int32le(price);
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
  void aRulesFileThatCannotBeUsedIsOneLine();

 private:
  std::unique_ptr<tblgui::TableWindow> open(const QString& path) {
    auto window = tblgui::createTableWindow(*tbl::findTable("HairColour.tbl"), path);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("window not exposed");
    return window;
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

  // Save is not stopped by a rule: the broken value is written as typed.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 0)).center());
  QTest::mouseClick(child<QPushButton>(window.get(), "spSkinXFormButton3"), Qt::LeftButton);
  QCOMPARE(script.messages, QStringList{QStringLiteral("保存成功")});
  QCOMPARE(readFile(path).mid(4 + 40, 4), int32le(150));
  window->reject();
}

void RulesTest::aRulesFileThatCannotBeUsedIsOneLine() {
  ModalScript script;
  QTemporaryDir dir;
  writeFile(dir.filePath("tblrules.toml"), "[[range]]\nbox = \"HairColour.Edit2\"\n");
  const QString path = dir.filePath("HairColour.tbl");
  writeFile(path, tableBytes(1, {colour(10, 150)}));
  auto window = open(path);
  auto* list = child<tblgui::RecordListView>(window.get(), "ListView1");
  QVERIFY(list->note() && list->note()->isVisible());
  QVERIFY2(list->note()->text().startsWith(QStringLiteral("规则文件无法使用：")),
           qPrintable(list->note()->text()));
  QVERIFY(list->note()->text().contains("tblrules.toml:2:7"));
  QVERIFY(!list->note()->text().contains('\n'));
  QVERIFY(script.messages.isEmpty());
  window->reject();
}

QTEST_MAIN(RulesTest)
#include "rules_test.moc"
