/*
 * Lets widget tests run code that opens modal windows with nobody there to answer, and turns
 * readable values into table file bytes. A ModalScript installs itself as the modal runner,
 * records or forwards each dialog handed to it, and removes itself when destroyed. The byte
 * builders pass their work to the tbl::test helpers and the code page encoder, and tableBytes
 * joins the results into a file image.
 */
#include "test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPushButton>

#include "cp936.h"
#include "dialogs.h"
#include "table_bytes.h"

namespace tbltest {

ModalScript::ModalScript() {
  tblgui::setModalRunner([this](QDialog& dialog) -> int {
    // Message boxes and file dialogs are QDialogs too, so both casts must come before the onWindow
    // fallback.
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      messages << box->text();
      titles << box->windowTitle();
      details << box->informativeText();
      // The texts are recorded first, so a callback can already find this box at the end of
      // messages.
      if (onMessage) return onMessage(*box);
      box->button(QMessageBox::Ok)->click();
      return box->result();
    }
    if (auto* files = qobject_cast<QFileDialog*>(&dialog))
      return onFileDialog ? onFileDialog(*files) : QDialog::Rejected;
    return onWindow ? onWindow(dialog) : QDialog::Rejected;
  });
}

ModalScript::~ModalScript() {
  // The runner captured this, so it must not outlast the object.
  tblgui::setModalRunner({});
}

namespace {

QByteArray toQByteArray(const tbl::test::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QByteArray int32le(qint32 value) {
  tbl::test::Bytes bytes;
  tbl::test::putInt32(bytes, value);
  return toQByteArray(bytes);
}

QByteArray int64le(qint64 value) {
  tbl::test::Bytes bytes;
  tbl::test::putInt64(bytes, value);
  return toQByteArray(bytes);
}

QByteArray gbk(const QString& text) {
  const auto encoded = tbl::cp936::encode(text.toStdString());
  if (!encoded.ok) qWarning("text has no code page 936 form: %s", qPrintable(text));
  return QByteArray::fromStdString(encoded.bytes);
}

QByteArray textField(const QByteArray& bytes, int width) {
  return toQByteArray(tbl::test::textField(std::string_view(bytes.constData(), bytes.size()),
                                           static_cast<std::size_t>(width)));
}

QByteArray tableBytes(qint32 count, const QList<QByteArray>& records) {
  // The count is written as given, not taken from records: a count of 3 with one record yields
  // just that mismatch.
  QByteArray bytes = int32le(count);
  for (const QByteArray& record : records) bytes += record;
  return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  if (!tbl::test::writeText(path.toStdString(), std::string_view(bytes.constData(), bytes.size())))
    qWarning("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path) {
  return QByteArray::fromStdString(tbl::test::readText(path.toStdString()));
}

void typeText(QWidget* box, const QString& text) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  const QStringList lines = text.split(u'\n');
  // "a\n\nb" sends a, Return, Return, b: the empty middle line commits nothing, but its Return is
  // still pressed.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(box, Qt::Key_Return);
    if (lines[i].isEmpty()) continue;
    QInputMethodEvent commit;
    commit.setCommitString(lines[i]);
    QApplication::sendEvent(box, &commit);
  }
}

}  // namespace tbltest
