/*
 * Shows the conflicts a git merge left in one table as rows of a grid, gathers a choice for each
 * and writes the result. The constructor builds the widgets, then load() gets the conflicts and
 * the bytes, and fill() turns them into rows. Conflict i, chosen_[i] and model row i stand for the
 * same conflict, so the three must keep one order. Choosing changes only chosen_ and the last
 * column; no bytes are written until save() applies the choices to a copy of start_. Two free
 * functions answer what git holds for a table without building the window.
 */
#include "merge_window.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <set>

#include "dialogs.h"
#include "git_repo.h"
#include "hex_digits.h"
#include "qt_text.h"
#include "reasons.h"
#include "record_codec.h"
#include "table_format.h"

namespace tblgui {
namespace {

using tbl::team::Choice;
using tbl::team::RecordedConflict;

// Grid columns from left to right; the header labels and the items fill() appends must follow this
// order. kColumns is not a column but their number, 6.
enum Column { kKey, kBox, kBase, kOurs, kTheirs, kChoice, kColumns };

// Two digits a byte, the high half first, with a space between bytes and none at the ends; no
// bytes give an empty text.
QString hexText(const tbl::team::Bytes& bytes) {
  QString text;
  for (std::uint8_t b : bytes) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += QLatin1Char(tbl::hex::digit(b >> 4u));
    text += QLatin1Char(tbl::hex::digit(b));
  }
  return text;
}

std::optional<tbl::team::Bytes> fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // readAll() returns whatever it got before a failure, so the error is checked afterwards: a
  // partly read table must not pass for the whole one. An empty file gives empty bytes, not
  // nullopt.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return tbl::team::Bytes(bytes.begin(), bytes.end());
}

// The words of the choice column. Keep and Both have words here too, though no button of this
// window sets them.
QString choiceWords(Choice choice) {
  switch (choice) {
    case Choice::Ours:
      return QStringLiteral("我方");
    case Choice::Theirs:
      return QStringLiteral("对方");
    case Choice::Base:
      return QStringLiteral("原值");
    case Choice::Value:
      return QStringLiteral("自填");
    case Choice::Keep:
      return QStringLiteral("保留现值");
    case Choice::Both:
      return QStringLiteral("两条都留");
  }
  return {};
}

QString kindWords(tbl::team::ConflictKind kind) {
  using K = tbl::team::ConflictKind;
  switch (kind) {
    case K::BothChanged:
      return QStringLiteral("双方都改了");
    case K::ChangedDeleted:
      return QStringLiteral("我方改了，对方删了");
    case K::DeletedChanged:
      return QStringLiteral("我方删了，对方改了");
    case K::BothAdded:
      return QStringLiteral("双方都加了这个编号");
  }
  return {};
}

// A side as git's state names it ("upstream main (1a2b3c4)", "your commit
// 4371cb6 \"Raise the price\""), in the window's words; the names of
// branches and commits stay as they are.
QString sideWords(const std::string& side) {
  QString text = toQString(side);
  // The first prefix that matches wins, so a longer one must stand before a shorter one it begins
  // with. With "your commit " first, "your commit being applied" would keep "being applied" in
  // English. "upstream main (1a2b3c4)" becomes "main (1a2b3c4)", and a bare "upstream" becomes
  // empty, which sidesText() leaves out.
  const std::pair<const char*, QString> words[] = {
      {"your commit being applied", QStringLiteral("你正在应用的提交")},
      {"upstream ", QStringLiteral("")},
      {"upstream", QStringLiteral("")},
      {"your commit ", QStringLiteral("你的提交 ")},
      {"the table before commit ", QStringLiteral("提交之前的表 ")},
      {"commit ", QStringLiteral("提交 ")},
  };
  for (const auto& [english, chinese] : words) {
    if (text.startsWith(QLatin1String(english))) {
      text = chinese + text.mid(static_cast<int>(std::strlen(english)));
      break;
    }
  }
  // Not a prefix but a phrase further on in the name, so it is replaced apart from the loop above.
  text.replace(QStringLiteral(", the commit reverted"), QStringLiteral("（被撤销的提交）"));
  return text.trimmed();
}

// Who each side is: in a rebase ours is the upstream, not the user's work.
QString sidesText(const tbl::team::SideNames& sides) {
  const QString ours = sideWords(sides.ours);
  const QString theirs = sideWords(sides.theirs);
  if (sides.oursIsUpstream()) {
    // Both names go into one arg() call, which fills the markers in a single pass; with chained
    // calls a "%2" inside a branch name or commit title would be taken for a marker.
    return QStringLiteral(
               "变基中：我方是上游%1（你的提交正重放到它上面），对方是正在应用的你的提交%2")
        .arg(ours.isEmpty() ? QString() : QStringLiteral(" ") + ours,
             theirs.isEmpty() ? QString() : QStringLiteral(" ") + theirs);
  }
  const QString operation = sides.operation == "merge"         ? QStringLiteral("合并")
                            : sides.operation == "cherry-pick" ? QStringLiteral("拣选提交")
                            : sides.operation == "revert"      ? QStringLiteral("撤销提交")
                                                               : QString();
  if (operation.isEmpty()) return QStringLiteral("我方是当前分支，对方是合并进来的一方");
  return QStringLiteral("%1：我方是 %2，对方是 %3")
      .arg(operation, ours.isEmpty() ? QStringLiteral("当前分支") : ours,
           theirs.isEmpty() ? QStringLiteral("合并进来的一方") : theirs);
}

// git asked in the table's own folder, wherever the editor was started.
struct InTablesFolder {
  explicit InTablesFolder(const QString& path)
      : absolute(QFileInfo(path).absoluteFilePath()),
        folder(QFileInfo(absolute).absolutePath().toStdString()) {}
  // Must stay declared before folder: members are initialised in declaration order, and folder is
  // made from absolute.
  QString absolute;
  tbl::team::GitFolder folder;
};

}  // namespace

std::size_t recordedConflicts(const QString& path) {
  return mergeStateInGit(path).conflicts;
}

GitMergeState mergeStateInGit(const QString& path) {
  const InTablesFolder in(path);
  // One question to git for the repository serves both answers.
  const auto repo = tbl::team::repositoryPath(in.absolute.toStdString());
  if (!repo) return {};
  GitMergeState state;
  std::string error;
  // A record that cannot be had counts as no conflicts, and its error is dropped; the question to
  // git below then decides.
  if (const auto record = tbl::team::liveRecord(*repo, error)) {
    state.conflicts = record->conflicts.size();
  }
  if (state.conflicts == 0) {
    // ls-files -u lists only entries with unmerged stages, so any output means the table is not
    // merged yet. It is asked only when no conflicts are recorded, so unmerged stays false beside
    // a count above 0.
    const auto listed = tbl::team::gitOutput({"ls-files", "-u", "--", *repo});
    state.unmerged = listed && !listed->empty();
  }
  return state;
}

MergeWindow::MergeWindow(const tbl::TableLayout& layout, const QString& path, QWidget* parent)
    : QDialog(parent), layout_(layout), path_(path) {
  setObjectName("MergeWindow");
  setWindowTitle(QStringLiteral("合并冲突 - %1").arg(toQString(layout.fileName)));
  resize(900, 480);

  auto* column = new QVBoxLayout(this);
  sides_ = new QLabel(this);
  sides_->setObjectName("Sides");
  sides_->setWordWrap(true);
  column->addWidget(sides_);

  model_ = new QStandardItemModel(0, kColumns, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("框"),
                                     QStringLiteral("原值"), QStringLiteral("我方"),
                                     QStringLiteral("对方"), QStringLiteral("选择")});
  view_ = new QTableView(this);
  view_->setObjectName("Conflicts");
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->verticalHeader()->hide();
  column->addWidget(view_, 1);
  // A double click on a side's cell takes that side for the box.
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const int side = index.column();
    if (side != kBase && side != kOurs && side != kTheirs) return;
    view_->selectRow(index.row());
    chooseSelected(side == kBase ? Choice::Base : side == kOurs ? Choice::Ours : Choice::Theirs);
  });

  auto addButton = [this](QHBoxLayout* row, const char* name, const QString& caption,
                          auto&& clicked) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them,
    // such as a choice for all rows.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, clicked);
    row->addWidget(button);
    return button;
  };
  auto* choices = new QHBoxLayout;
  addButton(choices, "OursButton", QStringLiteral("选我方"),
            [this] { chooseSelected(Choice::Ours); });
  addButton(choices, "TheirsButton", QStringLiteral("选对方"),
            [this] { chooseSelected(Choice::Theirs); });
  addButton(choices, "BaseButton", QStringLiteral("选原值"),
            [this] { chooseSelected(Choice::Base); });
  addButton(choices, "ValueButton", QStringLiteral("填写值…"), [this] {
    // A typed value belongs to one box, so the button does nothing unless exactly one row is
    // selected. The input starts from our side's text as the grid shows it.
    const std::vector<int> rows = selectedRows();
    if (rows.size() != 1) return;
    const QString current = model_->item(rows.front(), kOurs)->text();
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("填写值"),
                                               model_->item(rows.front(), kBox)->text(),
                                               QLineEdit::Normal, current, &ok);
    if (ok) typeValueForSelected(text);
  });
  addButton(choices, "RecordOursButton", QStringLiteral("整条选我方"),
            [this] { chooseRecordOfSelected(Choice::Ours); });
  addButton(choices, "RecordTheirsButton", QStringLiteral("整条选对方"),
            [this] { chooseRecordOfSelected(Choice::Theirs); });
  addButton(choices, "AllOursButton", QStringLiteral("全部选我方"),
            [this] { chooseAll(Choice::Ours); });
  addButton(choices, "AllTheirsButton", QStringLiteral("全部选对方"),
            [this] { chooseAll(Choice::Theirs); });
  column->addLayout(choices);

  auto* end = new QHBoxLayout;
  end->addStretch(1);
  addButton(end, "SaveButton", QStringLiteral("保  存"), [this] {
    // The dialog closes only after a successful save; otherwise it stays open with the choices
    // made so far.
    if (save()) accept();
  });
  addButton(end, "CloseButton", QStringLiteral("关  闭"), [this] { reject(); });
  column->addLayout(end);

  // load() comes first, since fill() reads problem_, record_ and, through showChoice(), chosen_.
  // Both need the label, model and view made above.
  load();
  fill();
}

// Ends in one of three states: problem_ set and no conflicts; a live record, where file_ and
// start_ are the same bytes; or a merge made again from the stages, where start_ is the new result
// and file_ what the work tree holds. needsWrite() compares the two, so only the last can need
// writing without conflicts.
void MergeWindow::load() {
  const InTablesFolder in(path_);
  const auto repo = tbl::team::repositoryPath(in.absolute.toStdString());
  if (!repo) {
    problem_ = QStringLiteral("%1 不在 git 仓库的工作区中").arg(path_);
    return;
  }
  repoPath_ = *repo;
  std::string error;
  if (auto live = tbl::team::liveRecord(repoPath_, error)) {
    record_ = std::move(*live);
    const auto bytes = fileBytes(path_);
    if (!bytes) {
      problem_ = QStringLiteral("无法读取 %1").arg(path_);
      // The record is emptied again so that hasConflicts() agrees with problem_, and no row is
      // shown without an entry in chosen_.
      record_ = {};
      return;
    }
    file_ = *bytes;
    start_ = file_;
  } else if (auto staged = tbl::team::mergeStages(repoPath_, layout_, error)) {
    // A merge made without the table driver: merged again from git's stages.
    record_ = std::move(staged->record);
    start_ = std::move(staged->merged);
    if (const auto bytes = fileBytes(path_)) file_ = *bytes;
  } else {
    problem_ = QStringLiteral("%1 没有未解决的合并冲突").arg(toQString(repoPath_));
    if (!error.empty()) problem_ += QStringLiteral("（%1）").arg(toQString(error));
    return;
  }
  // One entry without a choice for each conflict. The early returns above leave both lists empty,
  // so their sizes match there too.
  chosen_.assign(record_.conflicts.size(), {});
}

// A side without the record says so; an empty box name means the whole record, named by its list
// field; a box of the layout shows its text. What is left has no box to format it, so its bytes
// are shown in hex, or nothing when that side has no part.
QString MergeWindow::sideText(const RecordedConflict& c, std::size_t side) const {
  const auto& record = c.records[side];
  if (!record) return QStringLiteral("（无此记录）");
  if (c.box.empty()) {
    return toQString(tbl::fieldText(layout_.listField(), *record)) + QStringLiteral("（整条记录）");
  }
  if (const tbl::FieldRow* row = layout_.boxRow(c.box)) {
    return toQString(tbl::fieldText(*row, *record));
  }
  return c.part[side] ? hexText(*c.part[side]) : QString();
}

void MergeWindow::fill() {
  if (!problem_.isEmpty()) {
    sides_->setText(problem_);
  } else if (record_.conflicts.empty()) {
    sides_->setText(
        QStringLiteral("%1：git 把它当作二进制文件合并，只留下了我方的字节。按记录合并的"
                       "结果没有冲突：按“保  存”写入并暂存。")
            .arg(toQString(layout_.fileName)));
  } else {
    sides_->setText(QStringLiteral("%1：%2 处冲突。%3")
                        .arg(toQString(layout_.fileName))
                        .arg(record_.conflicts.size())
                        .arg(sidesText(record_.sides)));
  }
  // Drops the rows but keeps the header labels, which clear() would remove as well.
  model_->setRowCount(0);
  for (std::size_t i = 0; i < record_.conflicts.size(); ++i) {
    const RecordedConflict& c = record_.conflicts[i];
    QList<QStandardItem*> items;
    QString box = QStringLiteral("整条记录");
    if (c.box == "-") {
      box = QStringLiteral("未显示的字节");
    } else if (const tbl::FieldRow* row = layout_.boxRow(c.box)) {
      box = QStringLiteral("%1 %2").arg(toQString(c.box), toQString(row->caption));
    }
    // The occurrence counts from 0 and tells apart records that share a key: key 7 with occurrence
    // 1 is shown as 7（第 2 条）, the first one simply as 7.
    const QString key = c.occurrence == 0
                            ? QString::number(c.key)
                            : QStringLiteral("%1（第 %2 条）").arg(c.key).arg(c.occurrence + 1);
    // The qualified kBase, kOurs and kTheirs pick a side of the conflict; the unqualified ones are
    // grid columns. The empty last item is needed because showChoice() sets its text through
    // item(), which would be null without it.
    items << new QStandardItem(key) << new QStandardItem(box)
          << new QStandardItem(sideText(c, tbl::team::kBase))
          << new QStandardItem(sideText(c, tbl::team::kOurs))
          << new QStandardItem(sideText(c, tbl::team::kTheirs)) << new QStandardItem();
    for (QStandardItem* item : items) item->setToolTip(kindWords(c.kind));
    model_->appendRow(items);
    showChoice(static_cast<int>(i));
  }
  view_->resizeColumnsToContents();
}

void MergeWindow::showChoice(int row) {
  const Chosen& c = chosen_[static_cast<std::size_t>(row)];
  QString text;
  if (c.choice) {
    text = choiceWords(*c.choice);
    if (*c.choice == Choice::Value) text += QStringLiteral("：%1").arg(c.text);
  }
  model_->item(row, kChoice)->setText(text);
}

std::vector<int> MergeWindow::selectedRows() const {
  // Selecting a row selects each of its cells, so the same row comes up once per column; the set
  // keeps it once and in ascending order.
  std::set<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes())
    rows.insert(index.row());
  return {rows.begin(), rows.end()};
}

void MergeWindow::chooseSelected(Choice choice) {
  for (int row : selectedRows()) {
    // The whole entry is replaced, so a value typed earlier for this row goes with its text.
    chosen_[static_cast<std::size_t>(row)] = {choice, {}, {}};
    showChoice(row);
  }
}

void MergeWindow::chooseRecordOfSelected(Choice choice) {
  for (int row : selectedRows()) {
    const RecordedConflict& picked = record_.conflicts[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < record_.conflicts.size(); ++i) {
      const RecordedConflict& c = record_.conflicts[i];
      // A key alone may name several records, so the occurrence must match too. This reaches the
      // record's other boxes even when their rows are not selected.
      if (c.key != picked.key || c.occurrence != picked.occurrence) continue;
      chosen_[i] = {choice, {}, {}};
      showChoice(static_cast<int>(i));
    }
  }
}

// Overwrites every row, those already chosen or typed included.
void MergeWindow::chooseAll(Choice choice) {
  for (std::size_t i = 0; i < chosen_.size(); ++i) {
    chosen_[i] = {choice, {}, {}};
    showChoice(static_cast<int>(i));
  }
}

bool MergeWindow::typeValueForSelected(const QString& text) {
  const std::vector<int> rows = selectedRows();
  if (rows.size() != 1) return false;
  const auto i = static_cast<std::size_t>(rows.front());
  const RecordedConflict& c = record_.conflicts[i];
  const auto index = tbl::team::recordIndex(start_, layout_, c.key, c.occurrence);
  // Text can be encoded only for a named box of a record that start_ holds; a whole-record
  // conflict, undisplayed bytes or a record not found there can only take a side.
  if (!index || c.box.empty() || c.box == "-") {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("这一处不能填写值，请选择一方"));
    return false;
  }
  const auto offset = static_cast<std::size_t>(
      tbl::format::recordOffset(static_cast<std::int64_t>(*index), layout_.recordSize));
  // A view into start_, not a copy: the typed text is tried against the record as the merge left
  // it, without the choices made in other rows.
  const std::span<const std::uint8_t> current(start_.data() + offset,
                                              static_cast<std::size_t>(layout_.recordSize));
  tbl::team::Bytes value;
  if (auto refused = tbl::team::boxValue(layout_, current, c.box, text.toStdString(), value)) {
    QMessageBox::warning(this, windowTitle(), refusalText(*refused));
    return false;
  }
  // The encoded bytes are what save() applies; the text is kept only for the choice column.
  chosen_[i] = {Choice::Value, std::move(value), text};
  showChoice(rows.front());
  return true;
}

bool MergeWindow::save() {
  const auto missing = std::count_if(chosen_.begin(), chosen_.end(),
                                     [](const Chosen& c) { return !c.choice.has_value(); });
  // One missing choice stops the save before anything is applied. With no conflicts nothing is
  // missing and the loop below does not run, so start_ is written as it is.
  if (missing > 0) {
    auto box = makeInformationBox(this, QStringLiteral("还有 %1 处冲突没有选择").arg(missing));
    showBox(*box);
    return false;
  }
  // One conflict at a time in memory, in the record's order: each resolved
  // one leaves the record and the others keep their order.
  tbl::team::Bytes resolved = start_;
  tbl::team::ConflictRecord left = record_;
  std::string error;
  for (const Chosen& c : chosen_) {
    tbl::team::Resolution how;
    how.choice = *c.choice;
    how.value = c.value;
    // Index 0 each time, because the conflict just resolved has left the list: of A, B and C, once
    // A is applied B is at 0. This works only while chosen_ has the order of record_.
    if (!tbl::team::applyResolution(layout_, resolved, left, {0}, how, error)) {
      auto box = makeInformationBox(this, QStringLiteral("保存失败\n%1").arg(toQString(error)));
      showBox(*box);
      return false;
    }
  }
  const InTablesFolder in(path_);
  const tbl::team::ResolvedWrite wrote = tbl::team::writeResolution(
      in.absolute.toStdString(), layout_, file_, resolved, record_, left);
  QString why;
  // A later reason replaces an earlier one, so the record's error is shown in preference to a file
  // failure, and that to an open failure.
  if (wrote.openFailure) why = openFailureText(*wrote.openFailure);
  if (wrote.fileFailure) why = fileFailureText(*wrote.fileFailure);
  if (!wrote.recordError.empty()) why = toQString(wrote.recordError);
  if (!why.isEmpty() && !wrote.committed) {
    auto box = makeInformationBox(this, QStringLiteral("保存失败\n%1").arg(why));
    showBox(*box);
    return false;
  }
  saved_ = true;
  // A failed git add does not undo the save: the window still counts as saved, and the message
  // asks the user to stage the file.
  auto box = makeInformationBox(
      this, wrote.stageFailed ? QStringLiteral("保存成功\n但 git add 失败，请自行暂存该文件")
                              : QStringLiteral("保存成功"));
  showBox(*box);
  return true;
}

}  // namespace tblgui
