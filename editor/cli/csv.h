// Comma-separated values as RFC 4180 writes them: fields separated by
// commas, records ended by CRLF, a field quoted when it holds a comma, a
// quote or a line break, a quote inside a quoted field doubled. The reader
// also takes LF or a lone CR as a line end, as spreadsheets write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tbl::cli::csv {

// Appends one field to a record being written.
void appendField(std::string& out, std::string_view field);

struct Row {
  std::vector<std::string> fields;
  std::size_t line = 0;  // the line the row starts on, from 1
};

struct SyntaxError {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // the field, from 1
  std::string reason;
};

class Reader {
 public:
  // A field longer than maxField bytes is an error: it would only be
  // refused later, after copies of it had taken the memory.
  explicit Reader(std::string_view text, std::size_t maxField = SIZE_MAX)
      : text_(text), maxField_(maxField) {}

  // Reads the next row into row (its fields reused); false at the end of
  // the text or on a syntax error, which error() then holds.
  bool next(Row& row);
  bool failed() const { return failed_; }
  const SyntaxError& error() const { return error_; }

 private:
  bool fail(std::size_t column, std::string reason);
  bool tooLong(std::size_t column);
  void lineEnd();

  std::string_view text_;
  std::size_t maxField_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  bool failed_ = false;
  SyntaxError error_;
};

}  // namespace tbl::cli::csv
