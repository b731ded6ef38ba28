// What the rules beside a table (tblrules.toml in its folder) say about the
// record on screen: the boxes it breaks, and how many records of other
// tables refer to it. The other tables are read on a thread of their own,
// so opening the window waits for none of them; the window's own records
// are held against each other through the values its session keeps.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "layout.h"
#include "record_names.h"
#include "rule_check.h"
#include "rules.h"

namespace tbl {
class TableSession;
}

namespace tblgui {

// How a break of a warning-severity rule begins, and whether a text says
// one: such a break is framed apart from an error's.
inline const QString kWarningWord = QStringLiteral("警告：");
bool isWarning(const QString& why);

// Why a rules file cannot be used, in Chinese, after its place
// ("./tblrules.toml:19:7：HairColour.tbl 中没有“Edit99”框").
QString rulesErrorText(const tbl::rules::RulesError& error);

class RuleNotes : public QObject {
  Q_OBJECT

 public:
  // Reads the rules beside path.
  RuleNotes(const tbl::TableLayout& layout, const QString& path, QObject* parent = nullptr);
  ~RuleNotes() override;
  RuleNotes(const RuleNotes&) = delete;
  RuleNotes& operator=(const RuleNotes&) = delete;

  // The boxes whose values the session keeps for holding one record against
  // the others (unique rules, and ref rules within the table).
  std::vector<const tbl::FieldRow*> keptBoxes() const;
  // Starts reading the other tables the rules name, when there are any:
  // the references to this table's keys and the values its refs point at.
  // Once only; a second call does nothing.
  void start();

  // The one-line note when the rules file cannot be used; empty otherwise.
  const QString& fileNote() const { return fileNote_; }
  // Its tooltip: the TOML reader's own words on a syntax fault.
  const QString& fileTip() const { return fileTip_; }

  // The boxes session's record buffer breaks, it being the stored record at
  // index, each with what to tell about it ("超出范围 0–100（tblrules.toml:7）").
  // The refs to other tables count once those are read.
  std::vector<std::pair<const tbl::FieldRow*, QString>> broken(const tbl::TableSession& session,
                                                               std::size_t index) const;
  // The same for the stored record at index, given its bytes (the grid's
  // rows, read apart from the record buffer).
  std::vector<std::pair<const tbl::FieldRow*, QString>> brokenBy(
      const tbl::TableSession& session, std::size_t index,
      std::span<const std::uint8_t> record) const;

  // The list text of the record a ref from row's box names by value, once
  // it can be told: a record of this table (through the session), or of
  // another once that is read. Empty when the box is no ref, the value means
  // "no reference", or no record holds it (the rule marks that).
  QString refName(const tbl::TableSession& session, const tbl::FieldRow& row,
                  std::int64_t value) const;
  // Whether row's box refers to records by a rule.
  bool isRef(const tbl::FieldRow& row) const;
  // The first ref rule from row's box; null when there is none.
  const tbl::rules::Rule* refRule(const tbl::FieldRow& row) const;

  // A record of another table that refers to a key of this one.
  struct Referrer {
    const tbl::TableLayout* table = nullptr;
    QString path;
    std::size_t record = 0;
    std::int32_t key = 0;
    const tbl::FieldRow* row = nullptr;
  };
  // Every record of the other tables in the folder that refers to key, read
  // from their files now; by rule, then by record.
  std::vector<Referrer> referrers(std::int32_t key) const;

  // "被其他表引用 3 处" once counted; empty before, or with no rule to count by.
  QString referenceLine(std::int32_t key) const;
  // Once the other tables are read, a line for each that a ref from this
  // table points at and that could not be read, so its boxes are not marked.
  QStringList unreadNotes() const;

  // Whether each record of the table breaks a rule (an error's, or only
  // warnings'), found once at the start for all records and kept up by the
  // window for the records it changes.
  static constexpr std::uint8_t kUnmarked = 0, kMarkedWarning = 1, kMarkedError = 2;
  std::uint8_t markOf(std::size_t index) const;
  // The next marked record after `after` (from the first without one),
  // going round past the end.
  std::optional<std::size_t> nextMarked(std::optional<std::size_t> after) const;
  // The record at index is record now; one was put in or taken out.
  void remark(std::size_t index, const tbl::TableSession& session,
              std::span<const std::uint8_t> record);
  void markInserted(std::size_t index);
  void markRemoved(std::size_t index);
  // The table was opened again: the marks found were another file's.
  void forgetMarks();

 signals:
  // The other tables are read: the references and refs can be shown.
  void othersRead();
  // The records are held to the rules: markOf tells.
  void recordsMarked();

 private:
  void readOthers(const std::string& folder);
  void markRecords();

  const tbl::TableLayout& layout_;
  const std::string path_;           // the table's file, UTF-8
  std::vector<std::uint8_t> marks_;  // by record, on the window's thread
  bool marksReady_ = false;
  std::optional<tbl::rules::Rules> rules_;
  QString fileNote_;
  QString fileTip_;
  std::string folder_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  // Set on the window's thread once it has taken what the worker read;
  // from then on: the references by key, and the values of refs to other tables.
  bool ready_ = false;
  std::vector<std::int32_t> references_;  // the values referring to this table, sorted
  std::map<const tbl::rules::Rule*, tbl::rules::ValueSet> targets_;
  std::map<const tbl::rules::Rule*, tbl::rules::RecordNames> names_;  // as targets_
  QStringList unread_;
};

}  // namespace tblgui
