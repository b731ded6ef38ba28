#include "UnitMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "catalogue.h"
#include "dialogs.h"
#include "file_dialog.h"
#include "file_table.h"
#include "note_colours.h"
#include "qt_text.h"
#include "table_windows.h"
#include "window_font.h"

namespace tblgui {
namespace {

constexpr int kRowCount = 7;
constexpr int kRows[kRowCount] = {14, 70, 126, 182, 238, 294, 350};

// Columns 160 pixels apart from x 10: 10, 170, 330, 490 for the shipped tables.
constexpr int columnLeft(int column) {
  return 10 + 160 * column;
}
constexpr int kButtonWidth = 145;
constexpr int kButtonHeight = 48;
const QString kExitHint = QStringLiteral("按 Esc 或 Alt+F4 退出程序");

// Shows the launcher again when the editor window is gone, however it ended.
class ShowAgain {
 public:
  explicit ShowAgain(QWidget& launcher) : launcher_(launcher) {}
  ~ShowAgain() { launcher_.show(); }
  ShowAgain(const ShowAgain&) = delete;
  ShowAgain& operator=(const ShowAgain&) = delete;

 private:
  QWidget& launcher_;
};

}  // namespace

QString TMainForm::caption() {
  return applicationTitle() + QStringLiteral(" - 问题与建议请到项目问题跟踪中留言（") + kExitHint +
         QStringLiteral("）");
}

TMainForm::TMainForm(const QString& examplesDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("MainForm");
  setWindowTitle(caption());
  setToolTip(kExitHint);
  setFixedSize(650, 413);  // as many columns as the tables take: four for the shipped ones
  setFont(songtiFont(13));
  QPalette colours = palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  setPalette(colours);
  setAutoFillBackground(true);

  openDialog_ = new QFileDialog(this, QStringLiteral("选择文件"), examplesDir);
  openDialog_->setObjectName("OpenDialog1");
  openDialog_->setFileMode(QFileDialog::ExistingFile);
  openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  makeReadable(*openDialog_);

  // A folder's own tables are offered beside the shipped ones: the working
  // folder's from the start, another folder's once a table there was opened.
  const std::string faults = tbl::folderLayoutFaults(QDir::currentPath().toStdString() + "/");
  buildButtons();
  if (!faults.empty()) showNote({layoutFaultsNote(), toQString(faults)});
  centreOnScreen(*this);
}

void TMainForm::buildButtons() {
  qDeleteAll(buttons_);
  buttons_.clear();
  // The names alone: a table's layout is read when its button is clicked.
  const std::vector<std::string> tables = tbl::tableFileNames();
  // Seven rows; as many columns as the tables and the about button take.
  const int count = static_cast<int>(tables.size()) + 1;
  const int columns = std::max(4, (count + kRowCount - 1) / kRowCount);
  setFixedSize(columnLeft(columns - 1) + kButtonWidth + 15, height());
  // The table buttons, then the about button.
  for (int i = 0; i < count; ++i) {
    const bool about = i == count - 1;
    const QString caption = about ? QStringLiteral("关 于 我 们") : toQString(tables[i]);
    auto* button = new QPushButton(caption, this);
    buttons_.push_back(button);
    button->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    // Columns fill from top to bottom.
    button->setGeometry(columnLeft(i / kRowCount), kRows[i % kRowCount], kButtonWidth,
                        kButtonHeight);
    button->setAutoDefault(false);
    // A long file name gets a smaller font rather than a cut-off caption
    // where the CJK fallback font is wider than 宋体.
    for (QFont small = button->font();
         button->fontMetrics().horizontalAdvance(caption) > kButtonWidth - 8 &&
         small.pixelSize() > 9;) {
      small.setPixelSize(small.pixelSize() - 1);
      button->setFont(small);
    }
    if (about) {
      button->setToolTip(QStringLiteral("关于本工具。") + kExitHint);
      connect(button, &QPushButton::clicked, this, &TMainForm::Button27Click);
    } else {
      button->setToolTip(QStringLiteral("打开 %1。").arg(caption) + kExitHint);
      connect(button, &QPushButton::clicked, this, [this, name = tables[i]] {
        if (const tbl::TableLayout* layout = tbl::findTable(name)) TableButtonClick(*layout);
      });
    }
    button->show();
  }
  if (note_)
    note_->setGeometry(columnLeft(0), note_->y(), width() - 2 * columnLeft(0), note_->height());
}

void TMainForm::showNote(const LauncherNote& text) {
  if (!note_) {
    constexpr int kNoteHeight = 22;
    note_ = new QLabel(this);
    note_->setObjectName("FileNote");
    note_->setMargin(2);
    paintAsNote(*note_);
    note_->setGeometry(columnLeft(0), height() - 8, width() - 2 * columnLeft(0), kNoteHeight);
    setFixedSize(width(), height() + kNoteHeight);
    note_->show();
  }
  note_->setText(
      note_->fontMetrics().elidedText(text.text, Qt::ElideRight, note_->contentsRect().width()));
  note_->setToolTip(text.toolTip);
}

void TMainForm::TableButtonClick(const tbl::TableLayout& layout) {
  const QString fileName = toQString(layout.fileName);
  openDialog_->setNameFilter(QStringLiteral("TBL格式文件 (%1)").arg(fileName));
  // The name box holds this table's file name, never the path chosen for
  // the table before: one Enter must not open another table's file. The
  // folder stays the last one used.
  // It starts in the folder of the table opened last, wherever the user
  // looked around in it since.
  if (!lastFolder_.isEmpty()) openDialog_->setDirectory(lastFolder_);
  offerName(*openDialog_, fileName);
  if (runModal(*openDialog_) != QDialog::Accepted) return;
  const QStringList chosen = openDialog_->selectedFiles();
  if (chosen.isEmpty()) return;
  lastFolder_ = QFileInfo(chosen.first()).absolutePath();
  // The chosen file's folder may read it with a layout of its own.
  const tbl::TableLayout* reading = layoutForFile(this, chosen.first());
  if (!reading) return;

  ShowAgain showAgain(*this);
  hide();
  showTableWindow(*reading, chosen.first());
}

void TMainForm::showTableWindow(const tbl::TableLayout& layout, const QString& path) {
  // One window at a time: a window that follows a reference into another
  // table closes, and that table's window opens at the record.
  navigator_.clear();
  std::optional<Place> at;
  Place next;
  next.layout = &layout;
  next.path = path;
  for (;;) {
    // Opening reads every record of the file.
    std::optional<BusyCursor> busy(std::in_place);
    std::unique_ptr<TableWindow> window = createTableWindow(*next.layout, next.path, this);
    window->setNavigator(&navigator_);
    if (at) window->goTo(*at);
    busy.reset();
    runModal(*window);
    window.reset();
    std::optional<Place> followed = navigator_.takeNext();
    if (!followed) break;
    next = *followed;
    at = std::move(followed);
  }
  // The table's folder may have brought tables of its own.
  if (buttons_.size() != tbl::tableFileNames().size() + 1) buildButtons();
}

bool TMainForm::openFile(const QString& path) {
  lastFolder_ = QFileInfo(path).absolutePath();
  const std::string faults = tbl::folderLayoutFaults(path.toStdString());
  if (!faults.empty()) {
    showNote({layoutFaultsNote(), toQString(faults)});
    return false;
  }
  if (tableNamedBy(path)) {
    const tbl::TableLayout* layout = layoutForFile(this, path);
    if (!layout) return false;
    hide();
    showTableWindow(*layout, path);
    return true;
  }
  showNote(noTableNote(path));
  return false;
}

void TMainForm::Button27Click() {
  auto box = makeAboutBox(this);
  showBox(*box);
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

QString findExamplesDir() {
  QDir dir(QCoreApplication::applicationDirPath());
  // Installed: bin/ beside share/tbltool/examples.
  const QString installed = dir.filePath(QStringLiteral("../share/tbltool/examples"));
  if (QDir(installed).exists()) return QDir::cleanPath(installed);
  // Tries the program's own folder first, then each parent up to the root, where cdUp() fails and
  // the current folder is the fallback.
  do {
    if (dir.exists(QStringLiteral("examples"))) return dir.filePath(QStringLiteral("examples"));
  } while (dir.cdUp());
  return QDir::currentPath();
}

}  // namespace tblgui
