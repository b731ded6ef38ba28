// What the rules beside a table (tblrules.toml in its folder) say about the
// record on screen: the boxes it breaks, and how many records of other
// tables refer to it. The references are counted on a thread of their own,
// so opening the window waits for none of the other tables.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout.h"
#include "rules.h"

namespace tblgui {

class RuleNotes : public QObject {
  Q_OBJECT

 public:
  // Reads the rules beside path; counting starts at once when any ref rule
  // points at the table's key.
  RuleNotes(const tbl::TableLayout& layout, const QString& path, QObject* parent = nullptr);
  ~RuleNotes() override;
  RuleNotes(const RuleNotes&) = delete;
  RuleNotes& operator=(const RuleNotes&) = delete;

  // The one-line note when the rules file cannot be used; empty otherwise.
  const QString& fileNote() const { return fileNote_; }

  // The boxes the record breaks, each with what to tell about it
  // ("超出范围 0–100（tblrules.toml:7）").
  std::vector<std::pair<const tbl::FieldRow*, QString>> broken(
      std::span<const std::uint8_t> record) const;

  // "被其他表引用 3 处" once counted; empty before, or with no rule to count by.
  QString referenceLine(std::int32_t key) const;

 signals:
  // The references are counted: the line for the record on screen is ready.
  void counted();

 private:
  void count(const std::string& folder);

  const tbl::TableLayout& layout_;
  std::optional<tbl::rules::Rules> rules_;
  QString fileNote_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::unordered_map<std::int32_t, std::int64_t> references_;  // by key, once done_
};

}  // namespace tblgui
