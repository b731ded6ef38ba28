// The three-way merge window on a real git merge that left a table
// conflicted: each conflict listed with base, ours and theirs; a choice per
// box written with the other side's clean changes, the file staged and
// nothing left recorded; an unchosen conflict writes nothing. The table's
// window says it has conflicts and opens the same window, and marks the
// records that differ from the last commit.
#include <QAbstractItemView>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "catalogue.h"
#include "merge_window.h"
#include "record_list_model.h"
#include "table_windows.h"
#include "test_support.h"

namespace {

// git in folder; the test fails on a command that fails, but for a merge
// that stops at its conflicts.
QString git(const QString& folder, const QStringList& args, bool mayFail = false) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(QStringLiteral("git"), args);
  p.waitForFinished(60000);
  if (!mayFail && p.exitCode() != 0) {
    qWarning("git %s: %s", qPrintable(args.join(' ')), p.readAllStandardError().constData());
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// HonorBase.tbl: level, experience.
QByteArray honor(std::initializer_list<std::pair<int, int>> records) {
  QList<QByteArray> list;
  for (auto [level, exp] : records) list << tbltest::int32le(level) + tbltest::int32le(exp);
  return tbltest::tableBytes(static_cast<qint32>(list.size()), list);
}

}  // namespace

class MergeTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void choicePerBoxIsWrittenAndStaged();
  void anUnchosenConflictWritesNothing();
  void theTablesWindowOffersTheMergeWindow();
  void recordsThatDifferFromTheLastCommitAreMarked();
  void aBinaryMergeWithoutConflictsIsWrittenWhole();

 private:
  void makeRepo(bool driver);

  QTemporaryDir dir_;
  int repos_ = 0;
  QString repo_, table_;
};

// A repository where main and other both changed level 1's experience and
// other also changed level 2's, merged: without the table driver git leaves
// the file as main's and the stages for the window to merge again; with it
// (tblcli git-setup) the driver merges and records the conflict.
void MergeTest::makeRepo(bool driver) {
  repo_ = dir_.filePath(QStringLiteral("repo%1").arg(++repos_));
  QVERIFY(QDir().mkpath(repo_));
  table_ = repo_ + "/HonorBase.tbl";
  git(repo_, {"init", "-q", "-b", "main"});
  git(repo_, {"config", "user.email", "t@example.org"});
  git(repo_, {"config", "user.name", "T"});
  if (driver) {
    QProcess setup;
    setup.setWorkingDirectory(repo_);
    setup.start(QStringLiteral(TBLCLI_PATH), {"git-setup", "--no-hooks"});
    QVERIFY(setup.waitForFinished(60000));
    QCOMPARE(setup.exitCode(), 0);
    git(repo_, {"add", ".gitattributes"});
  }
  tbltest::writeFile(table_, honor({{1, 100}, {2, 500}}));
  git(repo_, {"add", "HonorBase.tbl"});
  git(repo_, {"commit", "-qm", "base"});
  git(repo_, {"checkout", "-qb", "other"});
  tbltest::writeFile(table_, honor({{1, 110}, {2, 800}}));
  git(repo_, {"commit", "-qam", "other"});
  git(repo_, {"checkout", "-q", "main"});
  tbltest::writeFile(table_, honor({{1, 120}, {2, 500}}));
  git(repo_, {"commit", "-qam", "main"});
  git(repo_, {"merge", "other"}, true);
  QVERIFY(git(repo_, {"status", "--porcelain"}).contains("UU HonorBase.tbl"));
}

void MergeTest::init() {
  if (QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty())
    QSKIP("git is not installed");
  makeRepo(false);
}

void MergeTest::choicePerBoxIsWrittenAndStaged() {
  const tbl::TableLayout* layout = tbl::findTable("HonorBase.tbl");
  QVERIFY(layout);
  tbltest::ModalScript script;
  tblgui::MergeWindow window(*layout, table_);
  QVERIFY2(window.hasConflicts(), qPrintable(window.problem()));
  auto* model = qobject_cast<QStandardItemModel*>(window.view()->model());
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(model->item(0, 0)->text(), QStringLiteral("1"));
  QCOMPARE(model->item(0, 1)->text(), QStringLiteral("Edit2 所需经验"));
  QCOMPARE(model->item(0, 2)->text(), QStringLiteral("100"));
  QCOMPARE(model->item(0, 3)->text(), QStringLiteral("120"));
  QCOMPARE(model->item(0, 4)->text(), QStringLiteral("110"));

  window.view()->selectRow(0);
  window.chooseSelected(tbl::team::Choice::Theirs);
  QCOMPARE(model->item(0, 5)->text(), QStringLiteral("对方"));
  QVERIFY(window.save());
  QCOMPARE(script.messages, QStringList{QStringLiteral("保存成功")});
  // Theirs for the conflict, and other's clean change of level 2 too.
  QCOMPARE(tbltest::readFile(table_), honor({{1, 110}, {2, 800}}));
  QVERIFY(git(repo_, {"status", "--porcelain"}).contains("M  HonorBase.tbl"));
  QCOMPARE(tblgui::recordedConflicts(table_), std::size_t{0});
}

void MergeTest::anUnchosenConflictWritesNothing() {
  const tbl::TableLayout* layout = tbl::findTable("HonorBase.tbl");
  const QByteArray before = tbltest::readFile(table_);
  tbltest::ModalScript script;
  tblgui::MergeWindow window(*layout, table_);
  QVERIFY(window.hasConflicts());
  QVERIFY(!window.save());
  QCOMPARE(script.messages, QStringList{QStringLiteral("还有 1 处冲突没有选择")});
  QCOMPARE(tbltest::readFile(table_), before);
  // A typed value, written as the box would store it.
  window.view()->selectRow(0);
  QVERIFY(window.typeValueForSelected(QStringLiteral("130")));
  QCOMPARE(qobject_cast<QStandardItemModel*>(window.view()->model())->item(0, 5)->text(),
           QStringLiteral("自填：130"));
  QVERIFY(window.save());
  QCOMPARE(tbltest::readFile(table_), honor({{1, 130}, {2, 800}}));
}

// With the driver the conflict is recorded: the table's window says so
// beneath its list, and Ctrl+M's window resolves it.
void MergeTest::theTablesWindowOffersTheMergeWindow() {
  makeRepo(true);
  QCOMPARE(tblgui::recordedConflicts(table_), std::size_t{1});
  const tbl::TableLayout* layout = tbl::findTable("HonorBase.tbl");
  tbltest::ModalScript script;
  bool offered = false;
  script.onWindow = [&](QDialog& window) {
    if (auto* merge = qobject_cast<tblgui::MergeWindow*>(&window)) {
      offered = merge->hasConflicts();
      merge->chooseAll(tbl::team::Choice::Ours);
      merge->save();
      return int(QDialog::Accepted);
    }
    return int(QDialog::Rejected);
  };
  auto window = tblgui::createTableWindow(*layout, table_);
  bool noted = false;
  for (QLabel* label : window->findChildren<QLabel*>())
    noted = noted || label->text().contains(QStringLiteral("1 处合并冲突未解决"));
  QVERIFY(noted);
  window->openMerge();
  QVERIFY(offered);
  QCOMPARE(tbltest::readFile(table_), honor({{1, 120}, {2, 800}}));
  QCOMPARE(tblgui::recordedConflicts(table_), std::size_t{0});
  QVERIFY(git(repo_, {"status", "--porcelain"}).contains("M  HonorBase.tbl"));
}

// Added and changed records carry their mark in the list, a changed box's
// tooltip names the committed value, and a Save moves the marks along.
void MergeTest::recordsThatDifferFromTheLastCommitAreMarked() {
  git(repo_, {"merge", "--abort"});
  tbltest::writeFile(table_, honor({{1, 150}, {2, 500}, {3, 900}}));
  const tbl::TableLayout* layout = tbl::findTable("HonorBase.tbl");
  tbltest::ModalScript script;
  auto window = tblgui::createTableWindow(*layout, table_);
  auto* list = window->findChild<QAbstractItemView*>("ListView1");
  QVERIFY(list);
  const auto change = [&](int row) {
    return list->model()->index(row, 0).data(tblgui::RecordListModel::ChangeRole).toInt();
  };
  QCOMPARE(change(0), 2);  // changed
  QCOMPARE(change(1), 0);
  QCOMPARE(change(2), 1);  // added
  auto* exp = window->findChild<QWidget*>("Edit2");
  QVERIFY(exp->toolTip().contains(QStringLiteral("上次提交：120")));
  auto* level = window->findChild<QWidget*>("Edit1");
  QVERIFY(!level->toolTip().contains(QStringLiteral("上次提交")));

  list->setCurrentIndex(list->model()->index(1, 0));
  QTRY_COMPARE(window->findChild<QLineEdit*>("Edit2")->text(), QStringLiteral("500"));
  tbltest::typeText(window->findChild<QLineEdit*>("Edit2"), QStringLiteral("600"));
  window->findChild<QPushButton*>("spSkinXFormButton3")->click();
  QCOMPARE(script.messages.last(), QStringLiteral("保存成功"));
  QCOMPARE(change(1), 2);
  QVERIFY(exp->toolTip().contains(QStringLiteral("上次提交：500")));
}

// Changes of different records merged without the driver: git keeps ours'
// bytes alone and no conflict is left to choose for. The table's window
// says it is unmerged, and the merge window writes the merge by record.
void MergeTest::aBinaryMergeWithoutConflictsIsWrittenWhole() {
  git(repo_, {"merge", "--abort"});
  git(repo_, {"reset", "-q", "--hard", "HEAD~1"});  // main without its change of level 1
  tbltest::writeFile(table_, honor({{1, 100}, {2, 500}, {3, 900}}));
  git(repo_, {"commit", "-qam", "main adds 3"});
  git(repo_, {"merge", "other"}, true);
  QVERIFY(git(repo_, {"status", "--porcelain"}).contains("UU HonorBase.tbl"));
  const tbl::TableLayout* layout = tbl::findTable("HonorBase.tbl");
  tbltest::ModalScript script;
  auto window = tblgui::createTableWindow(*layout, table_);
  bool noted = false;
  for (QLabel* label : window->findChildren<QLabel*>())
    noted = noted || label->text().contains(QStringLiteral("尚未合并"));
  QVERIFY(noted);
  window.reset();
  tblgui::MergeWindow merge(*layout, table_);
  QVERIFY(!merge.hasConflicts());
  QVERIFY(merge.needsWrite());
  QVERIFY(merge.save());
  QCOMPARE(tbltest::readFile(table_), honor({{1, 110}, {2, 800}, {3, 900}}));
  QVERIFY(git(repo_, {"status", "--porcelain"}).contains("M  HonorBase.tbl"));
}

QTEST_MAIN(MergeTest)
#include "merge_test.moc"
