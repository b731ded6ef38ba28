#include "file_notes.h"

#include <QFile>
#include <QtEndian>

#include "qt_text.h"

namespace tblgui {

QString openProblemText(tbl::OpenProblem problem, const std::string& error) {
  using P = tbl::OpenProblem;
  switch (problem) {
    case P::Missing:
      return QStringLiteral("无法打开：文件不存在");
    case P::NotPermitted:
      return QStringLiteral("无法打开：文件只读或没有写入权限");
    case P::NotRegular:
      return QStringLiteral("无法打开：不是普通文件");
    case P::TooLarge:
      return QStringLiteral("无法打开：文件达到 2 GiB，太大");
    case P::HeldByWriter:
      return QStringLiteral("无法打开：文件正被其他程序写入");
    case P::Busy:
      return QStringLiteral("无法打开：文件正被其他程序使用，请稍后再试");
    case P::None:
      // Opened, but its records could not be read.
      return QStringLiteral("无法读取：") + toQString(error);
    case P::Other:
      break;
  }
  return QStringLiteral("无法打开：") + toQString(error);
}

std::optional<QString> shapeNote(const tbl::TableShape& shape) {
  if (shape.fits()) return std::nullopt;
  QStringList lines;
  if (shape.headerDisagrees())
    lines << QStringLiteral("文件头记为 %1 条，按长度是 %2 条：可能不是本表的文件")
                 .arg(*shape.header)
                 .arg(shape.records);
  if (shape.strayBytes > 0)
    lines << QStringLiteral("末尾多出 %1 字节，增加记录时将截去").arg(shape.strayBytes);
  return lines.join(u'\n');
}

QString shapeDetails(const tbl::TableShape& shape, std::int64_t length, int recordSize) {
  return QStringLiteral("文件 %1 字节 = 4 字节记录数 + %2 条 × %3 字节 + %4 字节")
      .arg(length)
      .arg(shape.records)
      .arg(recordSize)
      .arg(shape.strayBytes);
}

std::optional<FileShape> measureFile(const QString& path, const tbl::TableLayout& layout) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  FileShape result;
  result.length = file.size();
  std::optional<std::int32_t> header;
  char bytes[4];
  if (result.length >= 4 && file.read(bytes, 4) == 4) header = qFromLittleEndian<qint32>(bytes);
  result.shape = tbl::shapeOf(result.length, header, layout.recordSize);
  return result;
}

}  // namespace tblgui
