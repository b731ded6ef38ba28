// The record-list model under Qt's own model checks, through every change
// the session makes to its list.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue.h"
#include "record_list_model.h"
#include "test_support.h"

using namespace tbltest;

// Drives one table session through open, add, save, remove, close and reopen, reading each result
// back through the model built on it. The test never changes the model itself: rows, cells and
// signals must follow from the session's calls alone. The steps build on each other, so row
// numbers and counts depend on their order.
class ModelTest : public QObject {
  Q_OBJECT

 private slots:
  void followsTheSession();
};

void ModelTest::followsTheSession() {
  QTemporaryDir dir;
  const QString path = dir.filePath("HonorBase.tbl");
  writeFile(path, tableBytes(2, {int32le(1) + int32le(100), int32le(2) + int32le(-1)}));
  tbl::TableSession session(*tbl::findTable("HonorBase.tbl"));
  tblgui::RecordListModel model(session);
  // Attached while the model is still empty, so that it watches the later changes too; in QtTest
  // mode a broken model rule fails the test.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QCOMPARE(model.rowCount(), 0);

  QVERIFY(session.open(path.toStdString()));
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.columnCount(), 2);
  QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("等级"));
  QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("所需经验"));
  QCOMPARE(model.index(1, 1).data().toString(), QString("-1"));
  QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

  // Created after the open, so the count of 1 covers the add alone.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QCOMPARE(session.add({"3", "300"}).outcome, tbl::Outcome::Done);
  QCOMPARE(inserted.size(), 1);
  QCOMPARE(model.index(2, 0).data().toString(), QString("3"));

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  QVERIFY(session.select(std::size_t{0}));
  QCOMPARE(session.save({"1", "150"}).outcome, tbl::Outcome::Done);
  QCOMPARE(changed.size(), 1);
  QCOMPARE(model.index(0, 1).data().toString(), QString("150"));

  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  // Row 0 is still selected from the save, so keys 1, 2, 3 become 2, 3.
  QCOMPARE(session.remove().outcome, tbl::Outcome::Done);
  QCOMPARE(removed.size(), 1);
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(model.index(0, 0).data().toString(), QString("2"));

  session.close();
  QCOMPARE(model.rowCount(), 0);
  QVERIFY(session.open(path.toStdString()));
  QCOMPARE(model.rowCount(), 2);
}

QTEST_MAIN(ModelTest)
#include "model_test.moc"
