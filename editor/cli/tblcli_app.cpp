#include "tblcli_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <ostream>

#include "box_lookup.h"
#include "catalogue.h"
#include "cmd_check.h"
#include "cmd_diff.h"
#include "cmd_export.h"
#include "cmd_git_setup.h"
#include "cmd_import.h"
#include "cmd_merge.h"
#include "cmd_rekey.h"
#include "cmd_rules.h"
#include "cmd_rules_options.h"
#include "counted.h"
#include "failure_words.h"
#include "folder_tables.h"
#include "help_format.h"
#include "integer_warning.h"
#include "messages.h"
#include "table_choice.h"
#include "table_session.h"
#include "tbl_version.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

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
  std::map<std::size_t, std::string> texts;
  for (const std::string& a : assignments) {
    auto eq = a.find('=');
    if (eq == std::string::npos) throw UsageError{"expected BOX=TEXT, got '" + a + "'"};
    const std::string box = a.substr(0, eq);
    std::string unknown;
    const auto found = findBox(layout, box, unknown);
    if (!found) throw UsageError{unknown};
    const std::size_t index = *found;
    if (texts.count(index)) throw UsageError{"box '" + box + "' is named twice"};
    std::string error;
    auto text = unescapeText(a.substr(eq + 1), error);
    if (!text) throw UsageError{std::string(box).append(": ").append(error)};
    texts[index] = std::move(*text);
  }
  return texts;
}

struct Request {
  std::string command;
  std::string table;
  std::string file;
  std::string index;
  std::vector<std::string> assignments;
  bool force = false;
  std::string reportFormat = "text";  // check
  std::string other;                  // diff's B
  ExportOptions exportOptions;
  ImportOptions importOptions;
  MergeOptions mergeOptions;
  bool global = false;   // git-setup
  FolderRequest folder;  // check FOLDER, refs, rekey
};

int listTables(std::ostream& out) {
  for (const TableLayout* t : catalogue()) {
    out << t->fileName << '\t' << t->recordSize << '\t' << t->editBoxes << '\t' << t->windowClass
        << '\n';
  }
  return kOk;
}

// The names BOX=TEXT takes, without reading the file: the shell completion
// asks for them.
int listBoxes(const TableLayout& layout, std::ostream& out) {
  for (const FieldRow* row : layout.editedRows()) out << row->box << '\t' << row->caption << '\n';
  return kOk;
}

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
  const auto rows = layout.editedRows();
  for (const auto& [i, text] : assigned) {
    if (auto warning = integerWarning(*rows[i], text)) err << *warning << '\n';
  }
}

int execute(const Request& rq, std::ostream& out, std::ostream& err) {
  if (rq.command == "tables") return listTables(out);
  if (rq.command == "boxes") return listBoxes(resolveTable(rq.table, rq.file), out);
  if (rq.command == "check" && isFolder(rq.file)) {
    if (!rq.table.empty()) throw UsageError{"--table names one file's table, not a folder's"};
    return runCheckFolder(rq.file, rq.folder.rules, rq.reportFormat == "json", out, err);
  }
  if (rq.command == "rekey") return runRekey(rq.file, rq.folder, out, err);
  if (rq.command == "refs") {
    return runRefs(rq.file, rq.folder.rules, rq.folder.table, rq.folder.key, out, err);
  }
  if (rq.command == "check") {
    return runCheck(resolveTable(rq.table, rq.file), rq.file, rq.reportFormat == "json", out, err);
  }
  if (rq.command == "diff") return runDiff(rq.table, rq.file, rq.other, out, err);
  if (rq.command == "merge") return runMerge(rq.table, rq.mergeOptions, out, err);
  if (rq.command == "git-setup") return runGitSetup(rq.global, out, err);
  if (rq.command == "export") {
    return runExport(resolveTable(rq.table, rq.file), rq.file, rq.exportOptions, out, err);
  }
  if (rq.command == "import") {
    ImportOptions options = rq.importOptions;
    options.force = rq.force;
    return runImport(resolveTable(rq.table, rq.file), rq.table, rq.file, options, out, err);
  }

  // The command's words first: table, box names and escapes.
  const TableLayout& layout = resolveTable(rq.table, rq.file);
  const bool needsIndex = rq.command == "show" || rq.command == "save" || rq.command == "delete";
  const std::size_t index = needsIndex ? parseIndex(rq.index) : 0;
  const auto assigned = parseAssignments(layout, rq.assignments);

  // Then the file.
  const bool writes = rq.command == "add" || rq.command == "save" || rq.command == "delete";
  // Only list reads every record; the others touch one, or none.
  const Listing listing = rq.command == "list" ? Listing::Records : Listing::CountOnly;
  TableSession session(layout);
  if (!session.open(rq.file, writes ? OpenMode::ReadWrite : OpenMode::ReadOnly, listing)) {
    const OpenFailure& failure = session.openFailure();
    err << "tblcli: "
        << (failure.problem == OpenProblem::Unreadable ? "cannot read " : "cannot open ")
        << describe(failure) << '\n';
    // Add never creates a table file: say how one starts.
    if (rq.command == "add" && failure.problem == OpenProblem::Missing) {
      err << "tblcli: add appends to an existing table file; start an empty one with ': > "
          << rq.file << "', or build one from CSV or JSON with 'tblcli import " << rq.file
          << " SOURCE'\n";
    }
    return kCannotOpen;
  }
  if (writes) refuseUnfitTable(rq.table, layout, rq.file, rq.force);

  // Then INDEX against the file's records.
  if (needsIndex) {
    if (index >= session.count()) {
      err << "tblcli: INDEX " << index << " is not a record of " << rq.file << " ("
          << counted(session.count(), "record") << ")\n";
      return kUsage;
    }
    if (!session.select(index)) {
      err << "tblcli: cannot read record " << index << " of " << rq.file << '\n';
      return kFailed;
    }
  }

  if (rq.command == "list") {
    std::string buffer;
    const RecordList& list = session.list();
    for (std::size_t i = 0; i < list.size(); ++i) {
      buffer += std::to_string(list.key(i));
      buffer += '\t';
      buffer += escapeText(list.text(i));
      buffer += '\n';
      if (buffer.size() > (1 << 16)) {
        out << buffer;
        buffer.clear();
      }
    }
    out << buffer;
    return kOk;
  }
  if (rq.command == "show") {
    const auto rows = layout.editedRows();
    const auto texts = session.texts();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      out << rows[i]->box << '\t' << rows[i]->caption << '\t' << escapeText(texts[i]) << '\n';
    }
    return kOk;
  }
  if (rq.command == "delete") {
    return report(session.remove(), messages::kDeleteDone, messages::kDeleteFailed, out, err);
  }

  // add starts from empty boxes, save from the record as shown.
  std::vector<std::string> texts =
      rq.command == "add" ? std::vector<std::string>(layout.editedRows().size()) : session.texts();
  for (const auto& [i, text] : assigned) texts[i] = text;
  const int code =
      rq.command == "add"
          ? report(session.add(texts), messages::kAddDone, messages::kAddFailed, out, err)
          : report(session.save(texts), messages::kSaveDone, messages::kSaveFailed, out, err);
  if (code == kOk) warnIntegers(layout, assigned, err);
  return code;
}

constexpr const char* kEscapes =
    "Texts are UTF-8; \\\\, \\t, \\r, \\n and \\xHH are escapes, in what tblcli prints and "
    "in BOX=TEXT alike. \\xHH is printed for a raw byte that is not code page 936, and is "
    "always the byte HH in what tblcli takes.";

// The exit statuses every command shares, after its own 0 and 1.
constexpr const char* kUsageStatus =
    "2 usage error (unknown command, table or box, bad INDEX), no file touched";
constexpr const char* kOpenStatus =
    "3 a file cannot be opened (missing, not permitted, a folder, held by another writer)";
constexpr const char* kOutputStatus =
    "Output that cannot be written completely (a full disk) makes the command exit 1 with the "
    "reason; a reader that has gone (a closed pipe, as in '| head') ends it quietly by SIGPIPE, as "
    "other Unix tools end.";

// The groups of the top-level command list, in the order they are shown.
constexpr const char* kRecords = "Records";
constexpr const char* kTablesInOut = "Tables in and out";
constexpr const char* kChecks = "Checks";
constexpr const char* kTeam = "Team";

// The word standing where a command should: the first argument that is
// neither an option nor --table's value.
std::optional<std::string> commandWord(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--table") {
      ++i;
    } else if (!args[i].starts_with('-')) {
      return args[i];
    }
  }
  return std::nullopt;
}

// Every command's name, a line per group.
std::string commandList(const CLI::App& app) {
  std::string list;
  std::string group;
  for (const CLI::App* c : app.get_subcommands({})) {
    if (c->get_group() != group) {
      group = c->get_group();
      list += list.empty() ? "" : "\n";
      list += "  " + group + ":";
    }
    list += " " + c->get_name();
  }
  return list;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request rq;
  CLI::App app{
      "tblcli: the records of the game server's .tbl table files, from the command line: list, "
      "show and edit them, export and import them as CSV or JSON, check and compare them.",
      "tblcli"};
  app.formatter(std::make_shared<HelpFormatter>(helpWidth()));
  app.require_subcommand(1);
  // A path such as /tmp/x.tbl is a path on every platform, never a
  // Windows-style /option; subcommands take this from the app.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", "tblcli " TBL_VERSION, "Print the version and exit");
  // A word CLI11 refuses: its reason, and where the command's help is.
  app.failure_message([](const CLI::App* top, const CLI::Error& e) {
    const auto chosen = top->get_subcommands();
    if (chosen.empty()) {
      return "tblcli: " + std::string(e.what()) + "\n'tblcli --help' lists the commands.\n";
    }
    const std::string& name = chosen.front()->get_name();
    return "tblcli: " + name + ": " + e.what() + "\n'tblcli " + name +
           " --help' lists its arguments and options.\n";
  });
  app.footer(std::string(kEscapes) +
             "\nEach command's exit status is in 'tblcli COMMAND --help'; for every one, " +
             kUsageStatus + "; " + kOpenStatus + ".");
  // Taken before the command too; each file command lists them in its help.
  app.add_option("--table", rq.table)->group("");
  app.add_flag("--force", rq.force)->group("");

  auto tableOption = [&](CLI::App* c) {
    c->add_option("--table", rq.table,
                  "The table of the file, as 'tblcli tables' lists it (ObjectBase.tbl or "
                  "ObjectBase; default: the file's own name)")
        ->type_name("NAME");
  };
  auto fileOption = [&](CLI::App* c) {
    c->add_option("FILE", rq.file, "The table file (never created)")->required();
    tableOption(c);
  };
  auto forceOption = [&](CLI::App* c) {
    c->add_flag("--force", rq.force,
                "Write through --table even when that table's records do not fill the file");
  };
  auto indexOption = [&](CLI::App* c) {
    c->add_option("INDEX", rq.index, "Record number, from 0")->required();
  };
  auto assignOption = [&](CLI::App* c) {
    c->add_option("BOX=TEXT", rq.assignments, "A box's name (Edit1, Memo1, ...) and its text");
  };
  // A command: its group in the top-level list, what it does, and what its
  // exit statuses 0 and 1 mean ("" when it has no 1 of its own).
  auto command = [&](const char* name, const char* group, const char* about,
                     const std::string& zeroAndOne) {
    CLI::App* c = app.add_subcommand(name, about);
    c->group(group);
    c->fallthrough();
    c->footer("Exit status: " + zeroAndOne + "; " + kUsageStatus + "; " + kOpenStatus + ".\n" +
              kOutputStatus);
    c->callback([&rq, name] { rq.command = name; });
    return c;
  };
  const std::string writeStatus = "0 done; 1 the operation failed (the reason on stderr)";
  const std::string readStatus = "0 done";

  CLI::App* list =
      command("list", kRecords, "One line per record: KEY<TAB>LISTTEXT (read-only)", readStatus);
  fileOption(list);
  CLI::App* show =
      command("show", kRecords, "The boxes of record INDEX: BOX<TAB>CAPTION<TAB>TEXT (read-only)",
              readStatus);
  fileOption(show);
  indexOption(show);
  CLI::App* add =
      command("add", kRecords,
              "Append a record built from the named boxes; other boxes empty. The file must exist "
              "(': > FILE' starts an empty table)",
              writeStatus);
  fileOption(add);
  assignOption(add);
  forceOption(add);
  add->footer(std::string(kEscapes) + "\n" + add->get_footer());
  CLI::App* save = command(
      "save", kRecords, "Save record INDEX as shown, with the named boxes replaced", writeStatus);
  fileOption(save);
  indexOption(save);
  assignOption(save);
  forceOption(save);
  save->footer(std::string(kEscapes) + "\n" + save->get_footer());
  CLI::App* del = command("delete", kRecords, "Delete record INDEX", writeStatus);
  fileOption(del);
  indexOption(del);
  forceOption(del);
  command("tables", kTablesInOut, "List the 26 tables: FILE, RECORD_SIZE, EDIT_BOXES, WINDOW_CLASS",
          readStatus);
  CLI::App* boxes = command("boxes", kTablesInOut,
                            "The boxes of FILE's table, the names BOX=TEXT takes: BOX<TAB>CAPTION "
                            "(FILE is not read and need not exist)",
                            readStatus);
  boxes->add_option("FILE", rq.file, "A file named as its table, or any name with --table")
      ->required();
  tableOption(boxes);
  CLI::App* exp = command(
      "export", kTablesInOut,
      "Every record as CSV (RFC 4180, headed 'BOX CAPTION') or JSON (an array of objects keyed "
      "by box), texts as show prints them (read-only)",
      readStatus);
  fileOption(exp);
  exp->add_option("--format", rq.exportOptions.format,
                  "csv or json (default: json when OUT ends in .json, else csv)")
      ->check(CLI::IsMember({"csv", "json"}).description(""))
      ->type_name("csv|json");
  exp->add_option("-o,--output", rq.exportOptions.output,
                  "Write to the file OUT instead of standard output")
      ->type_name("OUT");
  exp->add_flag("--bom", rq.exportOptions.bom,
                "Begin CSV with a UTF-8 byte-order mark, for spreadsheets that need one");
  CLI::App* imp = command(
      "import", kTablesInOut,
      "Build records from CSV or JSON rows as add builds one, all rows checked first, and write "
      "the whole file at once (created when missing)",
      "0 done; 1 a row was refused (each named on stderr, nothing written) or the write failed");
  imp->add_option("FILE", rq.file, "The table file (created when missing, unless --append)")
      ->required();
  imp->add_option("SOURCE", rq.importOptions.source, "CSV or JSON as export writes it, in UTF-8")
      ->required();
  tableOption(imp);
  imp->add_option("--format", rq.importOptions.format,
                  "csv or json (default: json when SOURCE ends in .json, else csv)")
      ->check(CLI::IsMember({"csv", "json"}).description(""))
      ->type_name("csv|json");
  imp->add_flag("--append", rq.importOptions.append,
                "Add the records to those already in FILE, which must exist");
  forceOption(imp);
  CLI::App* check = command(
      "check", kChecks,
      "Report what the editor would not keep, cannot show or does not expect, by record and box: "
      "a count header that disagrees with the length, stray bytes after the last record, "
      "repeated keys, texts with no zero byte, bytes that are not code page 936, bytes that Save "
      "would change although no box shows them. Given a FOLDER: every table file in it, and "
      "every rule of its tblrules.toml (references, ranges, sets, unique and required boxes)",
      "0 no findings ('no findings' printed), with a FOLDER no error (warnings are printed); "
      "1 findings; 2 also a rules file that cannot be used (FILE:LINE:COLUMN named)");
  check->add_option("FILE", rq.file, "The table file, or a folder of table files")->required();
  tableOption(check);
  check->add_option("--format", rq.reportFormat, "text (default) or json")
      ->check(CLI::IsMember({"text", "json"}).description(""))
      ->type_name("text|json");
  addRulesOption(check, rq.folder);
  addRefsCommand(command("refs", kChecks, kRefsAbout, kRefsStatus), rq.file, rq.folder);
  CLI::App* diff = command(
      "diff", kChecks,
      "Compare two files of one table, records matched by key: those only in A, only in B, and "
      "changed, box by box",
      "0 the same records in the same order; 1 different");
  diff->add_option("A", rq.file, "The old file")->required();
  diff->add_option("B", rq.other, "The new file")->required();
  tableOption(diff);
  CLI::App* merge = command("merge", kTeam, kMergeAbout,
                            "0 merged; 1 merged with conflicts (the file written, each conflict "
                            "named on stderr)");
  addMergeCommand(*merge, rq.mergeOptions);
  tableOption(merge);
  command("git-setup", kTeam, kGitSetupAbout,
          "0 done; 1 a step failed (git missing, the config or .gitattributes not written); 2 "
          "also when not in a git work tree")
      ->add_flag("--global", rq.global, "Set the drivers in the user's git config");
  addRekeyCommand(command("rekey", kTeam, kRekeyAbout, kRekeyStatus), rq.file, rq.folder);

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && e.get_exit_code() != 0) {
      const auto word = commandWord(args);
      const auto commands = app.get_subcommands({});
      if (!word || std::none_of(commands.begin(), commands.end(),
                                [&](const CLI::App* c) { return c->get_name() == *word; })) {
        err << "tblcli: " << (word ? "unknown command '" + *word + "'" : "no command given")
            << "; the commands:\n"
            << commandList(app) << "\n'tblcli --help' says what each does.\n";
        return kUsage;
      }
    }
    const int code = app.exit(e, out, err);
    return code == 0 ? kOk : kUsage;
  }
  try {
    return execute(rq, out, err);
  } catch (const UsageError& e) {
    err << "tblcli: " << e.message << '\n';
    return kUsage;
  } catch (const CannotOpenError& e) {
    err << "tblcli: cannot open " << e.message << '\n';
    return kCannotOpen;
  }
}

}  // namespace tbl::cli
