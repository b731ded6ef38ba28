/*
 * Lays out command-line help on top of CLI11's formatter, which still assembles the page while the
 * overrides here wrap its texts and rename placeholders. Descriptions and footers use the full
 * width; texts beside the name column use what that column leaves. helpWidth works out a width
 * that is wide enough for this split.
 */
#include "help_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tbl::cli {
namespace {

constexpr std::size_t kNameColumn = 24;
// Leaves at least 44 - 24 = 20 columns for the texts beside the names.
constexpr std::size_t kNarrowest = kNameColumn + 20;

std::size_t terminalWidth() {
#ifdef _WIN32
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    // srWindow is the visible part, not the scroll buffer, and its edges are inclusive: 0 to 79 is
    // 80 columns.
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  }
#else
  winsize size{};
  // Output sent to a file or pipe has no width, so it falls through to 0, which means unknown.
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
#endif
  return 0;
}

// Characters, not bytes: UTF-8 continuation bytes take no column.
std::size_t columns(std::string_view text) {
  // A continuation byte has 10 as its top two bits, which the mask turns into 0x80. "名称" is six
  // bytes and counts as 2.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

std::size_t helpWidth() {
  std::size_t width = 0;
  if (const char* env = std::getenv("COLUMNS")) {
    const std::string_view text(env);
    // width stays 0 if COLUMNS doesn't start with a number or is too large, and the terminal is
    // asked next.
    std::from_chars(text.data(), text.data() + text.size(), width);
  }
  if (width == 0) width = terminalWidth();
  if (width == 0) width = 80;
  return std::max(width, kNarrowest);
}

std::string wrapText(std::string_view text, std::size_t width) {
  std::string result;
  while (true) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    std::size_t used = 0;
    while (!line.empty()) {
      const std::size_t wordEnd = std::min(line.find(' '), line.size());
      const std::string_view word = line.substr(0, wordEnd);
      // The 1 is the space before the word: at width 10, "hello world" needs 5 + 1 + 5 = 11 and
      // breaks. Testing used first lets an overlong word start a line without an empty one above
      // it.
      if (used > 0 && used + 1 + columns(word) > width) {
        result += '\n';
        used = 0;
      } else if (used > 0) {
        result += ' ';
        ++used;
      }
      result += word;
      used += columns(word);
      // Skips the word and its space; min covers the last word, which has none. Spaces at the
      // start of a line vanish, since an empty word adds nothing while used is 0.
      line.remove_prefix(std::min(wordEnd + 1, line.size()));
    }
    if (end == text.size()) return result;
    result += '\n';
    text.remove_prefix(end + 1);
  }
}

// width must be above kNameColumn: the subtraction is unsigned and would wrap round to a huge
// number. The floor in helpWidth keeps to this.
HelpFormatter::HelpFormatter(std::size_t width) : width_(width) {
  column_width(kNameColumn);
  label("SUBCOMMAND", "COMMAND");
  label("Positionals", "Arguments");
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string& about = app->get_description();
  return about.empty() ? std::string() : wrapText(about, width_) + "\n";
}

// The hidden options (--table before the command) leave an empty group
// behind, whose blank line is dropped.
std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode mode) const {
  std::string help = CLI::Formatter::make_help(app, std::move(name), mode);
  // Each pass takes out one newline and searches again, so longer runs also shrink to a single
  // blank line.
  for (std::size_t at; (at = help.find("\n\n\n")) != std::string::npos;) help.erase(at, 1);
  return help;
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string& footer = app->get_footer();
  return footer.empty() ? std::string() : wrapText(footer, width_) + "\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
  std::ostringstream out;
  CLI::detail::format_help(out, sub->get_name(),
                           wrapText(sub->get_description(), width_ - kNameColumn), kNameColumn);
  return out.str();
}

// Arguments are named by their own name (FILE, INDEX); an option by what
// it takes (--table NAME): its type name when one was given, else its long
// name in capitals (--path PATH), never CLI11's TEXT.
std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
  // A type size of 0 is a flag, which takes no value, so there is nothing to name.
  if (opt->get_positional() || opt->get_type_size() == 0) return "";
  std::string name = opt->get_type_name();
  if (name == "TEXT" && !opt->get_lnames().empty()) {
    name = opt->get_lnames().front();
    // Taking unsigned char matters, as toupper is undefined for negative values. A long name such
    // as new-key becomes NEW_KEY.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
      return c == '-' ? '_' : static_cast<char>(std::toupper(c));
    });
  }
  return " " + name;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
  return wrapText(opt->get_description(), width_ - kNameColumn);
}

}  // namespace tbl::cli
