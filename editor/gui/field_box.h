// One edit box bound to its field: it gives back the exact text it was
// filled with until the user edits it, shows the text's size in code page
// 936 against the field's limit (with the whole text when it does not fit
// the box), and marks itself while edited and when a text was refused.
#pragma once

#include <QObject>
#include <string>

#include "layout.h"
#include "record_codec.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tblgui {

class FieldBox : public QObject {
  Q_OBJECT

 public:
  // Creates the box's widget (a flat line edit, or a memo for a multi-line
  // field) as a child of parent, named and placed as the row says.
  FieldBox(const tbl::FieldRow& row, QWidget* parent);

  const tbl::FieldRow& row() const { return row_; }
  QWidget* widget() const;

  // Shows a text from the session (UTF-8); the box counts as unedited.
  void setText(const std::string& text);
  // Puts back a text the user typed (which a selection had replaced): the
  // box counts as edited.
  void retype(const std::string& text);
  // Whether its text was edited since it was filled or stored.
  bool isEdited() const;
  // A box of a window that cannot write takes no typing.
  void setReadOnly(bool readOnly);
  // The text for the session: the one it was filled with while unedited.
  std::string text() const;

  // Marks the box as refused, with the reason in its tooltip, until its text
  // changes.
  void markRefused(const tbl::TextRefusal& refusal);
  // The same mark for a value that breaks a rule of the tables' rules file;
  // only warnings broken: a dashed orange frame instead of the red one.
  void markBroken(const QString& why, bool warning = false);
  // For an integer box whose rule is a ref: the name of the record its
  // value refers to beside the number (where it fits; its tooltip has it
  // always), or that no record holds the value. Gone once the text changes.
  void showReference(const QString& name, bool missing);
  // The name shown beside the number; empty when none is shown.
  QString shownReference() const;

  // Takes a mark away before the text changes (the value it was about is
  // no longer the one shown, or now keeps the rule).
  void unmark();
  // The value the last commit holds where it differs from the record shown
  // (a null text: the same, or not in a git work tree); the tooltip says it.
  void setCommitted(const QString& committed);

 signals:
  // Ctrl+click: the user wants the record its reference points at.
  void followRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void edited();
  void restyle();
  void updateToolTip();
  void setTip(const QString& tip);
  void updateIntegerToolTip();
  bool textOverflows() const;
  QString shownText() const;

  const tbl::FieldRow& row_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  std::string original_;
  void placeReference();
  QLabel* referenceLabel_ = nullptr;
  QString committed_;  // null: no committed value to name
  QString reference_;  // the name, or why there is none; empty: no reference shown
  bool referenceMissing_ = false;
  bool marked_ = false;
  QString markTip_;       // what the mark says
  bool warning_ = false;  // the mark is of warnings only
  bool notInteger_ = false;
};

// Whether a key takes back (Ctrl+Z) or does again (Ctrl+Y, Ctrl+Shift+Z).
bool isUndoKey(const QKeyEvent& key);
bool isRedoKey(const QKeyEvent& key);

// Memo lines are stored joined by CR LF; any line break shows as a new line.
QString storedToMemo(const QString& stored);
QString memoToStored(const QString& shown);

}  // namespace tblgui
