// The grid: every record of the session a row, every box a column titled
// by its caption. Nothing is held per record but the rows' order: cells
// are read from the file a block of records at a time into a small cache,
// so a table of a million records opens at once and scrolls freely. The
// rows can be sorted by a column and filtered per column; the values of
// such a column are read once and follow the changes after. A change keeps
// the rows where they stand: sorting or filtering again orders them anew.
#pragma once

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QString>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "box_values.h"
#include "cell_changes.h"
#include "column_filter.h"
#include "table_session.h"

namespace tblgui {

class RuleNotes;

class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The text of what a cell breaks, and whether only as a warning.
  static constexpr int BrokenRole = Qt::UserRole + 1;

  // Follows list, the model of the session's list, for the session's
  // changes; rules (may be null) say what the cells break.
  GridModel(tbl::TableSession& session, QAbstractItemModel& list, const RuleNotes* rules,
            QObject* parent = nullptr);
  ~GridModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  const tbl::TableSession& session() const { return session_; }
  const tbl::FieldRow& fieldRow(int column) const {
    return *rows_[static_cast<std::size_t>(column)];
  }
  // The record a row shows, and the row that shows a record (-1 when the
  // filters leave it out).
  std::size_t recordAt(int row) const { return order_[static_cast<std::size_t>(row)]; }
  int rowOf(std::size_t record) const;
  std::size_t recordCount() const { return session_.count(); }

  // The column's filter from its text; an empty text removes it. A text
  // that cannot be used leaves the column unfiltered and returns why.
  tbl::FilterProblem setFilter(int column, const QString& text);
  bool filtered() const { return !filters_.empty(); }

  // A change of many cells, all or nothing: run changes the session; on
  // success the rows it touched show their new values.
  tbl::CellsResult change(const std::function<tbl::CellsResult(tbl::TableSession&)>& run);

  // The cell last edited in place and the text it was given, so that a
  // refused text can be handed back to its editor.
  const QPersistentModelIndex& lastEdited() const { return lastEdited_; }
  const QString& lastTyped() const { return lastTyped_; }

  // The text of a cell as its box shows it (UTF-8).
  std::string cellText(int row, int column) const;

 signals:
  // The rows shown changed in number (filters, Add, Delete, a new open).
  void rowsCounted();
  // A cell edited in place: done, refused, or storing defaults.
  void edited(const tbl::CellsResult& result);

 private:
  struct Block {
    std::size_t first = 0;  // record
    std::vector<std::uint8_t> bytes;
    std::vector<bool> readable;  // by record
    // What each record breaks, worked out when first shown.
    std::vector<std::optional<std::vector<std::pair<const tbl::FieldRow*, QString>>>> broken;
    // The names ref cells show, by record and column, once looked up.
    std::map<std::pair<std::size_t, int>, QString> names;
  };
  static constexpr std::size_t kBlockRecords = 64;
  static constexpr std::size_t kBlocks = 32;

  const Block* block(std::size_t record) const;
  const std::uint8_t* recordBytes(std::size_t record) const;
  QString brokenText(std::size_t record, const tbl::FieldRow& row) const;
  QString refName(int row, int column) const;
  void forget(std::size_t first, std::size_t last);
  const tbl::BoxValues* values(int column);
  void reorder();

  // Following the session's list through its model.
  void listInserted(int first, int last);
  void listAboutToRemove(int first, int last);
  void listRemoved();
  void listChanged(int first, int last);
  void listAboutToReset();
  void listReset();

  tbl::TableSession& session_;
  const RuleNotes* rules_;
  std::vector<const tbl::FieldRow*> rows_;
  std::vector<bool> refs_;                // by column: a ref box, whose cells show a name
  std::vector<std::uint32_t> order_;      // row -> record
  mutable std::vector<int> positions_;    // record -> row (-1: left out), while sorted or filtered
  mutable std::list<Block> cache_;        // the most recently used first
  std::map<int, tbl::BoxValues> values_;  // of the columns filtered or sorted by
  std::map<int, tbl::ColumnFilter> filters_;
  std::optional<std::pair<int, Qt::SortOrder>> sorted_;
  QPersistentModelIndex lastEdited_;
  QString lastTyped_;
  std::optional<std::size_t> removing_;
  int removingRow_ = -1;
  bool quiet_ = false;  // inside change(): rows are told once at the end
  std::vector<std::size_t> touched_;
};

}  // namespace tblgui
