// The grid: its model under Qt's own checks, cells edited in place and many
// at once (each action all or nothing, the file's bytes checked after),
// paste and copy, sorting and filtering, and the selection it shares with
// the form.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue.h"
#include "grid_model.h"
#include "grid_view.h"
#include "grid_window.h"
#include "qt_text.h"
#include "record_list_model.h"
#include "record_list_view.h"
#include "table_windows.h"
#include "test_support.h"

using namespace tbltest;

namespace {

// HairColour.tbl: key, name (32 bytes of text), colour, cost.
constexpr int kHairSize = 44;

QByteArray hair(qint32 key, const QString& name, qint32 colour, qint32 cost) {
  return int32le(key) + textField(gbk(name), 32) + int32le(colour) + int32le(cost);
}

QByteArray hairFile(const QList<QByteArray>& records) {
  return tableBytes(static_cast<qint32>(records.size()), records);
}

// The file with record i replaced.
QByteArray with(QByteArray file, int i, const QByteArray& record) {
  return file.replace(4 + i * kHairSize, kHairSize, record);
}

const QList<QByteArray> kHairs = {
    hair(10, "青丝", 3, 100),  hair(2, "白发", -1, 250), hair(33, "红发", 3, 75),
    hair(4, "青发", 20, 1000), hair(5, "黑发", 7, 0),
};

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void modelFollowsEveryChange();
  void sortsByValue_data();
  void sortsByValue();
  void filtersAndCounts_data();
  void filtersAndCounts();
  void editInPlaceFollowsTheBoxRules();
  void refusedEditWritesNothingAndSaysWhichCell();
  void setAndStepManyCellsAtOnce();
  void pasteABlockOrOneValue();
  void pasteThatDoesNotFitWritesNothing();
  void copiesCellsAndRowsWithCaptions();
  void formAndGridFollowOneSelection();
  void refCellsShowTheRecordTheyName();
  void readOnlyTableChangesNothing();

 private:
  tblgui::GridWindow* openGrid(const QList<QByteArray>& records = kHairs);
  void selectCells(int top, int left, int bottom, int right);
  QByteArray bytes() const { return readFile(path_); }

  QTemporaryDir dir_;
  QString path_;
  std::unique_ptr<ModalScript> script_;
  std::unique_ptr<tblgui::TableWindow> window_;
};

void GridTest::init() {
  script_ = std::make_unique<ModalScript>();
  path_ = dir_.filePath("HairColour.tbl");
}

void GridTest::cleanup() {
  window_.reset();
  script_.reset();
}

tblgui::GridWindow* GridTest::openGrid(const QList<QByteArray>& records) {
  writeFile(path_, hairFile(records));
  window_ = tblgui::createTableWindow(*tbl::findTable("HairColour.tbl"), path_);
  window_->show();
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get())) return nullptr;
  QTest::keyClick(child<QWidget>(window_.get(), "ListView1"), Qt::Key_G, Qt::ControlModifier);
  tblgui::GridWindow* grid = window_->grid();
  if (!grid) return nullptr;
  grid->activateWindow();
  if (!QTest::qWaitFor([grid] { return QApplication::activeWindow() == grid; })) return nullptr;
  return grid;
}

void GridTest::selectCells(int top, int left, int bottom, int right) {
  tblgui::GridWindow* grid = window_->grid();
  QItemSelectionModel* selection = grid->view()->selectionModel();
  tblgui::GridModel* model = grid->model();
  selection->setCurrentIndex(model->index(top, left), QItemSelectionModel::NoUpdate);
  selection->select(QItemSelection(model->index(top, left), model->index(bottom, right)),
                    QItemSelectionModel::ClearAndSelect);
}

void GridTest::modelFollowsEveryChange() {
  writeFile(path_, hairFile(kHairs));
  tbl::TableSession session(*tbl::findTable("HairColour.tbl"));
  tblgui::RecordListModel list(session);
  tblgui::GridModel model(session, list, nullptr);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(model.rowCount(), 0);
  QVERIFY(session.open(path_.toStdString()));
  QCOMPARE(model.rowCount(), 5);
  QCOMPARE(model.columnCount(), 4);
  QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("名称"));
  QCOMPARE(model.index(1, 1).data().toString(), QString("白发"));
  QCOMPARE(model.index(1, 2).data().toString(), QString("-1"));

  // Filtered and sorted, then changed under it by the form's operations.
  QCOMPARE(model.setFilter(2, "3"), tbl::FilterProblem::None);
  model.sort(3, Qt::AscendingOrder);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.recordAt(0), std::size_t{2});  // cost 75 before 100
  QCOMPARE(session.add({"6", "新发", "3", "1"}).outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 3);  // kept by the filter, at the end
  QCOMPARE(model.index(2, 1).data().toString(), QString("新发"));
  QCOMPARE(session.add({"7", "", "9", "1"}).outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 3);
  QVERIFY(session.select(std::size_t{0}));
  QCOMPARE(session.save({"10", "青丝", "8", "100"}).outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 3);  // stays where it stood until filtered again
  QCOMPARE(model.index(1, 2).data().toString(), QString("8"));
  QVERIFY(session.select(std::size_t{2}));
  QCOMPARE(session.remove().outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.recordAt(1), std::size_t{4});  // 新发, now the fifth record
  QCOMPARE(model.rowOf(4), 1);
  QCOMPARE(model.rowOf(1), -1);

  // A grid change: one signal for all its rows.
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  const tbl::CellsResult r = model.change([](tbl::TableSession& s) {
    return tbl::setCells(s, {{{0, 3}, "1"}, {{4, 3}, "2"}});
  });
  QCOMPARE(r.result.outcome, tbl::Outcome::Done);
  QCOMPARE(changed.size(), 1);
  QCOMPARE(model.index(1, 3).data().toString(), QString("2"));
  // The last records go, one filtered out, then one shown.
  QVERIFY(session.select(std::size_t{5}));
  QCOMPARE(session.remove().outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 2);
  QVERIFY(session.select(std::size_t{4}));
  QCOMPARE(session.remove().outcome, tbl::Outcome::Done);
  QCOMPARE(model.rowCount(), 1);
  QCOMPARE(model.rowOf(0), 0);

  QCOMPARE(model.setFilter(2, ""), tbl::FilterProblem::None);
  QCOMPARE(model.rowCount(), 4);
  model.sort(-1);
  QCOMPARE(model.recordAt(0), std::size_t{0});
  session.close();
  QCOMPARE(model.rowCount(), 0);
  QVERIFY(session.open(path_.toStdString()));
  QCOMPARE(model.rowCount(), 4);
}

void GridTest::sortsByValue_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("order");
  QTest::addColumn<QList<int>>("keys");
  QTest::newRow("key up") << 0 << int(Qt::AscendingOrder) << QList<int>{2, 4, 5, 10, 33};
  QTest::newRow("key down") << 0 << int(Qt::DescendingOrder) << QList<int>{33, 10, 5, 4, 2};
  // Equal colours keep their file order, both ways.
  QTest::newRow("colour up") << 2 << int(Qt::AscendingOrder) << QList<int>{2, 10, 33, 5, 4};
  QTest::newRow("colour down") << 2 << int(Qt::DescendingOrder) << QList<int>{4, 5, 10, 33, 2};
  QTest::newRow("cost, numbers not texts")
      << 3 << int(Qt::AscendingOrder) << QList<int>{5, 33, 10, 2, 4};
  // GBK order: 白 B0D7, 红 BAEC, 黑 BADA, 青 C7E0
  QTest::newRow("name") << 1 << int(Qt::AscendingOrder) << QList<int>{2, 5, 33, 4, 10};
}

void GridTest::sortsByValue() {
  QFETCH(int, column);
  QFETCH(int, order);
  QFETCH(QList<int>, keys);
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  QHeaderView* header = column == 0 ? grid->view()->keyColumn()->horizontalHeader()
                                    : grid->view()->horizontalHeader();
  // A click sorts up, a second down, a third back to file order.
  const QPoint at(header->sectionViewportPosition(column) + 5, 5);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  // The second click as its signal: two clicks at once would be a double click.
  if (order == Qt::DescendingOrder) emit header->sectionClicked(column);
  QList<int> shown;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    shown << grid->model()->index(row, 0).data().toInt();
  QCOMPARE(shown, keys);
  QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toInt(), int(grid->model()->recordAt(0)) + 1);
}

void GridTest::filtersAndCounts_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QList<int>>("keys");
  QTest::addColumn<QString>("count");
  QTest::addColumn<bool>("refused");
  const QString all = QStringLiteral("共 5 条记录");
  QTest::newRow("none") << 1 << "" << QList<int>{10, 2, 33, 4, 5} << all << false;
  QTest::newRow("text contains") << 1 << "青" << QList<int>{10, 4} << "筛选出 2 / 5 条记录"
                                 << false;
  QTest::newRow("text nowhere") << 1 << "紫" << QList<int>{} << "筛选出 0 / 5 条记录" << false;
  QTest::newRow("equal") << 2 << "3" << QList<int>{10, 33} << "筛选出 2 / 5 条记录" << false;
  QTest::newRow("less") << 3 << "<100" << QList<int>{33, 5} << "筛选出 2 / 5 条记录" << false;
  QTest::newRow("greater") << 3 << ">=250" << QList<int>{2, 4} << "筛选出 2 / 5 条记录" << false;
  QTest::newRow("range") << 0 << "4..10" << QList<int>{10, 4, 5} << "筛选出 3 / 5 条记录" << false;
  QTest::newRow("not a number") << 3 << "abc" << QList<int>{10, 2, 33, 4, 5} << all << true;
}

void GridTest::filtersAndCounts() {
  QFETCH(int, column);
  QFETCH(QString, filter);
  QFETCH(QList<int>, keys);
  QFETCH(QString, count);
  QFETCH(bool, refused);
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  QLineEdit* box = grid->view()->filterBox(column);
  QVERIFY(box);
  QVERIFY(box->isVisible());
  box->setFocus();
  typeText(box, filter);
  QTRY_COMPARE(grid->countLabel()->text(), count);
  QList<int> shown;
  for (int row = 0; row < grid->model()->rowCount(); ++row)
    shown << grid->model()->index(row, 0).data().toInt();
  QCOMPARE(shown, keys);
  QCOMPARE(box->styleSheet().contains("red"), refused);
}

void GridTest::editInPlaceFollowsTheBoxRules() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  const QByteArray before = bytes();
  tblgui::GridView* view = grid->view();
  struct Step {
    int row, column;
    QString typed;
    QByteArray record;
    QString note;
  };
  const Step steps[] = {
      {1, 1, "银发", hair(2, "银发", -1, 250), "已修改 1 条记录"},
      {1, 2, "$10", hair(2, "银发", 16, 250), "已修改 1 条记录"},
      // Not an integer: the field's default, said beneath the grid.
      {1, 3, "12abc", hair(2, "银发", 16, 0),
       "已修改 1 条记录\n第 2 条记录（编号 2） 费用（Edit4）：“12abc”不是整数，已写入 0"},
  };
  QByteArray expected = before;
  for (const Step& s : steps) {
    const QModelIndex index = grid->model()->index(s.row, s.column);
    view->setCurrentIndex(index);
    view->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
    QVERIFY(editor);
    typeText(editor, s.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    expected = with(expected, s.row, s.record);
    QTRY_COMPARE(bytes(), expected);
    QCOMPARE(grid->noteLabel()->text(), s.note);
  }
  QVERIFY(script_->messages.isEmpty());
  // The form shows the record the grid changed.
  QCOMPARE(child<QLineEdit>(window_.get(), "Edit2")->text(), QString("银发"));
}

void GridTest::refusedEditWritesNothingAndSaysWhichCell() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  const QByteArray before = bytes();
  struct Case {
    int row;
    QString typed;
    QString why;
  };
  const Case cases[] = {
      {2, QString(32, u'x'),
       "第 3 条记录（编号 33） 名称（Edit2）：文字太长：32 / 31 字节，请删减到 31 字节以内"},
      {0, QStringLiteral("发😀"),
       "第 1 条记录（编号 10） 名称（Edit2）：“😀”不能用 GBK（代码页 936）保存，请换掉它；此处最多 "
       "31 字节"},
  };
  for (const Case& c : cases) {
    script_->messages.clear();
    script_->details.clear();
    const QModelIndex index = grid->model()->index(c.row, 1);
    grid->view()->setCurrentIndex(index);
    grid->view()->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->view()->indexWidget(index));
    QVERIFY(editor);
    typeText(editor, c.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(script_->messages, QStringList{"修改失败"});
    QCOMPARE(script_->details, QStringList{c.why});
    QCOMPARE(bytes(), before);
    // What was typed is back in the cell's box, marked with why.
    QLineEdit* again = nullptr;
    QTRY_VERIFY((again = qobject_cast<QLineEdit*>(grid->view()->indexWidget(index))));
    QCOMPARE(again->text(), c.typed);
    QVERIFY(c.why.endsWith(again->toolTip()));
    QVERIFY(again->styleSheet().contains("red"));
    QTest::keyClick(again, Qt::Key_Escape);
    QTRY_VERIFY(!grid->view()->indexWidget(index));
  }
}

void GridTest::setAndStepManyCellsAtOnce() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  const QByteArray before = bytes();
  // The costs of records 1 to 4 (100, 250, 75, 1000).
  selectCells(0, 3, 3, 3);
  QVERIFY(grid->applyToSelected("+10%"));
  QByteArray expected = before;
  expected = with(expected, 0, hair(10, "青丝", 3, 110));
  expected = with(expected, 1, hair(2, "白发", -1, 275));
  expected = with(expected, 2, hair(33, "红发", 3, 83));  // 82.5
  expected = with(expected, 3, hair(4, "青发", 20, 1100));
  QCOMPARE(bytes(), expected);
  QCOMPARE(grid->noteLabel()->text(), QString("已修改 4 条记录"));
  QCOMPARE(grid->model()->index(2, 3).data().toString(), QString("83"));
  // One step taken back and done again from the grid, whole.
  QTest::keyClick(grid->view(), Qt::Key_Z, Qt::ControlModifier);
  QTRY_COMPARE(bytes(), before);
  QCOMPARE(grid->model()->index(2, 3).data().toString(), QString("75"));
  QTest::keyClick(grid->view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE(bytes(), expected);
  QCOMPARE(grid->model()->index(2, 3).data().toString(), QString("83"));
  script_->messages.clear();

  // A text cell among them refuses the whole step.
  selectCells(0, 2, 1, 3);
  grid->view()->selectionModel()->select(grid->model()->index(4, 1), QItemSelectionModel::Select);
  QVERIFY(!grid->applyToSelected("×2"));
  QCOMPARE(script_->details.last(),
           QString("第 5 条记录（编号 5） 名称（Edit2）：不是整数，不能加减乘"));
  QVERIFY(!grid->applyToSelected("×2.x"));
  QCOMPARE(script_->details.last(), QString("“×2.x”不是 +N、-N、×F、+P% 或 -P%"));
  selectCells(3, 3, 4, 3);
  QVERIFY(!grid->applyToSelected("×3000000"));
  QCOMPARE(script_->details.last(),
           QString("第 4 条记录（编号 4） 费用（Edit4）：结果超出 32 位整数的范围"));
  QCOMPARE(bytes(), expected);

  // One text for every selected cell, through the dialog; a refused one is
  // offered again the next time.
  selectCells(1, 1, 2, 1);
  QStringList offered;
  QString answer = QString(40, u'z');
  script_->onWindow = [&](QDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>();
    if (!edit) return int(QDialog::Rejected);
    offered << edit->text();
    edit->setText(answer);
    return int(QDialog::Accepted);
  };
  QTest::keyClick(grid->view(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(offered.size(), 1);
  QCOMPARE(offered[0], QString("白发"));  // the current cell's text
  QVERIFY(script_->details.last().startsWith("第 2 条记录（编号 2） 名称（Edit2）：文字太长"));
  QCOMPARE(bytes(), expected);
  answer = QStringLiteral("灰发");
  QTest::keyClick(grid->view(), Qt::Key_Return, Qt::ControlModifier);
  QTRY_COMPARE(offered.size(), 2);
  QCOMPARE(offered[1], QString(40, u'z'));
  expected = with(expected, 1, hair(2, "灰发", -1, 275));
  expected = with(expected, 2, hair(33, "灰发", 3, 83));
  QTRY_COMPARE(bytes(), expected);
}

void GridTest::pasteABlockOrOneValue() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  QByteArray expected = bytes();
  // A block from a spreadsheet, captions and all, over names and colours.
  selectCells(1, 1, 1, 1);
  QApplication::clipboard()->setText("名称\t颜色\r\n金发\t9\r\n\"紫\"\"发\"\tx\r\n");
  QTest::keyClick(grid->view(), Qt::Key_V, Qt::ControlModifier);
  expected = with(expected, 1, hair(2, "金发", 9, 250));
  expected = with(expected, 2, hair(33, "紫\"发", 0, 75));
  QTRY_COMPARE(bytes(), expected);
  QVERIFY(grid->noteLabel()->text().contains("“x”不是整数，已写入 0"));
  // Captions of other columns than the selection's: each column goes under
  // its caption, from the selection's top row.
  selectCells(3, 2, 3, 2);
  QVERIFY(grid->pasteText("费用\t名称\n5\t乙\n"));
  expected = with(expected, 3, hair(4, "乙", 20, 5));
  QCOMPARE(bytes(), expected);
  QVERIFY(!grid->pasteText("费用\t名称\n5\t乙\t6\n"));
  QCOMPARE(script_->details.last(), QString("粘贴的内容有 3 列，标题行只有 2 列"));
  // One value over a selection fills it.
  selectCells(0, 2, 4, 2);
  QVERIFY(grid->pasteText("7\n"));
  for (int i = 0; i < 5; ++i) expected.replace(4 + i * kHairSize + 36, 4, int32le(7));
  QCOMPARE(bytes(), expected);
}

void GridTest::pasteThatDoesNotFitWritesNothing() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  const QByteArray before = bytes();
  selectCells(3, 2, 3, 2);
  QVERIFY(!grid->pasteText("1\t2\t3\n"));
  QCOMPARE(script_->details.last(),
           QString("粘贴的内容有 1 行 3 列，从所选处起超出了表格（余 2 行 2 列）"));
  QVERIFY(!grid->pasteText("1\n2\n3\n"));
  // A refused cell in the middle of the block: none of it is written.
  selectCells(0, 1, 0, 1);
  QVERIFY(!grid->pasteText("甲\n" + QString(40, u'y') + "\n乙\n"));
  QVERIFY(script_->details.last().startsWith("第 2 条记录（编号 2） 名称（Edit2）：文字太长"));
  QCOMPARE(bytes(), before);
}

void GridTest::copiesCellsAndRowsWithCaptions() {
  tblgui::GridWindow* grid = openGrid({hair(1, "两\t行", 2, 3), hair(4, "五", 6, 7)});
  QVERIFY(grid);
  selectCells(0, 1, 1, 2);
  QCOMPARE(grid->selectionText(false), QString("名称\t颜色\r\n\"两\t行\"\t2\r\n五\t6\r\n"));
  QCOMPARE(grid->selectionText(true),
           QString("编号\t名称\t颜色\t费用\r\n1\t\"两\t行\"\t2\t3\r\n4\t五\t6\t7\r\n"));
  QTest::keyClick(grid->view(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), grid->selectionText(false));
  // Cells apart: every cell of their rows and columns comes with its value,
  // none empty, so that the block pastes back as it was.
  selectCells(0, 0, 0, 0);
  grid->view()->selectionModel()->select(grid->model()->index(1, 2), QItemSelectionModel::Select);
  QCOMPARE(grid->selectionText(false), QString("编号\t颜色\r\n1\t2\r\n4\t6\r\n"));
  // What was copied pastes back the same: the captions are left out.
  const QByteArray before = bytes();
  QVERIFY(!grid->pasteText(grid->selectionText(true)));  // nothing changes
  QCOMPARE(grid->noteLabel()->text(), QString("没有格子改变"));
  QCOMPARE(bytes(), before);
}

void GridTest::formAndGridFollowOneSelection() {
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  auto* list = child<tblgui::RecordListView>(window_.get(), "ListView1");
  QCOMPARE(grid->windowTitle(),
           QString("HairColour.tbl - 表格视图（%1）").arg(QDir::toNativeSeparators(dir_.path())));
  QCOMPARE(grid->view()->currentIndex().row(), 0);
  // The key column and its caption lie over the columns that scroll.
  QTableView* key = grid->view()->keyColumn();
  QWidget* caption = grid->view()->childAt(key->geometry().topLeft() + QPoint(5, 5));
  QVERIFY(caption && key->isAncestorOf(caption));
  // A click selects that cell alone.
  const QRect cell = grid->view()->visualRect(grid->model()->index(2, 1));
  QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cell.center());
  QTRY_COMPARE(child<QLineEdit>(window_.get(), "Edit1")->text(), QString("33"));
  QCOMPARE(grid->view()->selectionModel()->selectedIndexes(),
           QModelIndexList{grid->model()->index(2, 1)});
  // The grid's row chosen: the form shows that record.
  grid->view()->setCurrentIndex(grid->model()->index(3, 2));
  QTRY_COMPARE(child<QLineEdit>(window_.get(), "Edit1")->text(), QString("4"));
  QCOMPARE(list->selectionModel()->currentIndex().row(), 3);
  // The form's list chosen: the grid's current row follows, also sorted.
  grid->model()->sort(0, Qt::DescendingOrder);  // 33 10 5 4 2
  QTRY_COMPARE(grid->view()->currentIndex().row(), 3);
  list->selectionModel()->setCurrentIndex(
      list->model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QTRY_COMPARE(grid->view()->currentIndex().row(), 0);
  QCOMPARE(child<QLineEdit>(window_.get(), "Edit1")->text(), QString("33"));
  // The list's menu opens it too, and closing the form closes the grid.
  QVERIFY(!list->actions().isEmpty());
  QPointer<tblgui::GridWindow> alive = grid;
  window_->reject();
  QVERIFY(alive.isNull());
}

// A colour names a record of the same table by its key, a cost a level of
// HonorBase.tbl beside it, whose list shows the experience.
void GridTest::refCellsShowTheRecordTheyName() {
  writeFile(dir_.filePath("HonorBase.tbl"),
            tableBytes(2, {int32le(100) + int32le(5000), int32le(75) + int32le(-3)}));
  writeFile(dir_.filePath("tblrules.toml"),
            "[[ref]]\nfrom = \"HairColour.Edit3\"\nto = \"HairColour.Edit1\"\nnone = [-1]\n"
            "[[ref]]\nfrom = \"HairColour.Edit4\"\nto = \"HonorBase.Edit1\"\n");
  tblgui::GridWindow* grid = openGrid();
  QVERIFY(grid);
  tblgui::GridModel* model = grid->model();
  struct Case {
    int row, column;
    QString shown;
    bool broken;
  };
  const Case cases[] = {
      {1, 2, "-1", false},  // no reference
      {3, 2, "20", true},   // no record 20
      {0, 3, "100 5000", false}, {1, 3, "250", true}, {2, 3, "75 -3", false},
  };
  // The names from the other table come once it is read.
  QTRY_COMPARE(model->index(0, 3).data().toString(), QString("100 5000"));
  QCOMPARE(model->index(4, 2).data().toString(), QString("7"));  // 7 is no key either
  QVERIFY(!model->index(4, 2).data(tblgui::GridModel::BrokenRole).toString().isEmpty());
  for (const Case& c : cases) {
    QCOMPARE(model->index(c.row, c.column).data().toString(), c.shown);
    QCOMPARE(
        !model->index(c.row, c.column).data(tblgui::GridModel::BrokenRole).toString().isEmpty(),
        c.broken);
    // What is edited and copied is the number alone.
    QCOMPARE(model->index(c.row, c.column).data(Qt::EditRole).toString(), c.shown.split(' ')[0]);
  }
  // A colour that names a record of this table: its name, following edits.
  QVERIFY(model->setData(model->index(4, 2), "33"));
  QTRY_COMPARE(model->index(4, 2).data().toString(), QString("33 红发"));
}

// A count header that disagrees with the length opens the table read-only:
// the grid shows it and changes nothing.
void GridTest::readOnlyTableChangesNothing() {
  writeFile(path_, tableBytes(9, kHairs));
  window_ = tblgui::createTableWindow(*tbl::findTable("HairColour.tbl"), path_);
  window_->show();
  window_->openGrid();
  tblgui::GridWindow* grid = window_->grid();
  QVERIFY(grid);
  const QByteArray before = bytes();
  tblgui::GridModel* model = grid->model();
  QCOMPARE(model->rowCount(), 5);
  QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
  selectCells(0, 2, 4, 3);
  QVERIFY(!grid->setSelectedTo("1"));
  QVERIFY(!grid->applyToSelected("+1"));
  QVERIFY(!grid->pasteText("1\t2\n"));
  QVERIFY(!model->setData(model->index(0, 3), "1"));
  QCOMPARE(bytes(), before);
  QVERIFY(script_->messages.isEmpty());
}

QTEST_MAIN(GridTest)
#include "grid_test.moc"
