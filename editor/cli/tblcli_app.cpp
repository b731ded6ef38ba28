#include "tblcli_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>

#include "command.h"
#include "help_format.h"
#include "table_choice.h"
#include "table_file.h"
#include "tbl_version.h"

namespace tbl::cli {
namespace {

// Shown in the top-level help and in that of add and save, the commands that take BOX=TEXT.
constexpr const char* kEscapes =
    "Texts are UTF-8; \\\\, \\t, \\r, \\n and \\xHH are escapes, in what tblcli prints and "
    "in BOX=TEXT alike. \\xHH is printed for a raw byte that is not code page 936, and is "
    "always the byte HH in what tblcli takes.";

// The exit statuses every command shares, after its own 0 and 1.
constexpr const char* kUsageStatus =
    "2 usage error (unknown command, table or box, bad INDEX), no file touched";
// A fragment without a full stop: the footers join it to other statuses and add the punctuation.
constexpr const char* kOpenStatus =
    "3 a file cannot be opened (missing, not permitted, a folder, held by another writer)";
constexpr const char* kOutputStatus =
    "Output that cannot be written completely (a full disk) makes the command exit 1 with the "
    "reason; a reader that has gone (a closed pipe, as in '| head') ends it quietly by SIGPIPE, as "
    "other Unix tools end.";

// The word standing where a command should: the first argument that is
// neither an option nor --table's value.
std::optional<std::string> commandWord(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--table" || args[i] == "--layout") {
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
  // The empty filter asks CLI11 for every registered command; without an argument, get_subcommands
  // gives only those found on the command line.
  for (const CLI::App* c : app.get_subcommands({})) {
    // A heading starts whenever the group changes, so run must add the commands of one group one
    // after another, or its heading would be printed twice.
    if (c->get_group() != group) {
      group = c->get_group();
      list += list.empty() ? "" : "\n";
      list += "  " + group + ":";
    }
    list += " " + c->get_name();
  }
  return list;
}

// Whether CLI11 knows word as an option of app or of a command: "--table",
// "-o", or the start of "--table=X" or "-oOUT".
bool isKnownOption(const CLI::App& app, const std::string& word) {
  std::vector<const CLI::App*> apps{&app};
  for (const CLI::App* c : app.get_subcommands({})) apps.push_back(c);
  for (const CLI::App* a : apps) {
    for (const CLI::Option* o : a->get_options()) {
      for (const std::string& name : o->get_lnames()) {
        const std::string dashed = "--" + name;
        if (word == dashed || word.starts_with(dashed + "=")) return true;
      }
      for (const std::string& name : o->get_snames()) {
        if (word.size() >= 2 && word.compare(1, name.size(), name) == 0) return true;
      }
    }
  }
  return false;
}

// A file named with a leading '-' (as in -dash/HonorBase.tbl) is taken for an
// option: the way to name it, said after CLI11's words.
std::string dashFileHint(const CLI::App& app, const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;  // past it, every word is an argument
    if (a.size() < 2 || a[0] != '-' || isKnownOption(app, a)) continue;
    if (a[1] >= '0' && a[1] <= '9') continue;  // a negative number
    // A mistyped option (--bogus) gets CLI11's words alone; a word that
    // looks like a path or names a file gets the way to name it too.
    std::error_code ec;
    if (a.find_first_of("/\\.") == std::string::npos &&
        !std::filesystem::exists(nativePath(a), ec)) {
      continue;
    }
    std::string hint = "tblcli: '";
    hint.append(a).append("' begins with '-' and was taken for an option; to name a file so, ");
    hint.append("write ./").append(a).append(" or put -- before it\n");
    return hint;
  }
  return {};
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  SharedOptions shared;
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
  app.add_option("--table", shared.table)->group("");
  app.add_option("--layout", shared.table)->group("");
  app.add_flag("--force", shared.force)->group("");

  const std::vector<std::unique_ptr<Command>> commands = makeCommands();
  Command* chosen = nullptr;
  for (const auto& command : commands) {
    const Command::About& about = command->about();
    CLI::App* c = app.add_subcommand(about.name, about.help);
    c->group(about.group);
    c->fallthrough();
    c->footer(std::string(about.takesTexts ? kEscapes + std::string("\n") : "") + "Exit status: " +
              about.status + "; " + kUsageStatus + "; " + kOpenStatus + ".\n" + kOutputStatus);
    c->callback([&chosen, &command] { chosen = command.get(); });
    command->addOptions(*c, shared);
  }

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (app.get_subcommands().empty() && e.get_exit_code() != 0) {
      const auto word = commandWord(args);
      if (!word || std::none_of(commands.begin(), commands.end(),
                                [&](const auto& c) { return c->about().name == *word; })) {
        err << "tblcli: " << (word ? "unknown command '" + *word + "'" : "no command given")
            << "; the commands:\n"
            << commandList(app) << "\n'tblcli --help' says what each does.\n";
        return kUsage;
      }
    }
    const int code = app.exit(e, out, err);
    if (code != 0) err << dashFileHint(app, args);
    return code == 0 ? kOk : kUsage;
  }
  try {
    return chosen->run(shared, out, err);
  } catch (const UsageError& e) {
    err << "tblcli: " << e.message << '\n';
    return kUsage;
  } catch (const CannotOpenError& e) {
    err << "tblcli: cannot open " << e.message << '\n';
    return kCannotOpen;
  }
}

}  // namespace tbl::cli
