#include "cmd_rules.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cmd_check.h"
#include "cmd_rules_options.h"
#include "command.h"
#include "folder_tables.h"
#include "table_format.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using rules::Code;
using rules::RuleFinding;

std::string boxName(const FieldRow& row) {
  return std::string(row.box) + " " + std::string(row.caption);
}

// What a rule's finding says after its record and box.
std::string ruleMessage(const RuleFinding& f) {
  const rules::Rule& rule = *f.rule;
  const std::string value = escapeText(f.value);
  switch (f.code) {
    case Code::MissingRef:
      return value + " is no " + std::string(rule.to.table->fileName) + " " + boxName(*rule.to.row);
    case Code::OutOfRange:
      if (rule.min && rule.max) {
        return value + " is out of range " + std::to_string(*rule.min) + "–" +
               std::to_string(*rule.max);
      }
      if (rule.min) return value + " is below the minimum " + std::to_string(*rule.min);
      return value + " is above the maximum " + std::to_string(*rule.max);
    case Code::NotInSet: {
      std::string allowed;
      for (std::int64_t v : rule.values)
        allowed += (allowed.empty() ? "" : ", ") + std::to_string(v);
      return value + " is not one of " + (allowed.empty() ? "(no value)" : allowed);
    }
    case Code::Duplicate:
      return value + " is also held by record " + std::to_string(*f.first) + " (key " +
             std::to_string(f.firstKey) + ")";
    case Code::Empty:
      return isInteger(f.row->kind) ? value + " is empty" : "is empty";
    case Code::MissingTable:
      return "missing from the folder";
  }
  return {};
}

struct Report {
  std::string file;  // the file's name in the folder
  std::string key;   // set for a record's finding
  std::string severity = "error";
  std::string rule;  // "tblrules.toml:3", empty for a per-file finding
  std::string line;  // after the file's name
  nlohmann::ordered_json json;
};

Report fileReport(const LoadedTable& t, const Finding& f) {
  Report r;
  r.file = t.file->name;
  if (f.record) r.key = std::to_string(t.image.key(*f.record));
  std::ostringstream line;
  printFindingLine(f, line);
  r.line = line.str();
  r.line.pop_back();
  r.json = findingJson(f);
  return r;
}

Report ruleReport(const rules::Rules& rules, const RuleFinding& f, const std::string& fileName) {
  Report r;
  r.file = fileName;
  r.severity = f.rule->severity == rules::Severity::Warning ? "warning" : "error";
  r.rule = rules.where(*f.rule);
  const std::string message = ruleMessage(f);
  nlohmann::ordered_json& j = r.json;
  j["kind"] = rules::codeName(f.code);
  j["record"] = f.record ? nlohmann::ordered_json(*f.record) : nullptr;
  j["box"] = f.row ? nlohmann::ordered_json(f.row->box) : nullptr;
  j["caption"] = f.row ? nlohmann::ordered_json(f.row->caption) : nullptr;
  j["field_offset"] = f.row ? nlohmann::ordered_json(f.row->offset) : nullptr;
  j["offset"] =
      f.record ? nlohmann::ordered_json(format::recordOffset(static_cast<std::int64_t>(*f.record),
                                                             f.table->recordSize) +
                                        f.row->offset)
               : nullptr;
  j["message"] = message;
  if (f.record) {
    r.key = std::to_string(f.key);
    j["value"] = f.value;
    r.line = "record " + std::to_string(*f.record) + " (key " + r.key + ") " + boxName(*f.row) +
             ": " + message;
  } else {
    r.line = message;
  }
  if (f.first) j["first_record"] = *f.first;
  r.line += " [" + std::string(rules::codeName(f.code)) +
            (f.rule->severity == rules::Severity::Warning ? ", warning" : "") + ", " + r.rule + "]";
  return r;
}

}  // namespace

int runCheckFolder(const std::string& folder, const std::string& rulesPath, bool json,
                   std::ostream& out, std::ostream& err) {
  const auto rules = folderRules(folder, rulesPath, false, err);
  if (!rules) return kUsage;
  const auto files = tableFilesIn(folder, err);
  if (!files) return kCannotOpen;
  std::vector<const FolderFile*> wanted;
  for (const FolderFile& f : *files) wanted.push_back(&f);
  const auto tables = loadTables(wanted, err);
  if (!tables) return kCannotOpen;

  std::vector<Report> reports;
  for (const LoadedTable& t : *tables) {
    for (const Finding& f : checkTable(*t.file->layout, t.image)) {
      reports.push_back(fileReport(t, f));
    }
  }
  const rules::Tables byLayout = rulesTables(*tables);
  for (const RuleFinding& f : rules::checkRules(*rules, byLayout)) {
    std::string name(f.table->fileName);
    for (const LoadedTable& t : *tables) {
      if (t.file->layout == f.table) {
        name = t.file->name;
        break;
      }
    }
    reports.push_back(ruleReport(*rules, f, name));
  }

  bool anyError = false;
  for (const Report& r : reports) anyError = anyError || r.severity == "error";
  if (json) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (Report& r : reports) {
      r.json["file"] = r.file;
      r.json["key"] = r.key.empty() ? nlohmann::ordered_json(nullptr)
                                    : nlohmann::ordered_json(std::stoll(r.key));
      r.json["severity"] = r.severity;
      r.json["rule"] =
          r.rule.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.rule);
      list.push_back(std::move(r.json));
    }
    nlohmann::ordered_json doc;
    doc["folder"] = folder;
    doc["findings"] = std::move(list);
    out << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
  } else if (reports.empty()) {
    out << "no findings\n";
  } else {
    std::string text;
    for (const Report& r : reports) text += r.file + ": " + r.line + '\n';
    out << text;
  }
  return anyError ? kFailed : kOk;
}

int runRefs(const std::string& folder, const std::string& rulesPath, const std::string& tableName,
            const std::string& keyText, std::ostream& out, std::ostream& err) {
  const TableLayout& table = namedTable(tableName);
  const std::int32_t key = parseKey(keyText, "KEY");
  const auto rules = folderRules(folder, rulesPath, true, err);
  if (!rules) return kUsage;
  const auto files = tableFilesIn(folder, err);
  if (!files) return kCannotOpen;
  // Only the tables a rule refers from.
  std::vector<const FolderFile*> wanted;
  const auto refRules = rules::rulesTo(*rules, table);
  for (const FolderFile& f : *files) {
    for (const rules::Rule* r : refRules) {
      if (r->box.table == f.layout) {
        wanted.push_back(&f);
        break;
      }
    }
  }
  const auto tables = loadTables(wanted, err);
  if (!tables) return kCannotOpen;
  const auto found = rules::findReferences(*rules, table, key, rulesTables(*tables));
  std::string text;
  for (const rules::Reference& r : found) {
    for (const LoadedTable& t : *tables) {
      if (t.file->layout != r.table) continue;
      text += t.file->name + ": record " + std::to_string(r.record) + " (key " +
              std::to_string(r.key) + ") " + boxName(*r.row) + '\n';
      break;
    }
  }
  out << text;
  return found.empty() ? kFailed : kOk;
}

namespace {

class RefsCommand final : public Command {
 public:
  RefsCommand()
      : Command({"refs", kChecks,
                 "Every record, in every table of FOLDER, whose box refers to KEY of TABLE by a "
                 "ref rule of its tblrules.toml (read-only)",
                 "0 one or more; 1 none"}) {}

  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_option("FOLDER", folder_, "The folder of table files and their rules")->required();
    command.add_option("TABLE", rq_.table, "The table whose key is referred to (ObjectBase)")
        ->required();
    command.add_option("KEY", rq_.key, "The key")->required();
    addRulesOption(command, rq_);
  }

  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& err) override {
    return runRefs(folder_, rq_.rules, rq_.table, rq_.key, out, err);
  }

 private:
  std::string folder_;
  FolderRequest rq_;
};

}  // namespace

std::unique_ptr<Command> makeRefsCommand() {
  return std::make_unique<RefsCommand>();
}

}  // namespace tbl::cli
