// The commands on the records of one table file: list, show, add, save and
// delete, each through a table session as the editor's window uses it.
#include <CLI/CLI.hpp>
#include <charconv>
#include <map>
#include <ostream>

#include "command.h"
#include "counted.h"
#include "failure_words.h"
#include "folder_tables.h"
#include "integer_warning.h"
#include "messages.h"
#include "table_choice.h"
#include "table_session.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

constexpr const char* kWriteStatus = "0 done; 1 the operation failed (the reason on stderr)";
constexpr const char* kReadStatus = "0 done";

// from_chars on an unsigned type takes digits alone, so a sign, a leading space, trailing
// characters or a number too big for size_t ends in UsageError. "007" gives 7; "12x" stops at the
// x, short of end, and is refused.
std::size_t parseIndex(const std::string& text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    throw UsageError{"INDEX must be a decimal record number from 0, not '" + text + "'"};
  }
  return value;
}

// BOX=TEXT assignments checked against the layout's boxes.
std::map<std::size_t, std::string> parseAssignments(const TableLayout& layout,
                                                    const std::vector<std::string>& assignments) {
  // Keyed by box index, so the texts come out in box order, whatever order they were typed in. A
  // box that is absent was not named; "Edit1=" is present with an empty text. run needs that
  // difference, since save keeps the boxes that were not named.
  std::map<std::size_t, std::string> texts;
  for (const std::string& a : assignments) {
    // The first '=' splits the word, so the text may hold more of them: "Edit1=a=b" sets Edit1 to
    // "a=b". With '=' as the last character, the substr below starts at the end of the word and
    // yields an empty text.
    auto eq = a.find('=');
    if (eq == std::string::npos) throw UsageError{"expected BOX=TEXT, got '" + a + "'"};
    const std::string box = a.substr(0, eq);
    const auto found = layout.boxIndex(box);
    if (!found) throw UsageError{noBoxWords(layout, box)};
    const std::size_t index = *found;
    // A repeated box is refused here; otherwise the assignment below would silently let the last
    // text win.
    if (texts.count(index)) throw UsageError{"box '" + box + "' is named twice"};
    std::string text;
    if (const auto bad = unescapeInto(std::string_view(a).substr(eq + 1), text)) {
      throw UsageError{box + ": " + describe(*bad)};
    }
    texts[index] = std::move(text);
  }
  return texts;
}

// Turns the outcome of an add, save or delete into output and exit code. On failure the general
// message still goes to out, and the reason to err, so a caller that reads just one stream learns
// of the failure either way.
int report(const OpResult& r, std::string_view done, std::string_view failed, std::ostream& out,
           std::ostream& err) {
  if (r.outcome == Outcome::Done) {
    out << done << '\n';
    return kOk;
  }
  out << failed << '\n';
  err << "tblcli: " << describe(r) << '\n';
  return kFailed;
}

// Only the texts the user gave: boxes left out are empty by design.
void warnIntegers(const TableLayout& layout, const std::map<std::size_t, std::string>& assigned,
                  std::ostream& err) {
  // The indices in assigned come from layout.boxIndex and are used here to index editedRows, so
  // the two must number the boxes alike.
  const auto rows = layout.editedRows();
  for (const auto& [i, text] : assigned) {
    if (auto warning = integerWarning(*rows[i], text)) err << *warning << '\n';
  }
}

// Needs a session opened with Listing::Records, since it walks session.list() for keys and texts.
int listRecords(const TableSession& session, std::ostream& out) {
  std::string buffer;
  const RecordList& list = session.list();
  for (std::size_t i = 0; i < list.size(); ++i) {
    buffer += std::to_string(list.key(i));
    buffer += '\t';
    buffer += escapeText(list.text(i));
    buffer += '\n';
    // Writes out once the buffer passes 65536 bytes, so memory stays at about that much plus one
    // line however long the table is. The write after the loop brings the rest.
    if (buffer.size() > (1 << 16)) {
      out << buffer;
      buffer.clear();
    }
  }
  out << buffer;
  return kOk;
}

// Needs session.select to have succeeded first: texts() takes no index and gives the boxes of the
// selected record. Its entries are paired with editedRows by position.
int showRecord(const TableLayout& layout, const TableSession& session, std::ostream& out) {
  const auto rows = layout.editedRows();
  const auto texts = session.texts();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out << rows[i]->box << '\t' << rows[i]->caption << '\t' << escapeText(texts[i]) << '\n';
  }
  return kOk;
}

std::string indexList(const std::vector<std::size_t>& indices) {
  std::string list;
  // The separator is chosen while list is still without the new number, so the first one gets
  // none: 0 and 2 give "0, 2".
  for (std::size_t i : indices) list += (list.empty() ? "" : ", ") + std::to_string(i);
  return list;
}

enum class Action { List, Show, Add, Save, Delete };

// One class serves five commands. action_ decides which options exist, how the file is opened and
// which branch run takes at the end. Options are parsed into the members first; run then checks
// the words, opens the session, finds the record and acts on it.
class RecordCommand final : public Command {
 public:
  RecordCommand(Action action, About about) : Command(std::move(about)), action_(action) {}

  // CLI11 keeps references to the members bound here, so the command object must stay alive and in
  // place until parsing is over.
  void addOptions(CLI::App& command, SharedOptions& shared) override {
    addFileOption(command, file_, shared);
    if (needsIndex()) {
      // Not marked required, because --key can stand in for it; run makes that check. It is added
      // before BOX=TEXT, so it takes the first free word even when --key is given, which run also
      // has to sort out.
      command.add_option("INDEX", index_, "Record number, from 0 (or --key)");
      command.add_option("--key", key_, "The record with this key instead of INDEX")
          ->type_name("KEY");
    }
    if (action_ == Action::Add || action_ == Action::Save) {
      command.add_option("BOX=TEXT", assignments_, "A box's name (Edit1, Memo1, ...) and its text");
    }
    if (writes()) addForceOption(command, shared);
  }

  int run(const SharedOptions& shared, std::ostream& out, std::ostream& err) override {
    // The command's words first: table, box names and escapes.
    const TableLayout& layout = resolveTable(shared.table, file_);
    // A copy, so that the word put back below does not alter the parsed member.
    std::vector<std::string> assignments = assignments_;
    if (needsIndex() && !key_.empty() && !index_.empty()) {
      // With --key the first word after FILE is already a BOX=TEXT.
      if (index_.find('=') == std::string::npos) throw UsageError{"give INDEX or --key, not both"};
      // Put in front to keep the order typed: with --key 7 Edit1=a Memo1=b, index_ holds "Edit1=a"
      // and assignments_ just "Memo1=b".
      assignments.insert(assignments.begin(), index_);
    }
    if (needsIndex() && key_.empty() && index_.empty()) {
      const std::string name = about().name;
      throw UsageError{name + ": INDEX is required\n'tblcli " + name +
                       " --help' lists its arguments and options (--key KEY names the record "
                       "by its key instead)"};
    }
    // A flag and a value rather than an optional: GCC 12 at -O3 takes the
    // optional's value for uninitialised where it is read after the check.
    const bool byKey = !key_.empty();
    const std::int32_t key = byKey ? parseKey(key_, "KEY") : 0;
    // With --key the 0 is a placeholder until the record is found below. A malformed INDEX throws
    // here, before the file is opened.
    std::size_t index = needsIndex() && !byKey ? parseIndex(index_) : 0;
    const auto assigned = parseAssignments(layout, assignments);

    // Then the file.
    // Only list reads every record; the others touch one, or none.
    // --key reads the keys to find its record.
    const Listing listing =
        action_ == Action::List || byKey ? Listing::Records : Listing::CountOnly;
    TableSession session(layout);
    if (!session.open(file_, writes() ? OpenMode::ReadWrite : OpenMode::ReadOnly, listing)) {
      const OpenFailure& failure = session.openFailure();
      err << "tblcli: "
          << (failure.problem == OpenProblem::Unreadable ? "cannot read " : "cannot open ")
          << describe(failure) << '\n';
      // Add never creates a table file: say how one starts.
      if (action_ == Action::Add && failure.problem == OpenProblem::Missing) {
        err << "tblcli: add appends to an existing table file; start an empty one with ': > "
            << file_ << "', or build one from CSV or JSON with 'tblcli import " << file_
            << " SOURCE'\n";
      }
      return kCannotOpen;
    }
    // The result is not used, so a refusal has to leave by an exception. It must come before the
    // first change to the session.
    if (writes()) refuseUnfitTable(shared.table, layout, file_, shared.force);

    // Then INDEX against the file's records.
    if (byKey) {
      // Gathers every holder and does not stop at the first, as keys can repeat. With keys 5, 9,
      // 5, --key 5 finds records 0 and 2; the command then changes nothing and names both, so the
      // user can choose by INDEX.
      std::vector<std::size_t> holding;
      for (std::size_t i = 0; i < session.list().size(); ++i) {
        if (session.list().key(i) == key) holding.push_back(i);
      }
      if (holding.size() != 1) {
        err << "tblcli: key " << key << ' '
            << (holding.empty() ? "is no record's in " + file_
                                : "is held by " + counted(holding.size(), "record") + " of " +
                                      file_ + "; give INDEX (" + indexList(holding) + ")")
            << '\n';
        return kUsage;
      }
      index = holding.front();
    }
    if (needsIndex()) {
      // Uses count() and not list().size(), because with INDEX the session was opened with
      // Listing::CountOnly. Three records allow 0 to 2; an empty table refuses even 0.
      if (index >= session.count()) {
        err << "tblcli: INDEX " << index << " is not a record of " << file_ << " ("
            << counted(session.count(), "record") << ")\n";
        return kUsage;
      }
      // Makes the record current. showRecord, remove, texts and save below take no index, so they
      // depend on this call.
      if (!session.select(index)) {
        err << "tblcli: cannot read record " << index << " of " << file_ << '\n';
        return kFailed;
      }
    }

    // List, show and delete finish inside the switch; add and save leave it to share the code that
    // builds the texts.
    switch (action_) {
      case Action::List:
        return listRecords(session, out);
      case Action::Show:
        return showRecord(layout, session, out);
      case Action::Delete:
        return report(session.remove(), messages::kDeleteDone, messages::kDeleteFailed, out, err);
      case Action::Add:
      case Action::Save:
        break;
    }
    // add starts from empty boxes, save from the record as shown.
    std::vector<std::string> texts = action_ == Action::Add
                                         ? std::vector<std::string>(layout.editedRows().size())
                                         : session.texts();
    // Boxes the user named replace the starting text, even with an empty one. Those not named stay
    // empty for add and unchanged for save.
    for (const auto& [i, text] : assigned) texts[i] = text;
    const int code =
        action_ == Action::Add
            ? report(session.add(texts), messages::kAddDone, messages::kAddFailed, out, err)
            : report(session.save(texts), messages::kSaveDone, messages::kSaveFailed, out, err);
    // The warnings come after a successful write and do not alter the exit code; a failed write
    // gives just its reason.
    if (code == kOk) warnIntegers(layout, assigned, err);
    return code;
  }

 private:
  // Add is left out because it appends, and list because it covers the whole table. For both, run
  // skips the range check and the select.
  bool needsIndex() const {
    return action_ == Action::Show || action_ == Action::Save || action_ == Action::Delete;
  }
  // Governs three things that must agree: the force option, OpenMode::ReadWrite and the
  // refuseUnfitTable check. An action that changes the file has to be listed here.
  bool writes() const {
    return action_ == Action::Add || action_ == Action::Save || action_ == Action::Delete;
  }

  Action action_;
  std::string file_;
  // May hold a BOX=TEXT word instead of a number when --key is given; run tells them apart by the
  // '='.
  std::string index_;
  std::string key_;
  std::vector<std::string> assignments_;
};

}  // namespace

// In this and the factories below, the Action alone decides what run does, while the name in About
// serves the user. The two have to be kept matching by hand.
std::unique_ptr<Command> makeListCommand() {
  return std::make_unique<RecordCommand>(
      Action::List,
      Command::About{"list", kRecords, "One line per record: KEY<TAB>LISTTEXT (read-only)",
                     kReadStatus});
}

std::unique_ptr<Command> makeShowCommand() {
  return std::make_unique<RecordCommand>(
      Action::Show,
      Command::About{"show", kRecords,
                     "The boxes of record INDEX: BOX<TAB>CAPTION<TAB>TEXT (read-only)",
                     kReadStatus});
}

std::unique_ptr<Command> makeAddCommand() {
  return std::make_unique<RecordCommand>(
      Action::Add,
      Command::About{"add", kRecords,
                     "Append a record built from the named boxes; other boxes empty. The file "
                     "must exist (': > FILE' starts an empty table)",
                     kWriteStatus, true});
}

std::unique_ptr<Command> makeSaveCommand() {
  return std::make_unique<RecordCommand>(
      Action::Save,
      Command::About{"save", kRecords, "Save record INDEX as shown, with the named boxes replaced",
                     kWriteStatus, true});
}

std::unique_ptr<Command> makeDeleteCommand() {
  return std::make_unique<RecordCommand>(
      Action::Delete, Command::About{"delete", kRecords, "Delete record INDEX", kWriteStatus});
}

}  // namespace tbl::cli
