#include "field_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <limits>

#include "cp936.h"
#include "field_kind.h"
#include "qt_text.h"
#include "reasons.h"
#include "record_codec.h"

namespace tblgui {
namespace {

// The pale yellow of a box holding what is not an integer, and the lighter
// tint of a box edited since it was filled.
constexpr auto kNotIntegerColour = "#FFF4CC";
constexpr auto kEditedColour = "#E4EEFF";

}  // namespace

QString storedToMemo(const QString& stored) {
  QString shown = stored;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(u'\r', u'\n');
  return shown;
}

QString memoToStored(const QString& shown) {
  QString stored = shown;
  stored.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return stored;
}

FieldBox::FieldBox(const tbl::FieldRow& row, QWidget* parent) : QObject(parent), row_(row) {
  const QRect place(row.boxRect.x, row.boxRect.y, row.boxRect.width, row.boxRect.height);
  if (row.multiLine) {
    memo_ = new QPlainTextEdit(parent);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo_->setTabChangesFocus(true);
    connect(memo_, &QPlainTextEdit::textChanged, this, &FieldBox::edited);
  } else {
    line_ = new QLineEdit(parent);
    line_->setFrame(false);
    line_->setMaxLength(std::numeric_limits<int>::max());
    connect(line_, &QLineEdit::textChanged, this, &FieldBox::edited);
  }
  QWidget* box = widget();
  box->setObjectName(toQString(row.box));
  box->setGeometry(place);
  // A text that no longer fits its box shows in full in the tooltip.
  box->installEventFilter(this);
  updateToolTip();
}

// Whether a key undoes or redoes: Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z.
bool isUndoKey(const QKeyEvent& key) {
  return key.matches(QKeySequence::Undo);
}

bool isRedoKey(const QKeyEvent& key) {
  return key.matches(QKeySequence::Redo) ||
         key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
         key.keyCombination() ==
             QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

bool FieldBox::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+Z in a box takes back its own typing first; with none left it
  // goes to the window, which takes back the last change of the file.
  if (watched == widget() && event->type() == QEvent::ShortcutOverride) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const bool own = memo_ ? (isUndoKey(key) ? memo_->document()->isUndoAvailable()
                                             : memo_->document()->isRedoAvailable())
                           : (isUndoKey(key) ? line_->isUndoAvailable() : line_->isRedoAvailable());
    if ((isUndoKey(key) || isRedoKey(key)) && !own) {
      event->ignore();
      return true;
    }
  }
  // A marked box keeps the tooltip that says why until its text changes.
  // Ctrl+click follows a reference, as F12 does.
  if (watched == widget() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) {
    emit followRequested();
  }
  if (watched == widget() && event->type() == QEvent::Resize) {
    placeReference();
    if (!marked_) updateToolTip();
  }
  return QObject::eventFilter(watched, event);
}

QWidget* FieldBox::widget() const {
  if (memo_) return memo_;
  return line_;
}

void FieldBox::setReadOnly(bool readOnly) {
  if (memo_)
    memo_->setReadOnly(readOnly);
  else
    line_->setReadOnly(readOnly);
}

void FieldBox::retype(const std::string& text) {
  if (memo_) {
    memo_->setPlainText(storedToMemo(toQString(text)));
    memo_->document()->setModified(true);
  } else {
    line_->setText(toQString(text));
    line_->setModified(true);
  }
  edited();
}

bool FieldBox::isEdited() const {
  return memo_ ? memo_->document()->isModified() : line_->isModified();
}

void FieldBox::setText(const std::string& text) {
  original_ = text;
  if (memo_) {
    memo_->setPlainText(storedToMemo(toQString(text)));
    memo_->document()->setModified(false);
  } else {
    line_->setText(toQString(text));
    line_->setModified(false);
    line_->setCursorPosition(0);
  }
  edited();
}

std::string FieldBox::text() const {
  if (!isEdited()) return original_;
  return shownText().toStdString();
}

QString FieldBox::shownText() const {
  if (memo_) return memoToStored(memo_->toPlainText());
  return line_->text();
}

void FieldBox::markRefused(const tbl::TextRefusal& refusal) {
  markBroken(refusalText(refusal));
}

void FieldBox::markBroken(const QString& why, bool warning) {
  marked_ = true;
  warning_ = warning;
  markTip_ = why;
  restyle();
  setTip(why);
}

void FieldBox::unmark() {
  if (!marked_) return;
  marked_ = false;
  updateToolTip();
  restyle();
}

void FieldBox::showReference(const QString& name, bool missing) {
  if (!line_ || (!missing && name.isEmpty() && reference_.isEmpty())) return;
  reference_ = missing ? QStringLiteral("引用的记录不存在") : name;
  referenceMissing_ = missing;
  if (!referenceLabel_) {
    referenceLabel_ = new QLabel(line_);
    referenceLabel_->setObjectName(line_->objectName() + QStringLiteral("Ref"));
    referenceLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  placeReference();
  updateToolTip();
}

// The name stands at the right end of the box when the number leaves room
// for it; else the tooltip alone has it.
void FieldBox::placeReference() {
  if (!referenceLabel_) return;
  const QString shown = referenceMissing_ ? QStringLiteral("（无此记录）") : reference_;
  referenceLabel_->setText(shown);
  // Not framed or tinted with the box's marks: red when no record is there.
  referenceLabel_->setStyleSheet(
      QStringLiteral("border: none; background: transparent; color: %1;")
          .arg(referenceMissing_ ? QStringLiteral("#C00000") : QStringLiteral("#707070")));
  const QFontMetrics metrics = line_->fontMetrics();
  const int width = metrics.horizontalAdvance(shown) + 2;
  const int room = line_->contentsRect().width() - metrics.horizontalAdvance(line_->text()) - 12;
  const bool fits = !reference_.isEmpty() && width <= room;
  referenceLabel_->setGeometry(line_->width() - width - 3, 0, width, line_->height());
  referenceLabel_->setVisible(fits);
}

QString FieldBox::shownReference() const {
  return referenceLabel_ && referenceLabel_->isVisible() ? referenceLabel_->text() : QString();
}

void FieldBox::edited() {
  // A name is about the value the box was filled with.
  if (referenceLabel_ && !reference_.isEmpty()) {
    reference_.clear();
    referenceLabel_->hide();
  }
  marked_ = false;
  updateToolTip();
  restyle();
}

// One style for the three marks: a red frame for a refused text, a yellow
// ground for a text that is not an integer, else a light tint while edited.
void FieldBox::restyle() {
  QString style;
  if (marked_ && warning_)
    style += QStringLiteral("border: 1px dashed #E07800;");
  else if (marked_)
    style += QStringLiteral("border: 1px solid red;");
  if (notInteger_)
    style += QStringLiteral("background: %1;").arg(QLatin1String(kNotIntegerColour));
  else if (isEdited())
    style += QStringLiteral("background: %1;").arg(QLatin1String(kEditedColour));
  if (style != widget()->styleSheet()) widget()->setStyleSheet(style);
}

// An integer box never refuses: a text that breaks the integer rule stores
// the field's default. The box says so while it holds such a text.
void FieldBox::updateIntegerToolTip() {
  const std::string current = text();
  const bool follows = tbl::followsRule(row_.kind, current);
  QString tip = QStringLiteral("%1 位整数").arg(tbl::kindInfo(row_.kind).bits);
  const QString stored = QString::number(row_.parseDefault);
  if (!follows && current.empty()) {
    tip += QStringLiteral("；空：保存时写入 %1").arg(stored);
  } else if (!follows) {
    tip = QStringLiteral("不是整数：保存时写入 %1").arg(stored);
  }
  notInteger_ = !follows && !current.empty();
  if (!reference_.isEmpty()) tip += QStringLiteral("\n引用：") + reference_;
  setTip(tip);
}

// Every tooltip of the box ends with the committed value when the box's
// value differs from the last commit's.
void FieldBox::setTip(const QString& tip) {
  if (committed_.isNull()) {
    widget()->setToolTip(tip);
  } else if (tip.startsWith(QStringLiteral("<p"))) {
    widget()->setToolTip(tip +
                         QStringLiteral("<p>上次提交：%1</p>").arg(committed_.toHtmlEscaped()));
  } else {
    widget()->setToolTip(tip + QStringLiteral("\n上次提交：%1").arg(committed_));
  }
}

void FieldBox::setCommitted(const QString& committed) {
  if (committed == committed_ && committed.isNull() == committed_.isNull()) return;
  committed_ = committed;
  if (marked_)
    setTip(markTip_);
  else
    updateToolTip();
}

void FieldBox::updateToolTip() {
  if (tbl::isInteger(row_.kind)) {
    updateIntegerToolTip();
    return;
  }
  const std::size_t limit = tbl::textLimit(row_);
  const tbl::cp936::EncodeResult encoded = tbl::cp936::encode(text());
  if (!encoded.ok) {
    setTip(unencodableText(encoded.badChar, limit));
    return;
  }
  const QString count = QStringLiteral("%1 / %2 字节").arg(encoded.bytes.size()).arg(limit);
  if (!line_ || !textOverflows()) {
    setTip(count);
    return;
  }
  // Rich text, so the tooltip wraps a long text instead of running off the
  // screen.
  setTip(QStringLiteral("<p style='white-space:pre-wrap'>%1</p><p>%2</p>")
             .arg(line_->text().toHtmlEscaped(), count));
}

bool FieldBox::textOverflows() const {
  const int room = line_->contentsRect().width() - 4;  // the line edit's own side margins
  return line_->fontMetrics().horizontalAdvance(line_->text()) > room;
}

}  // namespace tblgui
