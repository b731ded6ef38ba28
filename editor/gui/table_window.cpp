#include "table_window.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "committed_changes.h"
#include "dialogs.h"
#include "field_box.h"
#include "field_codec.h"
#include "file_notes.h"
#include "find_bar.h"
#include "grid_window.h"
#include "merge_window.h"
#include "messages.h"
#include "qt_text.h"
#include "reasons.h"
#include "record_list_model.h"
#include "record_list_view.h"
#include "rule_check.h"
#include "rule_notes.h"
#include "table_folder.h"
#include "window_font.h"
#include "window_frame.h"

namespace tblgui {

using tbl::frame::kListWidth;
using tbl::frame::kListX;
using tbl::frame::kListY;
using tbl::frame::kScrollBarSize;

namespace {

// Whether the last line of a memo's text, laid out at the memo's width,
// ends above the memo's bottom edge.
bool textFits(const QPlainTextEdit& memo) {
  const QTextDocument* document = memo.document();
  const QAbstractTextDocumentLayout* layout = document->documentLayout();
  qreal bottom = document->documentMargin();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    layout->blockBoundingRect(block);  // lays the block out
    for (int i = 0; i < block.layout()->lineCount(); ++i)
      bottom += block.layout()->lineAt(i).height();
  }
  return bottom <= memo.viewport()->height();
}

}  // namespace

TableWindow::TableWindow(const tbl::TableLayout& layout, const QString& path, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      layout_(layout),
      path_(path),
      session_(layout) {
  setObjectName(toQString(layout.windowClass));
  setWindowTitle(toQString(layout.fileName));
  setFixedSize(layout.window.clientWidth, layout.window.clientHeight);
  setFont(songtiFont(12));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);

  buildControls();
  FormCreate();
}

TableWindow::~TableWindow() {
  if (!closed_) FormClose();
}

QString TableWindow::helpText() {
  return QStringLiteral(
      "问：如何修改\n"
      "答：在相应的属性框内修改为\n"
      "你要的内容，再点击保存即可\n"
      "\n"
      "问：如何添加\n"
      "答：在编号属性框中输入新记\n"
      "录的编号，编号不能与其它记\n"
      "录重复，然后在其余属性框中\n"
      "输入相关内容，点击添加记录\n"
      "即可\n"
      "\n"
      "问：如何删除\n"
      "答：在“列表框”中选中要删\n"
      "除的记录，点击删除记录即可");
}

void TableWindow::buildControls() {
  const tbl::WindowGeometry& geometry = layout_.window;

  list_ = new RecordListView(this);
  list_->setObjectName("ListView1");
  list_->setGeometry(kListX, kListY, kListWidth, geometry.listHeight);
  auto* vertical = new QScrollBar(Qt::Vertical, this);
  vertical->setObjectName("ScrollBar2");
  vertical->setGeometry(kListX + kListWidth - 1, kListY, kScrollBarSize, geometry.listHeight);
  auto* horizontal = new QScrollBar(Qt::Horizontal, this);
  horizontal->setObjectName("ScrollBar1");
  horizontal->setGeometry(kListX, kListY + geometry.listHeight, kListWidth + kScrollBarSize - 3,
                          kScrollBarSize);
  list_->attachScrollBars(vertical, horizontal);

  // The find box takes the row of the list's horizontal scroll bar while it
  // is open.
  find_ = new FindBar(*list_, session_, this);
  find_->setGeometry(horizontal->geometry());
  auto* findKey = new QShortcut(QKeySequence::Find, this);
  connect(findKey, &QShortcut::activated, find_, &FindBar::open);
  auto* nextKey = new QShortcut(QKeySequence(Qt::Key_F3), this);
  connect(nextKey, &QShortcut::activated, find_, &FindBar::findNext);
  // Ctrl+Z takes back the last change of the file (or texts a selection
  // replaced), Ctrl+Y and Ctrl+Shift+Z do it again; a box's own typing is
  // taken back first.
  connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this, &TableWindow::undo);
  for (const QKeySequence& keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, &TableWindow::redo);
  }
  // F12 follows the reference in the box with the focus, Alt+Left comes back.
  connect(new QShortcut(QKeySequence(Qt::Key_F12), this), &QShortcut::activated, this, [this] {
    for (FieldBox* box : boxes_)
      if (box->widget()->hasFocus()) follow(box);
  });
  connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this), &QShortcut::activated, this,
          &TableWindow::goBack);
  // F8 goes to the next record that breaks a rule.
  connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this,
          &TableWindow::nextMarked);
  // F5 reads the table at the path again (after another program replaced it).
  auto* reopenKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
  connect(reopenKey, &QShortcut::activated, this, &TableWindow::reopen);
  // An action of the whole window, from its key or the list's menu.
  const auto addWindowAction = [this](const QString& text, const QKeySequence& key,
                                      void (TableWindow::*slot)()) {
    auto* action = new QAction(text, this);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    list_->addAction(action);
  };
  // The grid: every record at once.
  addWindowAction(QStringLiteral("表格视图"), QKeySequence(Qt::CTRL | Qt::Key_G),
                  &TableWindow::openGrid);
  // The conflicts a merge left in the table, when git keeps a record of them.
  addWindowAction(QStringLiteral("合并冲突…"), QKeySequence(Qt::CTRL | Qt::Key_M),
                  &TableWindow::openMerge);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);

  for (const tbl::FieldRow* row : layout_.editedRows()) {
    auto* box = new FieldBox(*row, this);
    boxes_.push_back(box);
    connect(box, &FieldBox::followRequested, this, [this, box] { follow(box); });

    auto* label = new QLabel(toQString(row->caption), this);
    label->setObjectName(toQString(row->label));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const int right = row->boxRect.x - row->labelGap;
    const int width = label->fontMetrics().horizontalAdvance(label->text()) + 4;
    label->setGeometry(right - width, row->boxRect.y, width, tbl::frame::kSingleLineHeight);
  }

  auto* help = new QPlainTextEdit(this);
  help->setObjectName(toQString(geometry.helpMemo));
  help->setReadOnly(true);
  help->setFrameShape(QFrame::NoFrame);
  // A narrow margin lets the whole text into the shortest memos, 217 pixels.
  help->document()->setDocumentMargin(2);
  const tbl::Rect& memo = geometry.helpMemoRect;
  help->setGeometry(memo.x, memo.y, memo.width, memo.height);
  // No scroll bar until the text is known not to fit (see showEvent); the
  // text wraps, so it never scrolls sideways.
  help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  help->setPlainText(helpText());
  help_ = help;

  auto* panel = new QFrame(this);
  panel->setObjectName("spSkinPanel1");
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  const tbl::Rect& place = geometry.panelRect;
  panel->setGeometry(place.x, place.y, place.width, place.height);
  // The buttons sit a little further apart in the wider panel.
  const bool wide = place.width >= tbl::frame::kWidePanelWidth;
  const int left = wide ? 12 : 8;
  const int right = wide ? 100 : 88;
  add_ = addButton(panel, "spSkinXFormButton1", QStringLiteral("增加记录"), left, 16);
  connect(add_, &QPushButton::clicked, this, &TableWindow::spSkinXFormButton1Click);
  delete_ = addButton(panel, "spSkinXFormButton2", QStringLiteral("删除记录"), right, 16);
  connect(delete_, &QPushButton::clicked, this, &TableWindow::spSkinXFormButton2Click);
  save_ = addButton(panel, "spSkinXFormButton3", QStringLiteral("保  存"), left, 56);
  connect(save_, &QPushButton::clicked, this, &TableWindow::spSkinXFormButton3Click);
  connect(addButton(panel, "spSkinXFormButton4", QStringLiteral("关  闭"), right, 56),
          &QPushButton::clicked, this, &TableWindow::spSkinXFormButton4Click);

  // Ctrl+N and Ctrl+S press Add and Save wherever the focus is in the
  // window; a greyed button ignores them.
  const struct {
    QPushButton* button;
    QKeySequence keys;
    QString tip;
  } shortcuts[] = {{add_, QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("增加记录")},
                   {save_, QKeySequence(Qt::CTRL | Qt::Key_S), QStringLiteral("保存所选记录")}};
  for (const auto& [button, keys, tip] : shortcuts) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(
        QStringLiteral("%1（%2）").arg(tip, keys.toString(QKeySequence::NativeText)));
  }
}

// A window without a file it may write greys the buttons that write and
// takes no typing, so that it looks as inert as it is.
void TableWindow::setWritable(bool writable) {
  for (QPushButton* button : {add_, delete_, save_}) button->setEnabled(writable);
  for (FieldBox* box : boxes_) box->setReadOnly(!writable);
}

QPushButton* TableWindow::addButton(QWidget* panel, const QString& name, const QString& caption,
                                    int x, int y) {
  auto* button = new QPushButton(caption, panel);
  button->setObjectName(name);
  button->setGeometry(x, y, 70, 25);
  // Enter in an edit box must not press a button.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void TableWindow::FormCreate() {
  // The rules beside the table say which boxes' values the session keeps
  // for holding a record against the others.
  rules_ = new RuleNotes(layout_, path_, this);
  session_.keepValues(rules_->keptBoxes());
  // Opened before the model exists, so the model starts from the whole list.
  const bool opened = openSession();
  model_ = new RecordListModel(session_, this);
  model_->setChanges(changes_ ? &changes_->change : nullptr);
  list_->setModel(model_);
  if (opened) {
    model_->setMarks([this](std::size_t i) { return rules_ ? rules_->markOf(i) : 0; });
    connect(rules_, &RuleNotes::recordsMarked, list_->viewport(), qOverload<>(&QWidget::update));
    // The marks follow the records the window changes.
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              for (int i = first; i <= last; ++i) rules_->markInserted(static_cast<std::size_t>(i));
              remarkLater(first, last);
            });
    connect(model_, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
              for (int i = last; i >= first; --i) rules_->markRemoved(static_cast<std::size_t>(i));
            });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
              // New marks of what changed since the last commit change no record.
              if (roles == QList<int>{RecordListModel::ChangeRole}) return;
              remarkLater(from.row(), to.row());
            });
    connect(rules_, &RuleNotes::othersRead, this, [this] {
      markRules();
      showNotes();
    });
  } else {
    delete rules_;
    rules_ = nullptr;
  }
  showNotes();
  // Two tables of one name in two folders must not look alike.
  const QString folder = QDir::toNativeSeparators(QFileInfo(path_).absolutePath());
  list_->setPlace(folder, QStringLiteral("文件所在文件夹：%1").arg(folder));
  setWritable(session_.writable());
  list_->horizontalHeader()->resizeSection(0, 60);
  list_->horizontalHeader()->resizeSection(1, 100);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TableWindow::ListView1SelectItem);
  connect(list_, &RecordListView::noteClicked, this, &TableWindow::showReferrers);
  syncSelection();
  if (session_.selection()) showRecord();

  // Another program may put another file at the path (a git checkout, an
  // import): the window looks whenever the file or its folder changes and
  // when it comes to the front.
  watcher_ = new QFileSystemWatcher(this);
  watchFile();
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &TableWindow::checkReplaced);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &TableWindow::checkReplaced);
}

// Opens the session on the window's path, for writing unless the file looks
// like another table's, and notes what the open found. A file that cannot
// be opened leaves the list empty, with the reason in its place.
bool TableWindow::openSession() {
  // The core takes paths as UTF-8 (Qt 6's file name encoding on Unix too);
  // on Windows the file layer hands them to the wide-character calls.
  const std::string path = path_.toStdString();
  bool opened = session_.open(path, tbl::OpenMode::ReadWrite);
  const tbl::Recovered recovered = session_.recovered();
  const tbl::TableShape shape = session_.shapeAtOpen();
  const std::int64_t length = session_.lengthAtOpen();
  // A count header that disagrees with the length is most likely another
  // table's file: writing would rewrite its header and cut its bytes. It is
  // shown, and let go for reading only.
  const bool foreign = opened && shape.headerDisagrees();
  if (foreign) opened = session_.open(path, tbl::OpenMode::ReadOnly);
  list_->setEmptyText(opened ? QString() : openProblemText(session_.openFailure()));
  recoveryNote_ = recovered == tbl::Recovered::RolledBack ? rolledBackNote() : QString();
  shapeNote_.clear();
  shapeTip_.clear();
  if (opened) {
    if (const std::optional<QString> note = shapeNote(shape)) {
      shapeNote_ = *note;
      shapeTip_ = shapeDetails(shape, length, layout_.recordSize);
    }
  }
  replaced_ = false;
  askedToReopen_ = false;
  const GitMergeState merge = opened ? mergeStateInGit(path_) : GitMergeState{};
  conflicts_ = merge.conflicts;
  unmerged_ = merge.unmerged;
  // In a git work tree: the table as the last commit holds it, to mark
  // what differs from it.
  committed_ = opened ? tbl::team::committedBytes(path) : std::nullopt;
  markChanges();
  return opened;
}

void TableWindow::markChanges() {
  changes_.reset();
  if (committed_) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray now = file.readAll();
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(now.constData());
      const auto* was = reinterpret_cast<const std::uint8_t*>(committed_->data());
      changes_ = tbl::team::compareWithCommitted(
          {was, committed_->size()}, {bytes, static_cast<std::size_t>(now.size())}, layout_);
    }
  }
  if (model_) model_->setChanges(changes_ ? &changes_->change : nullptr);
  showCommitted();
}

// Each box of a changed record names the value the last commit holds where
// it differs.
void TableWindow::showCommitted() {
  const bool changed = changes_ && shownIndex_ && *shownIndex_ < changes_->change.size() &&
                       changes_->change[*shownIndex_] == tbl::team::RecordChange::Changed;
  for (FieldBox* box : boxes_) {
    QString committed;
    if (changed) {
      const auto was = changes_->committed.record(changes_->was[*shownIndex_]);
      const std::string before = tbl::fieldText(box->row(), was);
      if (before != tbl::fieldText(box->row(), session_.record())) committed = toQString(before);
    }
    box->setCommitted(committed);
  }
}

void TableWindow::openMerge() {
  MergeWindow merge(layout_, path_, this);
  if (!merge.hasConflicts() && !merge.needsWrite()) {
    auto box = makeInformationBox(this, merge.problem());
    showBox(*box);
    return;
  }
  runModal(merge);
  if (merge.saved()) reopen();
}

void TableWindow::watchFile() {
  const QStringList watched = watcher_->files() + watcher_->directories();
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  // A file renamed over the table leaves the watch: the path is watched anew.
  watcher_->addPath(QFileInfo(path_).absolutePath());
  if (QFileInfo::exists(path_)) watcher_->addPath(path_);
}

void TableWindow::checkReplaced() {
  if (closed_ || replaced_ || !session_.hasFile() || session_.pathLeadsToFile()) return;
  replaced_ = true;
  showNotes();
  if (isActiveWindow()) askToReopen();
}

// Once per replacement, when the window is in front: the records shown are
// the old file's, and no change reaches the file at the path.
void TableWindow::askToReopen() {
  if (askedToReopen_) return;
  askedToReopen_ = true;
  auto box = makeInformationBox(this, QStringLiteral("文件已被替换"));
  box->setIcon(QMessageBox::Warning);
  box->setInformativeText(
      QStringLiteral("%1 已被其他程序替换、移走或删除；窗口中是原来文件的记录，修改不会写入。\n"
                     "重新打开即读取现在位于此路径的文件。")
          .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath())));
  offerReopen(*box);
}

// Adds 重新打开 to a box and reopens the table when it is pressed.
void TableWindow::offerReopen(QMessageBox& box) {
  QPushButton* reopenButton = box.addButton(QStringLiteral("重新打开"), QMessageBox::AcceptRole);
  box.setDefaultButton(reopenButton);
  showBox(box);
  if (box.clickedButton() == reopenButton) reopen();
}

// The table at the window's path, opened again: the record shown before
// (by its place, while it has the same key) is selected again.
void TableWindow::reopen() {
  const std::optional<std::size_t> was = session_.selection();
  const std::optional<std::int32_t> key =
      was ? std::optional<std::int32_t>(session_.list().key(*was)) : std::nullopt;
  keepTyped();
  if (rules_) rules_->forgetMarks();
  {
    BusyCursor busy;
    openSession();
  }
  watchFile();
  setWritable(session_.writable());
  if (was && *was < session_.count() && session_.list().key(*was) == *key) {
    session_.select(*was);
  } else if (key) {
    for (std::size_t i = 0; i < session_.count(); ++i) {
      if (session_.list().key(i) == *key) {
        session_.select(i);
        break;
      }
    }
  }
  syncSelection();
  if (session_.selection()) {
    showRecord();
  } else {
    shownIndex_.reset();
    markRules();
    showNotes();
  }
}

// Texts typed into boxes that a selection (or a reopen) is about to
// replace, so that Ctrl+Z can bring them back.
void TableWindow::keepTyped() {
  TypedTexts typed;
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i]->isEdited()) typed.boxes.emplace_back(i, boxes_[i]->text());
  if (typed.boxes.empty()) return;
  if (shownIndex_ && *shownIndex_ < session_.count()) {
    typed.index = *shownIndex_;
    typed.key = session_.list().key(*shownIndex_);
  }
  typed_ = std::move(typed);
}

void TableWindow::undo() {
  if (typed_) {
    // The record they were typed on, when it is still where it was.
    TypedTexts typed = std::move(*typed_);
    typed_.reset();
    if (typed.index && *typed.index < session_.count() &&
        session_.list().key(*typed.index) == typed.key && session_.select(*typed.index)) {
      syncSelection();
      showRecord();
    }
    for (const auto& [box, text] : typed.boxes) boxes_[box]->retype(text);
    markRules();
    return;
  }
  replay(true);
}

void TableWindow::redo() {
  replay(false);
}

// Takes back (back) or does again the next change of the session's
// history, and shows the record it touched.
void TableWindow::replay(bool back) {
  const tbl::Edit* next = back ? session_.history().toUndo() : session_.history().toRedo();
  if (!next || !session_.writable()) return;
  const tbl::Edit edit = *next;
  const tbl::RecordEdit& first = edit.records.front();
  // Whether the record is gone afterwards: an Add taken back, a Delete done again.
  const bool removes = (edit.kind == tbl::EditKind::Add) == back &&
                       (edit.kind == tbl::EditKind::Add || edit.kind == tbl::EditKind::Delete);
  followingSession_ = true;
  list_->selectionModel()->clear();  // the view would select a neighbour of a removed row
  followingSession_ = false;
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::OpResult result = back ? session_.undo() : session_.redo();
  if (result.outcome == tbl::Outcome::Done) {
    typed_.reset();
    markChanges();
    if (removes) {
      session_.select(std::nullopt);
      shownIndex_.reset();
      syncSelection();
      markRules();
      fileWasCut();
    } else {
      session_.select(first.index);
      syncSelection();
      showRecord();
      if (edit.kind != tbl::EditKind::Save) fileWasCut();
    }
  } else {
    syncSelection();
  }
  busy.reset();
  if (result.outcome == tbl::Outcome::Nothing) {
    // The records no longer hold what the history says; it is forgotten.
    auto box =
        makeInformationBox(this, back ? QStringLiteral("无法撤销") : QStringLiteral("无法重做"));
    box->setInformativeText(QStringLiteral("记录已与修改记录不符，撤销记录已清空"));
    showBox(*box);
    return;
  }
  const bool done = result.outcome == tbl::Outcome::Done;
  const QString title = back ? (done ? QStringLiteral("撤销成功") : QStringLiteral("撤销失败"))
                             : (done ? QStringLiteral("重做成功") : QStringLiteral("重做失败"));
  auto box = makeInformationBox(this, title);
  QString words = editWords(edit, back);
  if (result.outcome != tbl::Outcome::Done) words += u'\n' + reasonText(result);
  box->setInformativeText(words);
  showBox(*box);
}

// What an undo took back or a redo did again: "撤销了保存：第 2 条记录（编号 1002）".
QString TableWindow::editWords(const tbl::Edit& edit, bool back) const {
  const tbl::RecordEdit& first = edit.records.front();
  const auto keyOf = [&](const std::vector<std::uint8_t>& whole) {
    return whole.size() >= 4 ? tbl::loadInt32(whole.data()) : 0;
  };
  QString what;
  switch (edit.kind) {
    case tbl::EditKind::Save:
      what = QStringLiteral("保存：第 %1 条记录").arg(first.index + 1);
      if (first.index < session_.count())
        what += QStringLiteral("（编号 %1）").arg(session_.list().key(first.index));
      break;
    case tbl::EditKind::Add:
      what = QStringLiteral("增加：第 %1 条记录（编号 %2）")
                 .arg(first.index + 1)
                 .arg(keyOf(first.after));
      break;
    case tbl::EditKind::Delete:
      what = QStringLiteral("删除：第 %1 条记录（编号 %2）")
                 .arg(first.index + 1)
                 .arg(keyOf(first.before));
      break;
    case tbl::EditKind::Batch:
      what = QStringLiteral("表格中的修改：%1 条记录").arg(edit.records.size());
      break;
  }
  return (back ? QStringLiteral("撤销了") : QStringLiteral("重做了")) + what;
}

Place TableWindow::here() const {
  Place place{&layout_, path_, session_.selection(), 0, nullptr, 0};
  if (place.index) place.key = session_.list().key(*place.index);
  return place;
}

void TableWindow::follow(FieldBox* box) {
  if (!rules_ || !shownIndex_ || box->isEdited()) return;
  const tbl::rules::Rule* rule = rules_->refRule(box->row());
  if (!rule) return;
  const std::int64_t value = tbl::rules::integerValue(box->row(), session_.record());
  if (rule->isNone(value)) return;
  Place target{rule->to.table, path_, std::nullopt, 0, rule->to.row, value};
  if (rule->to.table == &layout_) {
    const Place from = here();
    if (goTo(target)) navigator_->pushBack(from);
    return;
  }
  // The referenced table's file is looked for beside this one.
  std::string error;
  const std::string folder = QFileInfo(path_).absolutePath().toStdString();
  const auto files = tbl::rules::tableFilesIn(folder, error);
  const auto file =
      !files ? files->end()
             : std::find_if(files->begin(), files->end(), [&](const tbl::rules::FolderFile& f) {
                 return f.layout == rule->to.table;
               });
  if (!files || file == files->end()) {
    auto message = makeInformationBox(this, QStringLiteral("无法跳转"));
    message->setInformativeText(
        QStringLiteral("文件夹中没有 %1").arg(toQString(tbl::rules::tableFile(*rule->to.table))));
    showBox(*message);
    return;
  }
  target.path = QString::fromStdString(file->path);
  if (navigator_ == &ownNavigator_) return;  // no launcher to open the other window
  navigator_->pushBack(here());
  navigator_->goTo(std::move(target));
  done(QDialog::Accepted);
}

void TableWindow::goBack() {
  std::optional<Place> place = navigator_->popBack();
  if (!place) return;
  if (place->layout == &layout_ && place->path == path_) {
    goTo(*place);
    return;
  }
  navigator_->goTo(std::move(*place));
  done(QDialog::Accepted);
}

bool TableWindow::goTo(const Place& place) {
  std::optional<std::size_t> index;
  if (place.index && *place.index < session_.count() &&
      session_.list().key(*place.index) == place.key) {
    index = place.index;
  } else if (place.row) {
    index = findRecord(*place.row, place.value);
  }
  if (!index || !session_.select(*index)) return false;
  keepTyped();
  syncSelection();
  showRecord();
  return true;
}

// The first record whose box row holds value: the key from the list, any
// other box from the file, a piece at a time.
std::optional<std::size_t> TableWindow::findRecord(const tbl::FieldRow& row, std::int64_t value) {
  if (row.offset == 0 && row.kind == tbl::FieldKind::Int32) {
    for (std::size_t i = 0; i < session_.count(); ++i)
      if (session_.list().key(i) == value) return i;
    return std::nullopt;
  }
  constexpr std::size_t kPiece = 4096;
  const auto size = static_cast<std::size_t>(layout_.recordSize);
  std::vector<std::uint8_t> bytes;
  for (std::size_t first = 0; first < session_.count(); first += kPiece) {
    const std::size_t n = std::min(kPiece, session_.count() - first);
    if (!session_.readRecords(first, n, bytes)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      const std::span<const std::uint8_t> record(bytes.data() + i * size, size);
      if (tbl::rules::integerValue(row, record) == value) return first + i;
    }
  }
  return std::nullopt;
}

// The records of other tables that refer to the record shown, each a jump
// to that record in its table's window.
void TableWindow::showReferrers() {
  if (!rules_ || !shownIndex_ || *shownIndex_ >= session_.count() ||
      rules_->referenceLine(session_.list().key(*shownIndex_)).isEmpty())
    return;
  std::vector<RuleNotes::Referrer> referrers;
  {
    BusyCursor busy;
    referrers = rules_->referrers(session_.list().key(*shownIndex_));
  }
  auto* menu = new QMenu(this);
  menu->setObjectName("ReferrersMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  constexpr std::size_t kMostShown = 100;
  for (std::size_t k = 0; k < referrers.size() && k < kMostShown; ++k) {
    const RuleNotes::Referrer& r = referrers[k];
    QAction* action = menu->addAction(QStringLiteral("%1 第 %2 条（编号 %3）%4（%5）")
                                          .arg(toQString(tbl::rules::tableFile(*r.table)))
                                          .arg(r.record + 1)
                                          .arg(r.key)
                                          .arg(toQString(r.row->caption), toQString(r.row->box)));
    action->setEnabled(navigator_ != &ownNavigator_);
    connect(action, &QAction::triggered, this, [this, r] {
      Place target;
      target.layout = r.table;
      target.path = r.path;
      target.index = r.record;
      target.key = r.key;
      navigator_->pushBack(here());
      navigator_->goTo(std::move(target));
      done(QDialog::Accepted);
    });
  }
  if (referrers.size() > kMostShown)
    menu->addAction(QStringLiteral("……另有 %1 处").arg(referrers.size() - kMostShown))
        ->setEnabled(false);
  if (referrers.empty()) menu->addAction(QStringLiteral("没有引用此记录的记录"))->setEnabled(false);
  menu->popup(list_->note()->mapToGlobal(QPoint(0, list_->note()->height())));
}

// Records changed are held to the rules again once the change is done; a
// change of very many (a grid batch) leaves their marks as they were, as
// each record is held against all the others.
void TableWindow::remarkLater(int first, int last) {
  if (!rules_ || first < 0) return;
  for (int i = first; i <= last && toRemark_.size() <= kMostRemarked; ++i)
    toRemark_.push_back(static_cast<std::size_t>(i));
  if (!remarkScheduled_) {
    remarkScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      remarkScheduled_ = false;
      std::vector<std::size_t> rows;
      rows.swap(toRemark_);
      if (rows.size() > kMostRemarked || !rules_) return;
      std::vector<std::uint8_t> bytes;
      for (std::size_t i : rows) {
        if (i < session_.count() && session_.readRecords(i, 1, bytes))
          rules_->remark(i, session_, bytes);
      }
      list_->viewport()->update();
    });
  }
}

void TableWindow::nextMarked() {
  if (!rules_) return;
  const std::optional<std::size_t> next = rules_->nextMarked(session_.selection());
  if (!next || !session_.select(*next)) return;
  keepTyped();
  syncSelection();
  showRecord();
}

void TableWindow::FormClose() {
  closed_ = true;
  delete grid_;  // it shows the session's records
  session_.close();
}

void TableWindow::done(int result) {
  if (!closed_) FormClose();
  QDialog::done(result);
}

void TableWindow::ListView1SelectItem(const QItemSelection& selected, const QItemSelection&) {
  if (followingSession_) return;
  if (!selected.isEmpty()) {
    // Only an entry that becomes selected is read; a failed read keeps the texts.
    const std::size_t row = static_cast<std::size_t>(selected.indexes().first().row());
    if (session_.select(row)) {
      keepTyped();
      showRecord();
    }
    return;
  }
  if (!list_->selectionModel()->hasSelection()) session_.select(std::nullopt);
}

void TableWindow::spSkinXFormButton1Click() {
  const std::vector<std::string> typed = texts();
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::OpResult result = session_.add(typed);
  syncSelection();
  if (result.outcome == tbl::Outcome::Done) {
    // The new record is selected: the boxes show what was stored, and the
    // next Save goes to it.
    fileWasCut();
    showRecord();
  }
  busy.reset();
  report(result, tbl::messages::kAddDone, tbl::messages::kAddFailed, storedDefaults(typed));
}

void TableWindow::spSkinXFormButton2Click() {
  if (!session_.writable() || !session_.selection()) return;
  // The view would select a neighbour of the removed row; nothing may be
  // selected after a delete, so the view lets go of the row first.
  followingSession_ = true;
  list_->selectionModel()->clear();
  followingSession_ = false;
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::OpResult result = session_.remove();
  syncSelection();
  if (result.outcome == tbl::Outcome::Done) {
    // The boxes show a record no longer stored.
    shownIndex_.reset();
    markRules();
    fileWasCut();
  }
  busy.reset();
  report(result, tbl::messages::kDeleteDone, tbl::messages::kDeleteFailed);
}

void TableWindow::spSkinXFormButton3Click() {
  const std::vector<std::string> typed = texts();
  std::optional<BusyCursor> busy(std::in_place);
  const tbl::OpResult result = session_.save(typed);
  syncSelection();
  // The boxes show what was stored: a text that was not an integer shows
  // the default it stored.
  if (result.outcome == tbl::Outcome::Done) showRecord();
  busy.reset();
  report(result, tbl::messages::kSaveDone, tbl::messages::kSaveFailed, storedDefaults(typed));
}

// Add and Delete write the count and cut any stray bytes: the file fits
// its table now, and a note about its length is old news. The notes are
// shown again in any case: the record in the boxes changed.
void TableWindow::fileWasCut() {
  shapeNote_.clear();
  shapeTip_.clear();
  showNotes();
}

void TableWindow::showNotes() {
  QStringList lines;
  if (replaced_)
    lines << QStringLiteral("文件已被其他程序替换、移走或删除，修改不会写入：请重新打开（F5）");
  for (const QString& note : {recoveryNote_, shapeNote_})
    if (!note.isEmpty()) lines << note;
  if (conflicts_ > 0)
    lines << QStringLiteral("此表有 %1 处合并冲突未解决：按 Ctrl+M 打开合并窗口").arg(conflicts_);
  else if (unmerged_)
    lines << QStringLiteral("此表在 git 中尚未合并：按 Ctrl+M 打开合并窗口");
  // What the rules file beside the table says: its fault, or the references
  // to the record in the boxes once counted.
  if (rules_ && !rules_->fileNote().isEmpty()) lines << rules_->fileNote();
  if (rules_) lines << rules_->unreadNotes();
  bool references = false;
  if (rules_ && shownIndex_) {
    const QString line = rules_->referenceLine(session_.list().key(*shownIndex_));
    references = !line.isEmpty();
    if (references) lines << line;
  }
  QString tip = shapeTip_;
  if (rules_ && !rules_->fileTip().isEmpty())
    tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + rules_->fileTip();
  list_->setNote(lines.join(u'\n'), tip);
  // The line about references opens the list of the records that refer.
  if (list_->note())
    list_->note()->setCursor(references ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// One line per integer box whose text broke the integer rule: the default
// the field got instead. An empty box storing its default is the ordinary
// way to leave a field alone and is not named.
QStringList TableWindow::storedDefaults(const std::vector<std::string>& typed) const {
  QStringList lines;
  for (std::size_t i = 0; i < boxes_.size() && i < typed.size(); ++i) {
    if (typed[i].empty()) continue;
    const tbl::FieldRow& row = boxes_[i]->row();
    if (const std::optional<std::int64_t> stored = tbl::storedDefault(row, typed[i])) {
      lines << QStringLiteral("%1（%2）：“%3”不是整数，已写入 %4")
                   .arg(toQString(row.caption), toQString(row.box), toQString(typed[i]))
                   .arg(*stored);
    }
  }
  return lines;
}

void TableWindow::spSkinXFormButton4Click() {
  reject();
}

void TableWindow::keyPressEvent(QKeyEvent* event) {
  // Only the Close button ends the window; Esc does not.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TableWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
  checkReplaced();
  if (replaced_) askToReopen();
}

void TableWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The other tables the rules name are read once the window is painted,
  // so that their reading takes nothing from the window's first showing.
  if (rules_) QTimer::singleShot(0, rules_, &RuleNotes::start);
  if (!helpShown_) {
    // A memo that lays out its text while hidden reserves a scroll bar, and
    // once wrapped at the width the bar leaves, the text no longer fits
    // without it. So the help memo starts without one, is laid out at its
    // real width once on screen, and gets a bar only if the text needs it.
    helpShown_ = true;
    if (!textFits(*help_)) help_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  if (layout_.window.position)
    move(layout_.window.position->x, layout_.window.position->y);
  else
    centreOnScreen(*this);
}

std::vector<std::string> TableWindow::texts() const {
  std::vector<std::string> result;
  result.reserve(boxes_.size());
  for (const FieldBox* box : boxes_) result.push_back(box->text());
  return result;
}

void TableWindow::showRecord() {
  const std::vector<std::string> values = session_.texts();
  for (std::size_t i = 0; i < boxes_.size() && i < values.size(); ++i)
    boxes_[i]->setText(values[i]);
  shownIndex_ = session_.selection();
  markRules();
  showCommitted();
  showNotes();
  if (grid_) grid_->showRecord(session_.selection());
}

GridWindow* TableWindow::grid() const {
  return grid_;
}

void TableWindow::openGrid() {
  if (!grid_) {
    grid_ = new GridWindow(session_, *model_, rules_, this);
    // Two tables of one name in two folders must not look alike here either.
    grid_->setWindowTitle(
        QStringLiteral("%1 - 表格视图（%2）")
            .arg(windowTitle(), QDir::toNativeSeparators(QFileInfo(path_).absolutePath())));
    connect(grid_, &GridWindow::recordChosen, this, &TableWindow::gridChose);
    connect(grid_, &GridWindow::recordsChanged, this, &TableWindow::gridChanged);
    // Its changes are the session's: Ctrl+Z there takes back the last one too.
    connect(new QShortcut(QKeySequence::Undo, grid_), &QShortcut::activated, this,
            &TableWindow::undo);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
      connect(new QShortcut(keys, grid_), &QShortcut::activated, this, &TableWindow::redo);
    }
  }
  grid_->show();
  grid_->raise();
  grid_->activateWindow();
}

// A row chosen in the grid is selected in the list, as a click there would.
void TableWindow::gridChose(std::size_t record) {
  if (record >= session_.count()) return;
  const QModelIndex index = model_->index(static_cast<int>(record), 0);
  list_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(index);
}

// The grid wrote records: the boxes of the record shown take its new
// values, except those edited since, whose texts stay for a Save.
void TableWindow::gridChanged() {
  typed_.reset();
  markChanges();
  if (!shownIndex_ || shownIndex_ != session_.selection()) return;
  const std::vector<std::string> values = session_.texts();
  for (std::size_t i = 0; i < boxes_.size() && i < values.size(); ++i) {
    if (!boxes_[i]->isEdited()) boxes_[i]->setText(values[i]);
  }
  markRules();
  showNotes();
}

// Marks each box the shown record breaks a rule with, and takes the mark
// from the others; a box edited since is about another value and is left
// as it is.
void TableWindow::markRules() {
  if (!rules_) return;
  std::vector<std::pair<const tbl::FieldRow*, QString>> broken;
  if (shownIndex_) broken = rules_->broken(session_, *shownIndex_);
  for (FieldBox* box : boxes_) {
    if (box->isEdited()) continue;
    // A ref box names the record it points at; one the rules mark without
    // a name points at none.
    const tbl::FieldRow& field = box->row();
    QString name;
    bool marked = false;
    if (shownIndex_ && tbl::isInteger(field.kind) && rules_->isRef(field)) {
      name = rules_->refName(session_, field, tbl::rules::integerValue(field, session_.record()));
      marked = std::any_of(broken.begin(), broken.end(),
                           [&](const auto& b) { return b.first == &field; });
    }
    box->showReference(name, name.isEmpty() && marked);
    QStringList why;
    for (const auto& [row, text] : broken) {
      if (row == &box->row()) why << text;
    }
    if (why.isEmpty())
      box->unmark();
    else
      box->markBroken(why.join(u'\n'), std::all_of(why.begin(), why.end(), isWarning));
  }
}

void TableWindow::syncSelection() {
  followingSession_ = true;
  QItemSelectionModel* selection = list_->selectionModel();
  if (const auto row = session_.selection()) {
    const QModelIndex index = model_->index(static_cast<int>(*row), 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollTo(index);
  } else {
    selection->clear();
  }
  followingSession_ = false;
}

void TableWindow::report(const tbl::OpResult& result, std::string_view done,
                         std::string_view failed, const QStringList& defaults) {
  if (result.outcome == tbl::Outcome::Nothing) return;
  const bool ok = result.outcome == tbl::Outcome::Done;
  // A change of the file comes after the texts a selection replaced.
  if (ok) typed_.reset();
  if (ok) markChanges();
  if (const tbl::TextRefusal* refusal = result.refusal()) {
    for (FieldBox* box : boxes_)
      if (box->row().box == refusal->box) box->markRefused(*refusal);
  }
  auto box = makeInformationBox(this, toQString(ok ? done : failed));
  // The message keeps its words; the reason, or what was stored in place
  // of a text that is not an integer, goes beneath it.
  if (!ok)
    box->setInformativeText(reasonText(result));
  else if (!defaults.isEmpty())
    box->setInformativeText(defaults.join(u'\n'));
  const tbl::FileFailure* failure = result.fileFailure();
  if (failure && failure->step == tbl::FileStep::FileReplaced && failure->error == 0) {
    replaced_ = true;
    askedToReopen_ = true;
    showNotes();
    offerReopen(*box);
    return;
  }
  showBox(*box);
}

}  // namespace tblgui
