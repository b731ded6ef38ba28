/*
 * Checks a folder of table files against its rules, and finds the records that refer to a given
 * key. For a check, the rules are read first, then the tables; each file's own findings and after
 * them the rules' findings go to one FolderReport, which writes them at once as text or JSON and
 * remembers whether one was an error. That memory decides the exit code. A search for references
 * loads just the tables that a rule refers from and prints one line per reference. Both stop with
 * kUsage without rules and with kCannotOpen without tables.
 */
#include "cmd_rules.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <sstream>

#include "cmd_check.h"
#include "cmd_rules_options.h"
#include "command.h"
#include "folder_tables.h"
#include "json_findings.h"
#include "table_format.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using rules::Code;
using rules::RuleFinding;

std::string boxName(const FieldRow& row) {
  return std::string(row.box) + " " + std::string(row.caption);
}

}  // namespace

// The code of a finding decides which optional parts are read: MissingRef needs the rule's target,
// Duplicate needs f.first, Empty needs f.row. A finding that lacks its part would dereference
// nothing. rekey prints these words too, so a change here shows there.
std::string ruleMessage(const RuleFinding& f) {
  const rules::Rule& rule = *f.rule;
  const std::string value = escapeText(f.value);
  switch (f.code) {
    case Code::MissingRef:
      return value + " is no " + std::string(rule.to.table->fileName) + " " + boxName(*rule.to.row);
    case Code::OutOfRange:
      // Both bounds are tried first, then the minimum alone; what is left must have a maximum.
      // With bounds 1 and 9, 12 "is out of range 1–9"; with just a minimum of 10, 5 "is below the
      // minimum 10".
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
      // A rule with an empty set allows nothing, and "(no value)" says so where the list would be
      // blank.
      return value + " is not one of " + (allowed.empty() ? "(no value)" : allowed);
    }
    case Code::Duplicate:
      return value + " is also held by record " + std::to_string(*f.first) + " (key " +
             std::to_string(f.firstKey) + ")";
    case Code::Empty:
      // An integer box that counts as empty still holds a number worth showing; for other kinds
      // there is no text to quote.
      return isInteger(f.row->kind) ? value + " is empty" : "is empty";
    case Code::MissingTable:
      return "missing from the folder";
  }
  return {};
}

namespace {

// The findings of check FOLDER, written as they are found: a line each, or
// one JSON document.
class FolderReport {
 public:
  FolderReport(const std::string& folder, bool json, std::ostream& out) : out_(out) {
    if (json) {
      JsonFields head(2);
      head.text("folder", folder);
      json_.emplace(out, head);
    }
  }

  // A finding about the file as a whole has no record, so its key is written as null. These
  // findings come from no rule: they count as errors, and the empty rule text becomes null in
  // JSON.
  void fileFinding(const LoadedTable& t, const Finding& f) {
    const std::optional<std::int32_t> key =
        f.record ? std::optional(t.image.key(*f.record)) : std::nullopt;
    if (json_) {
      JsonFields j(6);
      addFindingFields(f, j);
      finishJson(j, t.file->name, key, rules::Severity::Error, {});
      return;
    }
    line_ = t.file->name;
    line_ += ": ";
    std::ostringstream text;
    // printFindingLine writes to a stream, hence the detour. writeLine adds no line end, so it has
    // to come with this text.
    printFindingLine(f, text);
    line_ += text.str();
    writeLine(rules::Severity::Error);
  }

  void ruleFinding(const rules::Rules& rules, const RuleFinding& f, const std::string& fileName) {
    const std::string where = rules.where(*f.rule);
    const std::string message = ruleMessage(f);
    if (json_) {
      JsonFields j(6);
      j.text("kind", rules::codeName(f.code));
      j.numberOrNull("record", f.record);
      // A finding may concern no box, as when a whole table is missing; box, caption and field
      // offset are then null.
      j.textOrNull("box", f.row ? std::optional<std::string_view>(f.row->box) : std::nullopt);
      j.textOrNull("caption",
                   f.row ? std::optional<std::string_view>(f.row->caption) : std::nullopt);
      j.numberOrNull("field_offset", f.row ? std::optional<int>(f.row->offset) : std::nullopt);
      // Position in the file: the start of the record plus the box's offset in it, so a record at
      // byte 400 with its box at 12 gives 412. A finding with a record must also have a row, which
      // is read here without a check.
      j.numberOrNull("offset", f.record
                                   ? std::optional<std::int64_t>(
                                         format::recordOffset(static_cast<std::int64_t>(*f.record),
                                                              f.table->recordSize) +
                                         f.row->offset)
                                   : std::nullopt);
      j.text("message", message);
      // The value as found; the message above holds it as escapeText wrote it.
      if (f.record) j.text("value", f.value);
      if (f.first) j.number("first_record", static_cast<std::int64_t>(*f.first));
      finishJson(j, fileName, f.record ? std::optional<std::int32_t>(f.key) : std::nullopt,
                 f.rule->severity, where);
      return;
    }
    line_ = fileName;
    line_ += ": ";
    // With a record the line reads like "NAME: record 3 (key 12) Edit1 CAPTION: 5 is below the
    // minimum 10 [CODE, warning, WHERE]". Without one, the message follows the file name directly.
    if (f.record) {
      line_ += "record " + std::to_string(*f.record) + " (key " + std::to_string(f.key) + ") " +
               boxName(*f.row) + ": ";
    }
    line_ += message;
    line_ += " [";
    line_ += rules::codeName(f.code);
    line_ += f.rule->severity == rules::Severity::Warning ? ", warning, " : ", ";
    line_ += where;
    line_ += "]\n";
    writeLine(f.rule->severity);
  }

  // Ends the document, or says that nothing was found; whether any finding
  // was an error.
  bool finish() {
    // To be called once, after the last finding, since it closes the JSON document. "no findings"
    // is for text output alone; in JSON it would spoil the document.
    if (json_) {
      json_->finish();
    } else if (!any_) {
      out_ << "no findings\n";
    }
    return anyError_;
  }

 private:
  // Adds the fields that both kinds of finding share, hands the object to the document and counts
  // it, so the callers must have set their own fields before.
  void finishJson(JsonFields& j, const std::string& fileName, std::optional<std::int32_t> key,
                  rules::Severity severity, const std::string& rule) {
    j.text("file", fileName);
    j.numberOrNull("key", key);
    j.text("severity", severity == rules::Severity::Warning ? "warning" : "error");
    j.textOrNull("rule", rule.empty() ? std::nullopt : std::optional<std::string_view>(rule));
    json_->add(j);
    seen(severity);
  }

  void writeLine(rules::Severity severity) {
    out_ << line_;
    seen(severity);
  }

  // Text and JSON both pass through here. A warning sets any_ but not anyError_, so a folder with
  // warnings alone has them printed and still ends with kOk.
  void seen(rules::Severity severity) {
    any_ = true;
    anyError_ = anyError_ || severity != rules::Severity::Warning;
  }

  std::ostream& out_;
  // Holds a value in JSON mode only; the methods test it to choose the form of output.
  std::optional<JsonFindings> json_;
  std::string line_;
  bool any_ = false;
  bool anyError_ = false;
};

}  // namespace

int runCheckFolder(const std::string& folder, const std::string& rulesPath, bool json,
                   std::ostream& out, std::ostream& err) {
  const auto rules = folderRules(folder, rulesPath, false, err);
  if (!rules) return kUsage;
  const auto files = tableFilesIn(folder, err);
  if (!files) return kCannotOpen;
  std::vector<const FolderFile*> wanted;
  // The pointers refer to elements of files, which must therefore outlive wanted and stay
  // unchanged.
  for (const FolderFile& f : *files) wanted.push_back(&f);
  const auto tables = loadTables(wanted, err);
  if (!tables) return kCannotOpen;

  // Every finding is written as it is found: each file's own, then the rules'.
  FolderReport report(folder, json, out);
  for (const LoadedTable& t : *tables) {
    checkTable(*t.file->layout, t.image, [&](const Finding& f) { report.fileFinding(t, f); });
  }
  const rules::Tables byLayout = rulesTables(*tables);
  rules::checkRules(*rules, byLayout, [&](const RuleFinding& f) {
    // Layouts are compared by address to find the name of the file in the folder. A rule can
    // concern a table with no file there; the layout's own file name then stands in.
    const std::string* name = nullptr;
    for (const LoadedTable& t : *tables) {
      if (t.file->layout == f.table) {
        name = &t.file->name;
        break;
      }
    }
    report.ruleFinding(*rules, f, name ? *name : std::string(f.table->fileName));
  });
  return report.finish() ? kFailed : kOk;
}

// Finding nothing is reported as kFailed, so a script can test by exit code whether a key is in
// use.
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
        // Several rules may refer from one table; stopping at the first match keeps its file from
        // being loaded twice.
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
      // One file per reference, so a reference is not printed again should another loaded file
      // share the layout.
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
  // The same request type as rekey's; refs fills and passes on just the rules, the table and the
  // key.
  FolderRequest rq_;
};

}  // namespace

std::unique_ptr<Command> makeRefsCommand() {
  return std::make_unique<RefsCommand>();
}

}  // namespace tbl::cli
