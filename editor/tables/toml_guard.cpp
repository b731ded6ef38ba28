#include "toml_guard.h"

#include <cstdio>

#include "utf8.h"

namespace tbl {
namespace {

enum class Where { Bare, Comment, Basic, Literal, MultiBasic, MultiLiteral };

std::string named(char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp < 0xA0) return code;
  std::string text = "\"";
  utf8::append(text, cp);
  return text + "\" (" + code + ")";
}

bool isSpace(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == '\r' || cp == '\n';
}

// Walks the text as the TOML lexer does, as far as telling quoted texts
// and comments from the rest.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::optional<TomlHazard> run() {
    // The parser skips a byte order mark.
    if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    while (at_ < text_.size()) {
      char32_t cp = 0;
      std::size_t length = 1;
      if (static_cast<unsigned char>(text_[at_]) >= 0x80) {
        length = utf8::read(text_, at_, cp);
        if (length == 0) return std::nullopt;
      } else {
        cp = static_cast<unsigned char>(text_[at_]);
      }
      if (std::optional<TomlHazard> hazard = step(cp)) return hazard;
      at_ += length;
      if (cp == '\n') {
        ++line_;
        column_ = 1;
      } else {
        ++column_;
      }
    }
    return std::nullopt;
  }

 private:
  std::optional<TomlHazard> step(char32_t cp) {
    switch (where_) {
      case Where::Bare:
        if (cp >= 0x80) return hazard(cp, " outside a quoted text or a comment");
        if (cp == '#') where_ = Where::Comment;
        if (cp == '"') openQuote('"', Where::Basic, Where::MultiBasic);
        if (cp == '\'') openQuote('\'', Where::Literal, Where::MultiLiteral);
        break;
      case Where::Comment:
        if (cp == '\n') where_ = Where::Bare;
        break;
      case Where::Basic:
        // A line break ends the text even after a backslash: the parser
        // stops there, and what follows is taken as bare at the least.
        if (cp == '\n' || (cp == '"' && !escaped_))
          where_ = Where::Bare;
        else
          escaped_ = !escaped_ && cp == '\\';
        break;
      case Where::Literal:
        if (cp == '\'' || cp == '\n') where_ = Where::Bare;
        break;
      case Where::MultiBasic:
        return multiBasic(cp);
      case Where::MultiLiteral:
        if (cp == '\'') closeQuote('\'');
        break;
    }
    return std::nullopt;
  }

  // After a backslash, and after a backslash that ends a line until the
  // text goes on, the parser asks whether each character is a space.
  std::optional<TomlHazard> multiBasic(char32_t cp) {
    if (escaped_) {
      escaped_ = false;
      if (cp >= 0x80) return hazard(cp, " after a backslash");
      skipping_ = isSpace(cp);
      return std::nullopt;
    }
    if (skipping_) {
      if (isSpace(cp)) return std::nullopt;
      if (cp >= 0x80)
        return hazard(cp, " after a backslash that ends a line, before the text goes on");
      skipping_ = false;
    }
    if (cp == '\\') escaped_ = true;
    if (cp == '"') closeQuote('"');
    return std::nullopt;
  }

  // A quote opens a text; three open a multi-line one.
  void openQuote(char quote, Where single, Where multi) {
    escaped_ = skipping_ = false;
    if (text_.substr(at_, 3) == std::string(3, quote)) {
      where_ = multi;
      at_ += 2;
      column_ += 2;
    } else {
      where_ = single;
    }
  }

  // Three quotes close a multi-line text, and the parser takes up to two
  // more as its last characters.
  void closeQuote(char quote) {
    std::size_t run = 0;
    while (run < 5 && at_ + run < text_.size() && text_[at_ + run] == quote) ++run;
    if (run >= 3) where_ = Where::Bare;
    at_ += run - 1;
    column_ += static_cast<int>(run) - 1;
  }

  TomlHazard hazard(char32_t cp, const char* place) const {
    return {line_, column_, "character " + named(cp) + place};
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  int column_ = 1;
  Where where_ = Where::Bare;
  bool escaped_ = false;
  bool skipping_ = false;
};

}  // namespace

std::optional<TomlHazard> tomlHazard(std::string_view text) {
  return Scanner(text).run();
}

}  // namespace tbl
