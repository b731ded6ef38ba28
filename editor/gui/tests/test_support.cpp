#include "test_support.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QtEndian>

#include "cp936.h"
#include "dialogs.h"

namespace tbltest {

ModalScript::ModalScript() {
  tblgui::setModalRunner([this](QDialog& dialog) -> int {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
      messages << box->text();
      titles << box->windowTitle();
      details << box->informativeText();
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
  tblgui::setModalRunner({});
}

QByteArray int32le(qint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray int64le(qint64 value) {
  QByteArray bytes(8, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray gbk(const QString& text) {
  const auto encoded = tbl::cp936::encode(text.toStdString());
  if (!encoded.ok) qWarning("text has no code page 936 form: %s", qPrintable(text));
  return QByteArray::fromStdString(encoded.bytes);
}

QByteArray textField(const QByteArray& bytes, int width) {
  QByteArray field = bytes.left(width);
  field.append(QByteArray(width - field.size(), '\0'));
  return field;
}

QByteArray tableBytes(qint32 count, const QList<QByteArray>& records) {
  QByteArray bytes = int32le(count);
  for (const QByteArray& record : records) bytes += record;
  return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qWarning("cannot write %s", qPrintable(path));
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void typeText(QWidget* box, const QString& text) {
  box->setFocus();
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Delete);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(box, Qt::Key_Return);
    if (lines[i].isEmpty()) continue;
    QInputMethodEvent commit;
    commit.setCommitString(lines[i]);
    QApplication::sendEvent(box, &commit);
  }
}

}  // namespace tbltest
