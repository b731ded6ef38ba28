// tblcli's help: every command listed in its group, each command's own help
// with the options it takes and its own exit statuses, wrapped to the width.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "help_format.h"

namespace tbl::cli {
namespace {

using test::lines;
using test::Result;
using test::tblcli;

// Whether piece is in text, wherever the wrapping broke its lines.
bool has(std::string text, const std::string& piece) {
  // The text is a by-value copy, so the caller's output keeps its line breaks for failure
  // messages. Each newline becomes one space, so "1 the operation" and "failed" on two lines still
  // match "1 the operation failed".
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text.find(piece) != std::string::npos;
}

TEST(Help, TheTopListsEveryCommandInItsGroup) {
  const Result r = tblcli({"--help"});
  ASSERT_EQ(r.code, kOk);
  const struct {
    const char* group;
    std::vector<const char*> commands;
  } groups[] = {
      {"Records:", {"list", "show", "add", "save", "delete"}},
      {"Tables in and out:", {"tables", "export", "import"}},
      {"Checks:", {"check", "diff", "refs"}},
      {"Team:", {"merge", "git-setup", "rekey"}},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.group);
    // The newlines on both sides make the heading stand alone on its line, so the same words
    // inside a sentence do not count.
    const std::size_t at = r.out.find(std::string("\n") + g.group + "\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // A section ends at the next blank line. If none follows, find gives npos, and substr cuts the
    // huge length down to the rest of the text.
    const std::string section = r.out.substr(at, r.out.find("\n\n", at + 1) - at);
    for (const char* c : g.commands) {
      // The two-space indent and the space after the name match a whole entry, so a mention within
      // another command's description does not pass for it.
      EXPECT_NE(section.find(std::string("\n  ") + c + " "), std::string::npos)
          << c << " missing in\n"
          << section;
    }
  }
}

// Each command's help: the options it takes, and the statuses 0 and 1 as
// that command means them; none claims another command's meaning of 1.
TEST(Help, EachCommandShowsItsOptionsAndItsOwnExitStatus) {
  const struct {
    const char* command;
    std::vector<const char*> shows;
    // Text that must be absent from this command's help; empty when there is nothing to rule out.
    const char* notShown;
  } cases[] = {
      {"list", {"FILE", "--table NAME", "0 done;"}, "--force"},
      {"show", {"FILE", "INDEX ", "--table NAME"}, "INDEX TEXT"},
      {"add", {"BOX=TEXT", "--table NAME", "--force", "1 the operation failed", "': > FILE'"}, ""},
      {"save", {"INDEX", "--force", "1 the operation failed", "\\xHH"}, "REQUIRED"},
      {"delete", {"INDEX", "--force", "1 the operation failed"}, ""},
      {"check", {"--table NAME", "--format text|json", "1 findings"}, "1 the operation failed"},
      {"diff", {"A ", "B ", "--table NAME", "1 different"}, "1 the operation failed"},
      {"export", {"-o,--output OUT", "--format csv|json|lines", "SIGPIPE"}, "TEXT"},
      {"import", {"SOURCE", "--append", "--force", "1 a row was refused"}, "REQUIRED"},
      {"merge", {"BASE", "-o,--output OUT", "--path PATH", "1 merged with conflicts"}, "TEXT"},
      {"tables", {"0 done"}, "--table"},
      {"refs", {"FOLDER", "TABLE", "KEY", "--rules", "1 none"}, "1 the operation failed"},
      {"rekey", {"OLD", "NEW", "--allow-duplicate", "--rules", "1 refused"}, "--table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Result r = tblcli({c.command, "--help"});
    ASSERT_EQ(r.code, kOk);
    for (const char* piece : c.shows) EXPECT_TRUE(has(r.out, piece)) << piece << " in\n" << r.out;
    // The empty string is found in every text, so checking it would always fail.
    if (*c.notShown) {
      EXPECT_FALSE(has(r.out, c.notShown)) << r.out;
    }
    EXPECT_TRUE(has(r.out, "2 usage error")) << r.out;
    EXPECT_TRUE(has(r.out, "3 a file cannot be opened")) << r.out;
  }
}

TEST(Help, LinesFitTheWidth) {
  for (const char* command : {"--help", "check", "import", "add"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args{command};
    // "--help" alone asks for the top help; a command name needs it added, or the command itself
    // would run.
    if (args[0] != "--help") args.emplace_back("--help");
    for (const std::string& line : lines(tblcli(args).out)) {
      EXPECT_LE(line.size(), helpWidth()) << line;  // the help's texts are ASCII
    }
  }
  // "aa bb" is exactly 5 wide and stays on one line. "cc dd" would fit as well, but the newline
  // already in the text is kept.
  EXPECT_EQ(wrapText("aa bb cc\ndd", 5), "aa bb\ncc\ndd");
  // A word longer than the width is not split: its 11 letters overrun the 4, and the next word
  // starts a new line.
  EXPECT_EQ(wrapText("toolongword x", 4), "toolongword\nx");
}

}  // namespace
}  // namespace tbl::cli
