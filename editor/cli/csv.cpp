/*
 * Writes single CSV fields and reads rows back with a cursor over the whole text. Each call of
 * next takes one row, moving pos_ past it and line_ along with the line breaks, including those
 * inside quotes. An error is final: later calls return false as well, so after a false the caller
 * asks failed() whether the text ended or broke. The reader holds only a view, so the text must
 * outlive it.
 */
#include "csv.h"

#include <algorithm>
#include <array>

namespace tbl::cli::csv {
namespace {

// By byte: whether it ends an unquoted field or needs quoting. A table,
// since import reads every byte of the text through it.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> table{};
  for (const char c : {',', '"', '\r', '\n'}) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
bool isSpecial(char c) {
  return kSpecial[static_cast<unsigned char>(c)];
}

}  // namespace

// a"b is written as "a""b". Commas between fields and the line end are left to the caller.
void appendField(std::string& out, std::string_view field) {
  if (std::none_of(field.begin(), field.end(), isSpecial)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Returns false so that next can pass it straight on; the line reported is line_ as it stands.
bool Reader::fail(std::size_t column, std::string reason) {
  failed_ = true;
  error_ = {line_, column, std::move(reason)};
  return false;
}

bool Reader::tooLong(std::size_t column) {
  return fail(column, "a field of more than " + std::to_string(maxField_) +
                          " bytes, longer than any box's text can be");
}

// Steps over CRLF, LF or CR at pos_.
void Reader::lineEnd() {
  if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

bool Reader::next(Row& row) {
  // A line break at the very end starts no further row, but an empty line before it reads as a row
  // of one empty field.
  if (failed_ || pos_ >= text_.size()) return false;
  row.line = line_;
  std::size_t count = 0;
  for (;;) {
    if (row.fields.size() <= count) row.fields.emplace_back();
    std::string& field = row.fields[count++];
    field.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      // Quoted: anything up to a quote that is not doubled.
      const std::size_t startLine = line_;
      ++pos_;
      for (;;) {
        const std::size_t quote = text_.find('"', pos_);
        if (quote == std::string_view::npos) {
          // Line breaks already passed inside the field have moved line_ on; the error should name
          // the line of the opening quote.
          line_ = startLine;
          return fail(count, "a quoted field is not closed");
        }
        for (std::size_t i = pos_; i < quote; ++i) {
          // A CRLF counts once, at its LF. Reading i + 1 stays inside the text because i is below
          // quote.
          if (text_[i] == '\n' || (text_[i] == '\r' && text_[i + 1] != '\n')) ++line_;
        }
        // Compares with the room left before copying; the min keeps the subtraction from wrapping
        // round.
        if (quote - pos_ > maxField_ - std::min(maxField_, field.size())) {
          line_ = startLine;
          return tooLong(count);
        }
        field.append(text_.substr(pos_, quote - pos_));
        pos_ = quote + 1;
        if (pos_ < text_.size() && text_[pos_] == '"') {
          field += '"';
          ++pos_;
          continue;
        }
        break;
      }
      if (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\r' && text_[pos_] != '\n')
        return fail(count, "text after the closing quote of a field");
    } else {
      std::size_t stop = pos_;
      while (stop < text_.size() && !isSpecial(text_[stop])) ++stop;
      if (stop - pos_ > maxField_) return tooLong(count);
      field.append(text_.substr(pos_, stop - pos_));
      pos_ = stop;
      if (pos_ < text_.size() && text_[pos_] == '"')
        return fail(count, "a quote inside a field that does not start with one");
    }
    // The last row may lack a line end. After "a," this is reached with a second, empty field.
    if (pos_ >= text_.size()) break;
    if (text_[pos_] == ',') {
      ++pos_;
      continue;
    }
    lineEnd();
    break;
  }
  // Drops fields left over from a longer earlier row.
  row.fields.resize(count);
  return true;
}

}  // namespace tbl::cli::csv
