#include "dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <algorithm>

namespace tblgui {
namespace {

ModalRunner& installedRunner() {
  static ModalRunner runner;
  return runner;
}

std::unique_ptr<QMessageBox> makeBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text) {
  auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton, parent);
  box->setObjectName("Message1");
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box->addButton(QMessageBox::Ok);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

}  // namespace

QString applicationTitle() {
  return QStringLiteral("岚川TBL文件编辑工具");
}

bool installQtTranslation() {
  static QTranslator* qtTexts = nullptr;
  if (qtTexts) return true;
  auto* texts = new QTranslator(QCoreApplication::instance());
  // Built into the program where Qt has no shared translations (Windows),
  // else from Qt's own folder.
  const auto load = [texts](const QString& dir) {
    return texts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), dir);
  };
  if (!load(QStringLiteral(":/translations")) &&
      !load(QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete texts;
    return false;
  }
  QCoreApplication::installTranslator(texts);
  qtTexts = texts;
  return true;
}

int runModal(QDialog& dialog) {
  if (installedRunner()) return installedRunner()(dialog);
  return dialog.exec();
}

ModalRunner setModalRunner(ModalRunner runner) {
  return std::exchange(installedRunner(), std::move(runner));
}

std::unique_ptr<QMessageBox> makeInformationBox(QWidget* parent, const QString& text) {
  // The title Windows gives an information box in a Chinese system.
  return makeBox(parent, QMessageBox::Information, QStringLiteral("信息"), text);
}

std::unique_ptr<QMessageBox> makeAboutBox(QWidget* parent) {
  const QString text =
      QStringLiteral("岚川TBL文件编辑工具\n联系我们：问题与建议请在本项目的问题跟踪中留言");
  return makeBox(parent, QMessageBox::NoIcon, applicationTitle(), text);
}

// A reason up to this wide stands on one line; a longer one is split over
// two lines of about half its width, up to the widest line below.
constexpr int kOneLineWidth = 420;
constexpr int kWidestLine = 560;

void showBox(QMessageBox& box) {
  if (auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      details && !details->text().isEmpty()) {
    int widest = 0;
    for (const QString& line : details->text().split(u'\n'))
      widest = std::max(widest, details->fontMetrics().horizontalAdvance(line));
    // A little room, so that a line of exactly this width does not wrap.
    const int width = widest <= kOneLineWidth ? widest : std::min(widest / 2 + 40, kWidestLine);
    details->setMinimumWidth(width + 8);
  }
  // Lay the box out first so that it can be centred at its final size.
  if (box.layout()) box.layout()->activate();
  box.adjustSize();
  centreOnScreen(box);
  runModal(box);
  // The keys go back to the window the box was over (also where no window
  // manager hands the focus back).
  if (QWidget* owner = box.parentWidget(); owner && owner->window()->isVisible())
    owner->window()->activateWindow();
}

BusyCursor::BusyCursor() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
  QGuiApplication::restoreOverrideCursor();
}

void centreOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QRect frame = window.frameGeometry();
  frame.moveCenter(area.center());
  window.move(frame.topLeft());
}

}  // namespace tblgui
