#include "file_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>
#include <algorithm>

namespace tblgui {
namespace {

class TableFileIcons : public QFileIconProvider {
 public:
  QString type(const QFileInfo& info) const override {
    if (info.isFile() && info.suffix().compare(QStringLiteral("tbl"), Qt::CaseInsensitive) == 0)
      return QString::fromUtf16(kTableFileType);
    return QFileIconProvider::type(info);
  }
};

// As Chinese file managers write a size: 字节, then KB, MB and GB of 1024.
QString sizeText(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
  const char* const units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  return QStringLiteral("%1 %2").arg(value, 0, 'f', 2).arg(QLatin1String(units[unit]));
}

// The sizes and dates of the file list in Chinese ("28 字节", "2027/1/2
// 14:05"): Qt's file model writes them in the system's locale,
// whatever language the program speaks.
class ChineseDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    constexpr int kSizeColumn = 1, kDateColumn = 3;
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files ||
        (index.column() != kSizeColumn && index.column() != kDateColumn))
      return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (index.column() == kDateColumn)
      return chinese.toString(info.lastModified(), QLocale::ShortFormat);
    if (!info.isFile()) return QIdentityProxyModel::data(index, role);
    return sizeText(info.size());
  }
};

}  // namespace

void makeReadable(QFileDialog& dialog) {
  // Lives until the program ends, after every dialog that uses it.
  static TableFileIcons icons;
  dialog.setIconProvider(&icons);
  dialog.setViewMode(QFileDialog::Detail);
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
  dialog.setProxyModel(new ChineseDetails(&dialog));
  // Qt's dialog greys its Open button when the name is given before a new
  // filter has let the file into its list, and looks again only when the
  // name changes: so it looks again whenever the list changes.
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    const auto again = [name] { emit name->textChanged(name->text()); };
    QObject::connect(view->model(), &QAbstractItemModel::layoutChanged, name, again);
    QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, name, again);
  }
  QHeaderView* header = view->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column)
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  dialog.resize(std::max(dialog.width(), 720), std::max(dialog.height(), 420));
}

void offerName(QFileDialog& dialog, const QString& fileName) {
  dialog.selectFile(fileName);
}

}  // namespace tblgui
