// tblcli rekey: a key renamed everywhere it is used, in one change of every
// table concerned that no crash can leave half done.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

#include "cmd_rules.h"
#include "cmd_rules_options.h"
#include "command.h"
#include "failure_words.h"
#include "field_kind.h"
#include "field_words.h"
#include "folder_tables.h"
#include "super_journal.h"
#include "table_format.h"
#include "table_read.h"

namespace tbl::cli {
namespace {

// A table of the change, held for writing from before it is read until the
// change is over.
struct HeldTable {
  // Points into the vector of folder files, which must outlive this.
  const FolderFile* file = nullptr;
  std::unique_ptr<TableFile> handle;
  std::unique_ptr<JournalPlace> journal;
  // Stays as read: queued changes are not applied here, so a later rule still compares with the
  // old values.
  std::vector<std::uint8_t> bytes;
  std::map<std::int64_t, std::vector<std::uint8_t>> writes;  // by file offset
  std::vector<std::string> lines;                            // what changed, as printed
};

// Opens the table for writing (rolling back what an interrupted change
// left) and reads it whole; nullopt with the reason on err.
bool hold(HeldTable& t, std::ostream& err) {
  OpenResult opened = openTableFile(t.file->path, OpenMode::ReadWrite);
  if (!opened.file) {
    err << "tblcli: cannot open " << describe(opened.failure) << '\n';
    return false;
  }
  t.handle = std::move(opened.file);
  t.journal = journalPlaceFor(t.file->path);
  if (auto e = recoverTable(*t.handle, *t.journal)) {
    err << "tblcli: cannot open " << t.file->path
        << ": roll back an interrupted change: " << describe(*e) << '\n';
    return false;
  }
  std::int64_t length = 0;
  if (IoStatus s = t.handle->length(length); !s) {
    err << "tblcli: cannot open " << t.file->path << ": " << errorText(s.error) << '\n';
    return false;
  }
  t.bytes.resize(static_cast<std::size_t>(length));
  if (IoStatus s = t.handle->readAt(0, t.bytes.data(), t.bytes.size()); !s) {
    err << "tblcli: cannot open " << t.file->path << ": " << errorText(s.error) << '\n';
    return false;
  }
  return true;
}

// Encodes the value in the box's own width and kind, so a key and a reference to it may be stored
// differently.
std::vector<std::uint8_t> valueBytes(const FieldRow& row, std::int64_t value) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(row.width));
  storeInteger(row.kind, b.data(), value);
  return b;
}

// Sets the box of every record of t that holds from to to.
void changeBox(HeldTable& t, const FieldRow& row, std::int32_t from, std::int32_t to) {
  const TableView table{*t.file->layout, t.bytes};
  for (std::size_t i = 0; i < table.count(); ++i) {
    if (rules::integerValue(row, table.record(i)) != from) continue;
    const std::int64_t at =
        format::recordOffset(static_cast<std::int64_t>(i), t.file->layout->recordSize) + row.offset;
    if (!t.writes.emplace(at, valueBytes(row, to)).second) continue;
    t.lines.push_back(t.file->name + ": record " + std::to_string(i) + " (key " +
                      std::to_string(table.key(i)) + ") " + std::string(row.box) + " " +
                      std::string(row.caption) + ": " + std::to_string(from) + " → " +
                      std::to_string(to));
  }
}

// The rules of the key box itself (a ref from it, a range, a set, required)
// held to NEW as the records will hold it: an error-severity rule it breaks
// refuses the change (exit 1), a warning is said. The tables refs from the
// key box point at are read as they are now.
std::optional<int> refuseBrokenKeyRules(const rules::Rules& rules, const TableLayout& table,
                                        const HeldTable& own, const std::vector<HeldTable>& held,
                                        const std::vector<FolderFile>& files, std::int32_t oldKey,
                                        std::int32_t newKey, std::ostream& err) {
  const FieldRow& keyBox = *rules::keyRow(table);
  const TableView ownTable{table, own.bytes};
  std::vector<std::uint8_t> record;
  for (std::size_t i = 0; i < ownTable.count() && record.empty(); ++i) {
    if (ownTable.key(i) == oldKey)
      record.assign(ownTable.record(i).begin(), ownTable.record(i).end());
  }
  storeInteger(keyBox.kind, record.data() + keyBox.offset, newKey);
  std::map<const rules::Rule*, rules::ValueSet> targets;
  for (const rules::Rule& r : rules.list) {
    if (r.kind != rules::Kind::Ref || r.box.row != &keyBox || r.to.table == &table) continue;
    std::optional<TableImage> read;
    std::span<const std::uint8_t> bytes;
    const auto h = std::find_if(held.begin(), held.end(),
                                [&](const HeldTable& t) { return t.file->layout == r.to.table; });
    if (h != held.end()) {
      bytes = h->bytes;
    } else {
      const auto f = std::find_if(files.begin(), files.end(), [&](const FolderFile& file) {
        return file.layout == r.to.table;
      });
      if (f == files.end()) continue;  // missing: check FOLDER says so
      OpenFailure failure;
      read = readWholeTable(f->path, *f->layout, failure);
      if (!read) {
        err << "tblcli: cannot open " << describe(failure) << "; nothing changed\n";
        return kCannotOpen;
      }
      bytes = read->bytes;
    }
    targets.emplace(&r, rules::ValueSet(*r.to.row, TableView{*r.to.table, bytes}));
  }
  rules::Neighbours neighbours;
  neighbours.targets = &targets;
  bool refused = false;
  for (const rules::RuleFinding& f : rules::checkRecord(rules, table, record, &neighbours)) {
    if (f.row != &keyBox || f.code == rules::Code::Duplicate) continue;  // duplicates: above
    const bool error = f.rule->severity == rules::Severity::Error;
    err << "tblcli: " << (error ? "" : "warning: ") << newKey << " as a key of " << own.file->name
        << " breaks the rule at " << rules.where(*f.rule) << ": " << ruleMessage(f) << '\n';
    refused = refused || error;
  }
  if (!refused) return std::nullopt;
  err << "tblcli: nothing changed\n";
  return kFailed;
}

// Exit 0 done; 1 refused (OLD no key, NEW a key or "no reference") or the
// change failed, nothing changed; 2 usage or rules file; 3 a file cannot be
// opened or is held by another writer.
int runRekey(const std::string& folder, const FolderRequest& rq, std::ostream& out,
             std::ostream& err) {
  const TableLayout& table = namedTable(rq.table);
  const std::int32_t oldKey = parseKey(rq.key, "OLD");
  const std::int32_t newKey = parseKey(rq.newKey, "NEW");
  const auto rules = folderRules(folder, rq.rules, true, err);
  if (!rules) return kUsage;
  const std::vector<const rules::Rule*> pointing = rules::rulesTo(*rules, table);
  for (const rules::Rule* r : pointing) {
    if (r->isNone(newKey)) {
      err << "tblcli: " << newKey << " means \"no reference\" to " << table.fileName
          << " by the rule at " << rules->where(*r) << "; it cannot be a key; nothing changed\n";
      return kFailed;
    }
  }

  const auto files = tableFilesIn(folder, err);
  if (!files) return kCannotOpen;
  // The table itself first, then every table a rule refers from.
  std::vector<HeldTable> held;
  auto heldOf = [&](const TableLayout* layout) -> HeldTable* {
    for (HeldTable& h : held) {
      if (h.file->layout == layout) return &h;
    }
    for (const FolderFile& f : *files) {
      if (f.layout != layout) continue;
      HeldTable h;
      h.file = &f;
      held.push_back(std::move(h));
      return &held.back();
    }
    return nullptr;
  };
  held.reserve(files->size());
  if (!heldOf(&table)) {
    err << "tblcli: cannot open " << folder << ": no file of " << table.fileName << " in it\n";
    return kCannotOpen;
  }
  for (const rules::Rule* r : pointing) heldOf(r->box.table);
  // Held, journaled and locked against readers in the folder's order, the
  // order every reader of several tables locks them in (loadTables), so
  // that neither waits on the other for good. The files lie in that order.
  std::vector<HeldTable*> inOrder;
  inOrder.reserve(held.size());
  for (HeldTable& h : held) inOrder.push_back(&h);
  std::sort(inOrder.begin(), inOrder.end(),
            [](const HeldTable* a, const HeldTable* b) { return a->file < b->file; });
  for (HeldTable* h : inOrder) {
    if (!hold(*h, err)) return kCannotOpen;
  }

  HeldTable& own = held.front();
  const TableView ownTable{table, own.bytes};
  bool hasOld = false, hasNew = false;
  for (std::size_t i = 0; i < ownTable.count(); ++i) {
    hasOld = hasOld || ownTable.key(i) == oldKey;
    hasNew = hasNew || ownTable.key(i) == newKey;
  }
  if (!hasOld) {
    err << "tblcli: " << oldKey << " is no key of " << own.file->name << "; nothing changed\n";
    return kFailed;
  }
  if (hasNew && !rq.allowDuplicate) {
    err << "tblcli: " << newKey << " already is a key of " << own.file->name
        << "; nothing changed (--allow-duplicate gives both records one key)\n";
    return kFailed;
  }

  if (auto code = refuseBrokenKeyRules(*rules, table, own, held, *files, oldKey, newKey, err))
    return *code;

  changeBox(own, *rules::keyRow(table), oldKey, newKey);
  for (const rules::Rule* r : pointing) {
    if (r->isNone(oldKey)) continue;  // that box's OLD means "no reference"
    if (HeldTable* h = heldOf(r->box.table)) changeBox(*h, *r->box.row, oldKey, newKey);
  }

  // The journals, each beside its file (a link is followed), must lie in
  // the super-journal's folder: it names them by file name, and a journal
  // elsewhere would find no super-journal beside it and count as committed.
  auto journalFolder = [](const HeldTable& h) {
    const std::string journal = journalPath(h.file->path);
    return journal.substr(0, journal.size() - fileNameOf(journal).size());
  };
  for (HeldTable* h : inOrder) {
    if (h->writes.empty() || journalFolder(*h) == journalFolder(own)) continue;
    err << "tblcli: " << h->file->name << " is a link to a file in another folder than "
        << own.file->name << "'s; rekey changes the tables of one folder together only when "
        << "their files lie in it; nothing changed\n";
    return kFailed;
  }

  std::vector<TableChange> changes;
  for (HeldTable* h : inOrder) {
    if (h->writes.empty()) continue;
    TableChange c{h->handle.get(), h->journal.get(), fileNameOf(journalPath(h->file->path)), {}};
    for (auto& [at, bytes] : h->writes) c.writes.push_back({at, std::move(bytes)});
    changes.push_back(std::move(c));
  }
  const std::string superName = newSuperJournalName();
  if (auto e = changeTables(own.journal->sibling(superName), superName, changes)) {
    err << "tblcli: rekey failed, nothing changed: " << describe(*e) << '\n';
    if (e->restoreFailed) {
      err << "tblcli: the tables could not all be put back at once; the next open of each "
             "puts it back\n";
    }
    return kFailed;
  }
  std::size_t boxes = 0;
  std::string text;
  for (const HeldTable& h : held) {
    for (const std::string& line : h.lines) text += line + '\n';
    boxes += h.lines.size();
  }
  text += "changed " + std::to_string(boxes) + (boxes == 1 ? " box in " : " boxes in ") +
          std::to_string(changes.size()) + (changes.size() == 1 ? " table\n" : " tables\n");
  out << text;
  return kOk;
}

class RekeyCommand final : public Command {
 public:
  RekeyCommand()
      : Command({"rekey", kTeam,
                 "Give the record(s) of TABLE whose key is OLD the key NEW, and NEW to every box "
                 "that holds OLD and refers to TABLE's key by a ref rule of FOLDER's "
                 "tblrules.toml, in every table of the folder: all or nothing across the files, "
                 "whatever fails",
                 "0 done (each changed box printed); 1 refused (OLD no key, NEW already a key or "
                 "\"no reference\") or failed, nothing changed"}) {}

  void addOptions(CLI::App& command, SharedOptions& /*shared*/) override {
    command.add_option("FOLDER", folder_, "The folder of table files and their rules")->required();
    command.add_option("TABLE", rq_.table, "The table whose key changes (ObjectBase)")->required();
    command.add_option("OLD", rq_.key, "The key now")->required();
    command.add_option("NEW", rq_.newKey, "The key it becomes")->required();
    command.add_flag("--allow-duplicate", rq_.allowDuplicate,
                     "Go ahead when NEW already is a key of TABLE");
    addRulesOption(command, rq_);
  }

  int run(const SharedOptions& /*shared*/, std::ostream& out, std::ostream& err) override {
    return runRekey(folder_, rq_, out, err);
  }

 private:
  std::string folder_;
  FolderRequest rq_;
};

}  // namespace

std::unique_ptr<Command> makeRekeyCommand() {
  return std::make_unique<RekeyCommand>();
}

}  // namespace tbl::cli
