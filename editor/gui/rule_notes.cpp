#include "rule_notes.h"

#include <filesystem>

#include "catalogue.h"
#include "field_codec.h"
#include "qt_text.h"
#include "rule_check.h"
#include "table_file.h"

namespace tblgui {
namespace {

namespace rules = tbl::rules;

QString place(const rules::Rules& r, const rules::Rule& rule) {
  return QStringLiteral("（%1）").arg(toQString(r.where(rule)));
}

QString describe(const rules::Rules& r, const rules::RuleFinding& f) {
  const rules::Rule& rule = *f.rule;
  switch (f.code) {
    case rules::Code::OutOfRange: {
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
    default:
      return {};
  }
}

// A table file of the folder, read whole without a lock, as tblcli reads
// one; empty when it cannot be read.
std::vector<std::uint8_t> readTable(const std::string& path) {
  tbl::OpenResult opened = tbl::openTableFile(path, tbl::OpenMode::ReadOnly);
  std::int64_t length = 0;
  if (!opened.file || !opened.file->length(length)) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (!opened.file->readAt(0, bytes.data(), bytes.size())) return {};
  return bytes;
}

}  // namespace

RuleNotes::RuleNotes(const tbl::TableLayout& layout, const QString& path, QObject* parent)
    : QObject(parent), layout_(layout) {
  const std::filesystem::path table = tbl::nativePath(path.toStdString());
  const std::u8string folder8 = table.parent_path().u8string();
  std::string folder(folder8.begin(), folder8.end());
  if (folder.empty()) folder = ".";
  const std::string rulesPath = folder + "/" + std::string(rules::kRulesFileName);
  if (!tbl::regularFileSize(rulesPath)) return;
  rules::RulesError error;
  rules_ = rules::loadRules(rulesPath, std::string(rules::kRulesFileName), error);
  if (!rules_) {
    fileNote_ = QStringLiteral("规则文件无法使用：%1").arg(toQString(error.describe()));
    return;
  }
  if (rules::rulesTo(*rules_, layout_).empty()) return;
  worker_ = std::thread([this, folder] { count(folder); });
}

RuleNotes::~RuleNotes() {
  stop_ = true;
  if (worker_.joinable()) worker_.join();
}

void RuleNotes::count(const std::string& folder) {
  std::unordered_map<std::int32_t, std::int64_t> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(tbl::nativePath(folder), ec), end;
       !ec && it != end && !stop_; it.increment(ec)) {
    const std::u8string name8 = it->path().filename().u8string();
    const tbl::TableLayout* table = tbl::findTable(std::string(name8.begin(), name8.end()));
    if (!table || table == &layout_) continue;  // other tables only
    std::vector<const rules::Rule*> from;
    for (const rules::Rule* r : rules::rulesTo(*rules_, layout_)) {
      if (r->box.table == table) from.push_back(r);
    }
    if (from.empty()) continue;
    const std::u8string path8 = it->path().u8string();
    const std::vector<std::uint8_t> bytes = readTable(std::string(path8.begin(), path8.end()));
    const rules::TableBytes records{table, bytes};
    for (std::size_t i = 0; i < records.count() && !stop_; ++i) {
      for (const rules::Rule* r : from) {
        const std::int64_t v = rules::integerValue(*r->box.row, records.record(i));
        if (v < INT32_MIN || v > INT32_MAX || r->isNone(v)) continue;
        ++found[static_cast<std::int32_t>(v)];
      }
    }
  }
  if (stop_) return;
  references_ = std::move(found);
  done_ = true;
  QMetaObject::invokeMethod(this, &RuleNotes::counted, Qt::QueuedConnection);
}

std::vector<std::pair<const tbl::FieldRow*, QString>> RuleNotes::broken(
    std::span<const std::uint8_t> record) const {
  std::vector<std::pair<const tbl::FieldRow*, QString>> list;
  if (!rules_) return list;
  for (const rules::RuleFinding& f : rules::checkRecord(*rules_, layout_, record)) {
    list.emplace_back(f.row, describe(*rules_, f));
  }
  return list;
}

QString RuleNotes::referenceLine(std::int32_t key) const {
  if (!done_) return {};
  const auto it = references_.find(key);
  return QStringLiteral("被其他表引用 %1 处").arg(it == references_.end() ? 0 : it->second);
}

}  // namespace tblgui
