// Helpers shared by the editor's widget tests: answering modal windows
// without blocking, building table files from readable values, and typing
// Chinese text, which QTest::keyClicks cannot send.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>

class QFileDialog;
class QMessageBox;

namespace tbltest {

// Answers every modal window shown while it lives: records message boxes
// (and presses their OK), hands file dialogs and other windows to the test.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

  QStringList messages;                           // texts of the boxes shown, in order
  QStringList titles;                             // their window titles
  QStringList details;                            // the texts beneath their texts
  std::function<int(QMessageBox&)> onMessage;     // default: press OK
  std::function<int(QFileDialog&)> onFileDialog;  // default: cancel
  std::function<int(QDialog&)> onWindow;          // default: reject
};

// Little-endian integers and zero-padded code page 936 text fields.
QByteArray int32le(qint32 value);
QByteArray int64le(qint64 value);
QByteArray gbk(const QString& text);
QByteArray textField(const QByteArray& bytes, int width);

// A table file: count header, then the records as given.
QByteArray tableBytes(qint32 count, const QList<QByteArray>& records);
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Replaces a box's text as a user would: select all, delete, then commit
// the text through the input method. Lines of a memo are separated by Return.
void typeText(QWidget* box, const QString& text);

template <typename T>
T* child(QObject* parent, const QString& name) {
  T* found = parent->findChild<T*>(name);
  if (!found) qWarning("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
  return found;
}

}  // namespace tbltest
