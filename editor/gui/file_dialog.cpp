#include "file_dialog.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLineEdit>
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

}  // namespace

void makeReadable(QFileDialog& dialog) {
  // Lives until the program ends, after every dialog that uses it.
  static TableFileIcons icons;
  dialog.setIconProvider(&icons);
  dialog.setViewMode(QFileDialog::Detail);
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return;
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
