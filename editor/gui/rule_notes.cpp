/*
 * Loads the rules beside a table, turns what they find into Chinese texts for the window, and
 * keeps one mark per record. The constructor loads the rules on the calling thread; start() then
 * launches one worker, which first gathers references and referred-to values from other tables and
 * then holds this table's stored records to the rules. Results come back as queued calls that
 * raise ready_ and marksReady_, and methods that use worker results answer empty or unmarked until
 * then. Without loaded rules the queries return nothing and start() does nothing. The window
 * reports later edits through remark, markInserted and markRemoved.
 */
#include "rule_notes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "file_notes.h"
#include "qt_text.h"
#include "table_file.h"
#include "table_folder.h"
#include "table_read.h"
#include "table_session.h"

namespace tblgui {
namespace {

namespace rules = tbl::rules;

// Gives the rule's position in the rules file in full-width brackets, such as （tblrules.toml:7）,
// so a reader can find the rule behind a complaint.
QString place(const rules::Rules& r, const rules::Rule& rule) {
  return QStringLiteral("（%1）").arg(toQString(r.where(rule)));
}

// Puts one finding into words, without the severity, which brokenBy puts in front. The position is
// appended after arg() has run, so a percent sign in it cannot be taken for a placeholder.
QString describe(const rules::Rules& r, const rules::RuleFinding& f) {
  const rules::Rule& rule = *f.rule;
  switch (f.code) {
    case rules::Code::OutOfRange: {
      // A rule may have only one bound; the absent side stays blank, so a minimum of 0 with no
      // maximum reads "超出范围 0–".
      const QString low = rule.min ? QString::number(*rule.min) : QString();
      const QString high = rule.max ? QString::number(*rule.max) : QString();
      return QStringLiteral("超出范围 %1–%2").arg(low, high) + place(r, rule);
    }
    case rules::Code::NotInSet: {
      QStringList values;
      for (std::int64_t v : rule.values) values << QString::number(v);
      return QStringLiteral("不是允许的值 %1").arg(values.join(QStringLiteral("、"))) +
             place(r, rule);
    }
    case rules::Code::Empty:
      return QStringLiteral("不能为空") + place(r, rule);
    case rules::Code::MissingRef:
      return QStringLiteral("%1 中没有%2（%3）为 %4 的记录")
                 .arg(toQString(rules::tableFile(*rule.to.table)), toQString(rule.to.row->caption),
                      toQString(rule.to.row->box), toQString(f.value)) +
             place(r, rule);
    case rules::Code::Duplicate:
      // f.first counts records from 0 and the text counts from 1: a finding whose first is 4 names
      // record 5. The key follows because positions shift when records are put in or taken out.
      return QStringLiteral("与第 %1 条记录（编号 %2）重复").arg(*f.first + 1).arg(f.firstKey) +
             place(r, rule);
    case rules::Code::MissingTable:
      // Yields an empty text, as a table that is not there says nothing about one record;
      // readOthers builds its own line for each table it could not use.
      break;
  }
  return {};
}

// Whether a rule holds this table's boxes against its own records.
bool withinTable(const rules::Rule& rule, const tbl::TableLayout& table) {
  // The rule must start from this table; one that merely points here from elsewhere is
  // needsOther's business. The test compares layout addresses, so layouts must be the same objects
  // the rules were resolved against.
  if (rule.box.table != &table) return false;
  return rule.kind == rules::Kind::Unique ||
         (rule.kind == rules::Kind::Ref && rule.to.table == &table);
}

// Whether a rule needs another table than this one read: a ref from it, or
// a ref to its key from elsewhere.
bool needsOther(const rules::Rule& rule, const tbl::TableLayout& table) {
  // A ref within one table needs no other file, since its values come through the session.
  if (rule.kind != rules::Kind::Ref || rule.box.table == rule.to.table) return false;
  return rule.box.table == &table || rule.to.table == &table;
}

}  // namespace

bool isWarning(const QString& why) {
  // Severity is read back from the text itself, so the prefix brokenBy adds and this test must
  // stay the same word; remark relies on it to choose between the two marks.
  return why.startsWith(kWarningWord);
}

// Chooses the reason by problem kind, then puts the place in front. Which fields of e are used
// depends on the kind, so a new kind needs its own case here or its reason stays blank.
QString rulesErrorText(const rules::RulesError& e) {
  using P = rules::RulesProblem;
  const auto q = [](const std::string& text) { return toQString(text); };
  QString why;
  switch (e.problem) {
    case P::None:
      break;
    case P::Unreadable:
      why = QStringLiteral("无法读取");
      break;
    case P::Syntax:
      why = QStringLiteral("不是正确的 TOML 写法");
      break;
    case P::UnknownRule:
      why = QStringLiteral("没有“%1”这种规则；可用的规则：%2").arg(q(e.name), q(e.known));
      break;
    case P::NotRuleTables:
      // %1 stands twice and one arg() fills both, so a rule called ref gives "每条 ref 规则应写作
      // [[ref]]".
      why = QStringLiteral("每条 %1 规则应写作 [[%1]]").arg(q(e.rule));
      break;
    case P::UnknownKey:
      why = QStringLiteral("[[%1]] 中没有“%2”一项；可用的项：%3")
                .arg(q(e.rule), q(e.key), q(e.known));
      break;
    case P::BadSeverity:
      why = QStringLiteral("severity 只能是 \"error\" 或 \"warning\"");
      break;
    case P::BoxNotText:
      why = QStringLiteral("%1 应是“表.框”形式的文字，如 \"ObjectBase.Edit1\"").arg(q(e.key));
      break;
    case P::BoxNotNamed:
      why = QStringLiteral("%1 应写出表和框，如 \"ObjectBase.Edit1\"，而不是 \"%2\"")
                .arg(q(e.key), q(e.name));
      break;
    case P::NoTable:
      why = QStringLiteral("没有名为“%1”的表").arg(q(e.name));
      break;
    case P::NoBox:
      why = QStringLiteral("%1 中没有“%2”框").arg(q(e.table), q(e.name));
      break;
    case P::NotInteger:
      why = QStringLiteral("%1 应是整数").arg(q(e.key));
      break;
    case P::NotIntegers:
      why = QStringLiteral("%1 应是整数列表").arg(q(e.key));
      break;
    case P::TextBox:
      why = QStringLiteral("%1 规则只用于整数框，%2 的 %3 是文字框")
                .arg(q(e.rule), q(e.table), q(e.name));
      break;
    case P::MissingKey:
      why = QStringLiteral("[[%1]] 缺少 %2").arg(q(e.rule), q(e.key));
      break;
    case P::MinAboveMax:
      why = QStringLiteral("min %1 大于 max %2").arg(e.min).arg(e.max);
      break;
    case P::LayoutFile:
      why = QStringLiteral("表格布局文件有误");
      break;
  }
  // A line of 0 or less means the problem has no position in the file, so only the path is shown,
  // without a line and column.
  if (e.line <= 0) return QStringLiteral("%1：%2").arg(q(e.path), why);
  return QStringLiteral("%1:%2:%3：%4").arg(q(e.path)).arg(e.line).arg(e.column).arg(why);
}

RuleNotes::RuleNotes(const tbl::TableLayout& layout, const QString& path, QObject* parent)
    : QObject(parent), layout_(layout), path_(path.toStdString()) {
  const std::filesystem::path table = tbl::nativePath(path.toStdString());
  // Taken as UTF-8 rather than in the system's narrow encoding, because folder_ is joined and
  // passed on as UTF-8. The copy by iterators is needed since char8_t strings do not convert to
  // std::string.
  const std::u8string folder8 = table.parent_path().u8string();
  folder_.assign(folder8.begin(), folder8.end());
  // A bare file name such as HairColour.tbl has an empty parent path; without the dot the rules
  // path would become "/tblrules.toml", at the root of the file system.
  if (folder_.empty()) folder_ = ".";
  const std::string rulesPath = folder_ + "/" + std::string(rules::kRulesFileName);
  // Only a missing file means no rules: one that is a folder or a FIFO is
  // said, not taken for none.
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and goes on to
  // loadRules, which reports it. With the error_code overload a failed query does not throw; it
  // falls through to loadRules as well.
  if (std::filesystem::symlink_status(tbl::nativePath(rulesPath), ec).type() ==
      std::filesystem::file_type::not_found) {
    return;
  }
  rules::RulesError error;
  rules_ = rules::loadRules(rulesPath, std::string(rules::kRulesFileName), error);
  // rules_ stays empty from here on, which the other methods take as "no rules"; the note alone
  // tells a broken file from a missing one.
  if (!rules_) {
    fileNote_ = QStringLiteral("规则文件无法使用：%1").arg(rulesErrorText(error));
    // TOML's and the system's own words are English: for whoever wants them.
    if (error.problem == rules::RulesProblem::Syntax ||
        error.problem == rules::RulesProblem::LayoutFile ||
        error.problem == rules::RulesProblem::Unreadable) {
      fileTip_ = toQString(error.detail);
    }
  }
}

RuleNotes::~RuleNotes() {
  // The flag must be raised before the join, or the join would wait for all remaining files. The
  // worker looks at it between files and between records, so the wait lasts at most about one
  // file's read. Joining in the body keeps the members alive while the worker still uses them, and
  // a std::thread destroyed while joinable ends the program.
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

std::vector<const tbl::FieldRow*> RuleNotes::keptBoxes() const {
  std::vector<const tbl::FieldRow*> rows;
  if (!rules_) return rows;
  for (const rules::Rule& rule : rules_->list) {
    if (!withinTable(rule, layout_)) continue;
    // A ref is checked by looking its value up in the box it points at, so that box is the one to
    // keep; a unique rule compares the box with itself across records.
    const tbl::FieldRow* row = rule.kind == rules::Kind::Ref ? rule.to.row : rule.box.row;
    // Several rules may need the same box; it is listed once, in the order of the rules.
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  return rows;
}

void RuleNotes::start() {
  // worker_ stays joinable after its function has returned, until the destructor joins it, so this
  // also turns away a second call made long after the reading ended.
  if (!rules_ || worker_.joinable()) return;
  // The two halves of the work are wanted separately: a table that others point at but that has no
  // rules of its own needs readOthers and no marks, while one with only range rules needs marks
  // and no other table.
  const bool needed = std::any_of(rules_->list.begin(), rules_->list.end(),
                                  [this](const rules::Rule& r) { return needsOther(r, layout_); });
  const bool own = std::any_of(rules_->list.begin(), rules_->list.end(),
                               [this](const rules::Rule& r) { return r.box.table == &layout_; });
  if (!needed && !own) return;
  // The order matters: both steps queue their results to this object, and events of equal priority
  // arrive in the order posted, so ready_ is set before marksReady_ when both run. The worker
  // reads rules_, layout_, folder_ and path_, which nothing changes after construction.
  worker_ = std::thread([this, needed, own] {
    if (needed) readOthers(folder_);
    if (own && !stop_) markRecords();
  });
}

// Runs on the worker. Goes through the folder once and reads each related table at most once,
// serving both directions: values there that refer to this table, and values there that this
// table's refs look up. Everything is collected in locals and handed over at the end, so a stopped
// run leaves the members as they were.
void RuleNotes::readOthers(const std::string& folder) {
  std::vector<std::int32_t> found;  // every referring value, one per reference
  std::map<const rules::Rule*, rules::ValueSet> targets;
  std::map<const rules::Rule*, rules::RecordNames> names;
  std::string error;
  const auto files = rules::tableFilesIn(folder, error);
  const std::vector<const rules::Rule*> to = rules::rulesTo(*rules_, layout_);
  std::vector<const tbl::TableLayout*> seen;
  std::map<const tbl::TableLayout*, tbl::OpenFailure> failed;  // why a table could not be read
  for (std::size_t k = 0; files && k < files->size() && !stop_; ++k) {
    const rules::FolderFile& file = (*files)[k];
    // The first file of a table is the table's; this table's own records
    // are the session's.
    if (file.layout == &layout_ || std::find(seen.begin(), seen.end(), file.layout) != seen.end()) {
      continue;
    }
    seen.push_back(file.layout);
    // The refs from this file to this table's key, by box: a box two rules
    // name refers to a key when either counts it as a reference.
    std::vector<std::vector<const rules::Rule*>> from;
    // Groups the rules by the box they start from. Two rules on one box make one group, so a value
    // in it is counted once, not twice.
    for (const rules::Rule* r : to) {
      if (r->box.table != file.layout) continue;
      auto same = std::find_if(from.begin(), from.end(),
                               [r](const auto& box) { return box.front()->box == r->box; });
      if (same == from.end())
        from.push_back({r});
      else
        same->push_back(r);
    }
    std::vector<const rules::Rule*> into;  // refs from this table to this file
    for (const rules::Rule& r : rules_->list) {
      if (r.kind == rules::Kind::Ref && r.box.table == &layout_ && r.to.table == file.layout)
        into.push_back(&r);
    }
    // A table with no ref in either direction is not opened at all, which spares reading unrelated
    // files.
    if (from.empty() && into.empty()) continue;
    tbl::OpenFailure failure;
    const std::optional<tbl::TableImage> image =
        tbl::readWholeTable(file.path, *file.layout, failure);
    if (!image) {
      failed[file.layout] = std::move(failure);
      continue;
    }
    const tbl::TableView& records = *image;
    for (const rules::Rule* r : into) {
      // Keyed by the rule's address inside rules_->list, so that list must not change or move
      // while these maps are in use.
      targets.emplace(r, rules::ValueSet(*r->to.row, records));
      names.emplace(r, rules::RecordNames(*r->to.row, records));
    }
    for (std::size_t i = 0; i < records.count() && !from.empty() && !stop_; ++i) {
      for (const auto& box : from) {
        const std::int64_t v = rules::integerValue(*box.front()->box.row, records.record(i));
        // Keys are 32-bit, so a wider value cannot refer to one and is dropped before the
        // narrowing cast. The value is skipped only when all rules on the box take it for "no
        // reference"; if one of two rules counts it, it goes in.
        if (v < INT32_MIN || v > INT32_MAX ||
            std::all_of(box.begin(), box.end(), [v](const rules::Rule* r) { return r->isNone(v); }))
          continue;
        found.push_back(static_cast<std::int32_t>(v));
      }
    }
  }
  if (stop_) return;
  QStringList unread;
  std::vector<const tbl::TableLayout*> told;
  // Collects the tables this one points at for which no values were gathered. Each is told once,
  // with the position of the first rule that names it, even when several rules point there.
  for (const rules::Rule& r : rules_->list) {
    if (r.kind != rules::Kind::Ref || r.box.table != &layout_ || r.to.table == &layout_ ||
        targets.contains(&r) || std::find(told.begin(), told.end(), r.to.table) != told.end()) {
      continue;
    }
    told.push_back(r.to.table);
    const QString table = toQString(rules::tableFile(*r.to.table));
    const auto why = failed.find(r.to.table);
    unread << (why == failed.end()
                   ? QStringLiteral("未检查引用：文件夹中没有 %1").arg(table)
                   : QStringLiteral("未检查引用：无法读取 %1：%2")
                         .arg(toQString(why->second.path), openFailureReason(why->second))) +
                  place(*rules_, r);
  }
  // Sorted, the references to a key are counted at once for any record shown.
  std::sort(found.begin(), found.end());
  // These members are written on the worker while ready_ is still false; the window's thread must
  // not touch them before it has seen ready_ set. The queued call below is what makes that
  // handover.
  references_ = std::move(found);
  targets_ = std::move(targets);
  names_ = std::move(names);
  unread_ = std::move(unread);
  // What was read counts from the moment the window's thread takes it, so a
  // record shown meanwhile gets its marks and its note from one state, not
  // its marks from before the read and its note from after.
  QMetaObject::invokeMethod(
      this,
      [this] {
        ready_ = true;
        emit othersRead();
      },
      Qt::QueuedConnection);
}

std::vector<std::pair<const tbl::FieldRow*, QString>> RuleNotes::broken(
    const tbl::TableSession& session, std::size_t index) const {
  return brokenBy(session, index, session.record());
}

std::vector<std::pair<const tbl::FieldRow*, QString>> RuleNotes::brokenBy(
    const tbl::TableSession& session, std::size_t index,
    std::span<const std::uint8_t> record) const {
  std::vector<std::pair<const tbl::FieldRow*, QString>> list;
  if (!rules_) return list;
  rules::Neighbours neighbours;
  neighbours.index = index;
  // The callbacks hold session by reference and are used only within this call.
  neighbours.values = [&session](const tbl::FieldRow& row) { return session.values(row); };
  neighbours.key = [&session](std::size_t i) { return session.list().key(i); };
  // Until the other tables are read, targets stays unset, so refs to them are not reported as
  // broken merely because their values are not known yet.
  if (ready_) neighbours.targets = &targets_;
  for (const rules::RuleFinding& f : rules::checkRecord(*rules_, layout_, record, &neighbours)) {
    const bool warning = f.rule->severity == rules::Severity::Warning;
    list.emplace_back(f.row, (warning ? kWarningWord : QString()) + describe(*rules_, f));
  }
  return list;
}

bool RuleNotes::isRef(const tbl::FieldRow& row) const {
  return refRule(row) != nullptr;
}

// When several ref rules start from the same box, the first in the rules' order wins. The pointer
// leads into rules_ and is valid as long as this object is.
const rules::Rule* RuleNotes::refRule(const tbl::FieldRow& row) const {
  if (!rules_) return nullptr;
  for (const rules::Rule& r : rules_->list) {
    if (r.kind == rules::Kind::Ref && r.box.table == &layout_ && r.box.row == &row) return &r;
  }
  return nullptr;
}

// Tries the box's ref rules in order and returns the first name found, so a rule that treats the
// value as none, or whose table lacks it, does not stop a later one from answering.
QString RuleNotes::refName(const tbl::TableSession& session, const tbl::FieldRow& row,
                           std::int64_t value) const {
  if (!rules_) return {};
  for (const rules::Rule& r : rules_->list) {
    if (r.kind != rules::Kind::Ref || r.box.table != &layout_ || r.box.row != &row ||
        r.isNone(value)) {
      continue;
    }
    if (r.to.table == &layout_) {
      // A record of this table: the first whose box holds the value.
      const tbl::BoxValues* values = session.values(*r.to.row);
      // The session may have no values for this box; the next rule is tried then.
      if (!values) continue;
      const std::optional<std::size_t> at = values->visit([&](const auto& column) {
        std::optional<std::size_t> found;
        // The column's element type varies, so the search is generic: text columns never match,
        // and integers are widened to 64 bits before comparing. In a column 10, 20, 20 the value
        // 20 gives index 1, the first holder.
        if constexpr (!std::is_same_v<std::decay_t<decltype(column)>, tbl::TextPool>) {
          for (std::size_t i = 0; i < column.size(); ++i) {
            if (static_cast<std::int64_t>(column[i]) == value) {
              found = i;
              break;
            }
          }
        }
        return found;
      });
      if (at) return toQString(session.list().text(*at));
      continue;
    }
    if (!ready_) continue;
    const auto it = names_.find(&r);
    if (it == names_.end()) continue;
    if (const std::optional<std::string> name = it->second.nameOf(value)) return toQString(*name);
  }
  return {};
}

// Reads the files on the calling thread and waits for them, apart from anything the worker has
// gathered, so it needs neither start() nor ready_. An unreadable table adds nothing to the list.
std::vector<RuleNotes::Referrer> RuleNotes::referrers(std::int32_t key) const {
  std::vector<Referrer> found;
  if (!rules_) return found;
  std::string error;
  const auto files = rules::tableFilesIn(folder_, error);
  if (!files) return found;
  const std::vector<const rules::Rule*> to = rules::rulesTo(*rules_, layout_);
  std::vector<tbl::TableImage> read;  // holds the bytes tables points into
  // Reserved for the most images there can be, so push_back never reallocates and the images that
  // tables already views stay where they are.
  read.reserve(files->size());
  rules::Tables tables;
  std::map<const tbl::TableLayout*, QString> paths;
  for (const rules::FolderFile& file : *files) {
    // The first file of a table is the table's; this table is not "other".
    if (file.layout == &layout_ || tables.contains(file.layout)) continue;
    if (std::none_of(to.begin(), to.end(),
                     [&](const rules::Rule* r) { return r->box.table == file.layout; }))
      continue;
    tbl::OpenFailure failure;
    std::optional<tbl::TableImage> image = tbl::readWholeTable(file.path, *file.layout, failure);
    if (!image) continue;
    read.push_back(std::move(*image));
    tables[file.layout] = read.back();
    paths[file.layout] = QString::fromStdString(file.path);
  }
  for (const rules::Reference& r : rules::findReferences(*rules_, layout_, key, tables)) {
    if (r.table == &layout_) continue;
    found.push_back({r.table, paths[r.table], r.record, r.key, r.row});
  }
  return found;
}

// Every record of this table held to its rules at once, from the file as it
// is now, with the tables its refs point at: the rules' own pass over whole
// tables, which finds duplicates without comparing each record with all.
void RuleNotes::markRecords() {
  // If the folder cannot be listed, files is empty and the table is still held to the rules that
  // need only its own records.
  std::string error;
  const auto files = rules::tableFilesIn(folder_, error);
  std::vector<tbl::TableImage> read;
  // One more than the files listed, as this table's own image is read by path_ and comes first. As
  // in referrers, the images must not move once viewed.
  read.reserve(files ? files->size() + 1 : 1);
  rules::Tables tables;
  tbl::OpenFailure failure;
  std::optional<tbl::TableImage> own = tbl::readWholeTable(path_, layout_, failure);
  if (!own) return;
  read.push_back(std::move(*own));
  // Entered before the folder is walked, so the contains test below also passes over any file with
  // this table's layout.
  tables[&layout_] = read.back();
  for (std::size_t k = 0; files && k < files->size() && !stop_; ++k) {
    const rules::FolderFile& file = (*files)[k];
    if (tables.contains(file.layout)) continue;
    const bool pointedAt =
        std::any_of(rules_->list.begin(), rules_->list.end(), [&](const auto& r) {
          return r.kind == rules::Kind::Ref && r.box.table == &layout_ && r.to.table == file.layout;
        });
    if (!pointedAt) continue;
    std::optional<tbl::TableImage> image = tbl::readWholeTable(file.path, *file.layout, failure);
    if (!image) continue;
    read.push_back(std::move(*image));
    tables[file.layout] = read.back();
  }
  if (stop_) return;
  std::vector<std::uint8_t> marks(tables[&layout_].count(), kUnmarked);
  for (const rules::RuleFinding& f : rules::checkRules(*rules_, tables)) {
    // The pass covers the other tables read as well, and a finding may name no record; neither
    // kind has a place in marks, which holds one entry per record of this table.
    if (f.table != &layout_ || !f.record || *f.record >= marks.size()) continue;
    const std::uint8_t mark =
        f.rule->severity == rules::Severity::Warning ? kMarkedWarning : kMarkedError;
    // The greater mark wins, so the order of findings does not matter: a record with a warning (1)
    // and an error (2) ends as 2.
    marks[*f.record] = std::max(marks[*f.record], mark);
  }
  if (stop_) return;
  QMetaObject::invokeMethod(
      this,
      [this, marks = std::move(marks)]() mutable {
        marks_ = std::move(marks);
        marksReady_ = true;
        emit recordsMarked();
      },
      Qt::QueuedConnection);
}

std::uint8_t RuleNotes::markOf(std::size_t index) const {
  // An index past the end counts as unmarked, which also covers the time before the marks arrive,
  // when marks_ is empty.
  return index < marks_.size() ? marks_[index] : kUnmarked;
}

std::optional<std::size_t> RuleNotes::nextMarked(std::optional<std::size_t> after) const {
  const std::size_t n = marks_.size();
  const std::size_t start = after ? *after + 1 : 0;
  // Takes n steps from the one after `after`, wrapping round: with 4 records and after 2 it looks
  // at 3, 0, 1, 2. The starting record comes last, so it is returned when it is the only marked
  // one. With no marks the loop does not run, which also avoids a remainder by zero.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (start + k) % n;
    if (marks_[i] != kUnmarked) return i;
  }
  return std::nullopt;
}

void RuleNotes::remark(std::size_t index, const tbl::TableSession& session,
                       std::span<const std::uint8_t> record) {
  // Does nothing until the marks have arrived. By then any other tables have been taken over too,
  // so brokenBy judges refs to them with their values at hand.
  if (!marksReady_ || index >= marks_.size()) return;
  // Built afresh from nothing rather than raised from the old mark, so a corrected record loses
  // its mark. Only the entry at index changes.
  std::uint8_t mark = kUnmarked;
  for (const auto& [row, why] : brokenBy(session, index, record))
    mark = std::max(mark, isWarning(why) ? kMarkedWarning : kMarkedError);
  marks_[index] = mark;
}

void RuleNotes::markInserted(std::size_t index) {
  // An index equal to the size is allowed and appends. Inserting at 2 among 5 marks moves the old
  // 2 to 4 up to 3 to 5, keeping marks and records in step; the new record stays unmarked until
  // remark is called for it.
  if (marksReady_ && index <= marks_.size())
    marks_.insert(marks_.begin() + static_cast<std::ptrdiff_t>(std::min(index, marks_.size())),
                  kUnmarked);
}

void RuleNotes::forgetMarks() {
  marks_.clear();
  // With the flag down, remark, markInserted and markRemoved do nothing, so edits to the newly
  // opened table do not build on an empty list.
  marksReady_ = false;
}

void RuleNotes::markRemoved(std::size_t index) {
  // Unlike an insertion, the index must be an existing one; the marks behind it move down by one,
  // as the records do.
  if (marksReady_ && index < marks_.size())
    marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(index));
}

QStringList RuleNotes::unreadNotes() const {
  return ready_ ? unread_ : QStringList();
}

QString RuleNotes::referenceLine(std::int32_t key) const {
  // ready_ is only set by the worker, which start() launches only when rules were loaded, so
  // rules_ can be dereferenced once ready_ holds.
  if (!ready_ || rules::rulesTo(*rules_, layout_).empty()) return {};
  // Relies on references_ being sorted. The width of the equal range is the count: for 3, 5, 5, 9
  // and key 5 it is 2. It counts referring boxes, so one record with two boxes naming the key adds
  // two.
  const auto [first, last] = std::equal_range(references_.begin(), references_.end(), key);
  return QStringLiteral("被其他表引用 %1 处").arg(last - first);
}

}  // namespace tblgui
