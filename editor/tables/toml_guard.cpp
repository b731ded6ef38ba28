#include "toml_guard.h"

#include <cstdio>
#include <string>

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

// The characters toml++ 3.3's is_non_ascii_horizontal_whitespace cannot
// answer for: its table leaves three blocks of 1018 to a switch that knows
// only a few of their characters.
bool unanswered(char32_t cp) {
  const bool inBlock =
      (cp > 0xA0 && cp < 0x49A) || (cp >= 0x2C5E && cp < 0x3058) || (cp >= 0xFC26 && cp < 0xFEFF);
  return inBlock && cp != 0x3000;
}

bool isKeyCharacter(char32_t cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') ||
         cp == '_' || cp == '-';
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
        return bare(cp);
      case Where::Comment:
        if (cp == '\n') leave(cp);
        break;
      case Where::Basic:
        // A line break ends the text even after a backslash: the parser
        // stops there, and what follows is taken as bare at the least.
        if (cp == '\n' || (cp == '"' && !escaped_))
          leave(cp);
        else
          escaped_ = !escaped_ && cp == '\\';
        break;
      case Where::Literal:
        if (cp == '\'' || cp == '\n') leave(cp);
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

  // Back outside, after the character that ended the text or comment.
  void leave(char32_t cp) {
    where_ = Where::Bare;
    if (cp == '\n') bare(cp);  // a line break says nothing of a date
  }

  // Outside texts and comments. A value that is not a text, an array or an
  // inline table is a word the parser reads up to a space, a comma, a
  // closing bracket or a comment, quotes and all.
  std::optional<TomlHazard> bare(char32_t cp) {
    if (word_) {
      if (!isSpace(cp) && cp != ',' && cp != ']' && cp != '}' && cp != '#') {
        if (cp != '_') word_->push_back(static_cast<char>(cp));
        return std::nullopt;
      }
      const bool date = looksLikeDate(*word_);
      word_.reset();
      if (date && cp == ' ' && loneDigitNext()) {
        return TomlHazard{line_, column_ + 1,
                          "a date and a space must be followed by a whole time, as "
                          "1979-05-27 07:32:00"};
      }
    }
    // The parser asserts that a table header's name, and a value in an
    // array, begin where it looks for them, without looking first.
    if (header_) {
      if (cp == ' ' || cp == '\t') {
        headerSpaced_ = true;
        return std::nullopt;
      }
      header_ = false;
      if (cp == '[' && !headerSpaced_ && !headerDouble_) {
        header_ = headerDouble_ = true;
        return std::nullopt;
      }
      if (!isKeyCharacter(cp) && cp != '"' && cp != '\'' && cp != ']')
        return hazard(cp, " where the table's name belongs, after \"[\"");
    }
    if (arrayValue_ && !isSpace(cp) && cp != '#') {
      arrayValue_ = false;
      if (cp == '}') return hazard(cp, " where the array's next value or its \"]\" belongs");
    }
    switch (cp) {
      case '\n':
        if (nesting_.empty()) value_ = false;
        break;
      case '#':
        where_ = Where::Comment;
        break;
      case '=':
        value_ = true;
        break;
      case '[':
        if (value_) {
          nesting_.push_back('[');
          arrayValue_ = true;
        } else if (nesting_.empty()) {
          header_ = true;
          headerSpaced_ = headerDouble_ = false;
        }
        break;
      case '{':
        if (value_) nesting_.push_back('{');
        value_ = false;
        break;
      case ',':
        value_ = nesting_.empty() || nesting_.back() == '[';
        arrayValue_ = !nesting_.empty() && nesting_.back() == '[';
        break;
      case ']':
      case '}':
        if (!nesting_.empty()) nesting_.pop_back();
        break;
      case '"':
        openQuote('"', Where::Basic, Where::MultiBasic);
        break;
      case '\'':
        openQuote('\'', Where::Literal, Where::MultiLiteral);
        break;
      default:
        if (value_ && !isSpace(cp)) word_ = std::string(1, static_cast<char>(cp));
        break;
    }
    return std::nullopt;
  }

  // The parser takes ten characters of a value with '-' at the fifth and
  // the eighth (underscores left out) as a date that a time may follow
  // after a space, and reads one digit after the space as the time's start:
  // what it reads next must not end the value (an assertion in the parser,
  // undefined behaviour where assertions are off). A time has two digits,
  // so a lone one is never valid.
  static bool looksLikeDate(const std::string& word) {
    return word.size() == 10 && word[0] >= '0' && word[0] <= '9' && word[4] == '-' &&
           word[7] == '-';
  }

  bool loneDigitNext() const {
    const auto digit = [this](std::size_t i) {
      return i < text_.size() && text_[i] >= '0' && text_[i] <= '9';
    };
    return digit(at_ + 1) && at_ + 2 < text_.size() && !digit(at_ + 2);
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
    if (run >= 3) leave(static_cast<unsigned char>(quote));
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
  bool value_ = false;               // a value is expected or being read, not a key
  std::optional<std::string> word_;  // a value that is a bare word, as far as read
  std::string nesting_;              // the arrays and inline tables open, innermost last
  bool arrayValue_ = false;          // an array's value is next, after spaces and comments
  bool header_ = false;              // a table header's name is next
  bool headerSpaced_ = false, headerDouble_ = false;  // after its "[": a space, a second "["
  bool escaped_ = false;
  bool skipping_ = false;
};

}  // namespace

std::optional<TomlHazard> tomlHazard(std::string_view text) {
  return Scanner(text).run();
}

std::string tomlSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length =
        static_cast<unsigned char>(text[i]) < 0x80 ? 0 : utf8::read(text, i, cp);
    if (length != 0 && unanswered(cp)) {
      utf8::append(safe, 0xFFFD);
      i += length;
    } else {
      safe += text[i++];
    }
  }
  return safe;
}

}  // namespace tbl
