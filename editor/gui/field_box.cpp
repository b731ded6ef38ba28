#include "field_box.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <limits>

#include "cp936.h"
#include "field_codec.h"
#include "qt_text.h"
#include "reasons.h"
#include "record_codec.h"

namespace tblgui {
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
  updateToolTip();
}

QWidget* FieldBox::widget() const {
  if (memo_) return memo_;
  return line_;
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
  const bool modified = memo_ ? memo_->document()->isModified() : line_->isModified();
  if (!modified) return original_;
  return shownText().toStdString();
}

QString FieldBox::shownText() const {
  if (memo_) return memoToStored(memo_->toPlainText());
  return line_->text();
}

void FieldBox::markRefused(const tbl::TextRefusal& refusal) {
  marked_ = true;
  widget()->setStyleSheet(QStringLiteral("border: 1px solid red;"));
  widget()->setToolTip(refusalText(refusal));
}

void FieldBox::edited() {
  if (marked_) {
    marked_ = false;
    widget()->setStyleSheet(QString());
  }
  updateToolTip();
}

// An integer box never refuses: a text that breaks the integer rule stores
// the field's default. The box says so while it holds such a text.
void FieldBox::updateIntegerToolTip() {
  const std::string current = text();
  const bool follows = row_.kind == tbl::FieldKind::Int32 ? tbl::tryParseInt32(current).has_value()
                                                          : tbl::tryParseInt64(current).has_value();
  QString tip = row_.kind == tbl::FieldKind::Int32 ? QStringLiteral("32 位整数")
                                                   : QStringLiteral("64 位整数");
  const QString stored = QString::number(row_.parseDefault);
  if (!follows && current.empty()) {
    tip += QStringLiteral("；空：保存时写入 %1").arg(stored);
  } else if (!follows) {
    tip = QStringLiteral("不是整数：保存时写入 %1").arg(stored);
  }
  const bool mark = !follows && !current.empty();
  if (mark != notInteger_) {
    notInteger_ = mark;
    widget()->setStyleSheet(mark ? QStringLiteral("background: #FFF4CC;") : QString());
  }
  widget()->setToolTip(tip);
}

void FieldBox::updateToolTip() {
  if (row_.kind != tbl::FieldKind::Text) {
    updateIntegerToolTip();
    return;
  }
  const std::size_t limit = tbl::textLimit(row_);
  const tbl::cp936::EncodeResult encoded = tbl::cp936::encode(text());
  if (!encoded.ok) {
    widget()->setToolTip(unencodableText(encoded.badChar, limit));
    return;
  }
  widget()->setToolTip(QStringLiteral("%1 / %2 字节").arg(encoded.bytes.size()).arg(limit));
}

}  // namespace tblgui
