/*
 * Checks the CSV reader and the field writer against tables of short texts. Each text goes through
 * readAll, which drains a Reader and hands back rows, line numbers and any error together.
 * Accepted input and refused quoting have a test each, and the last test feeds what appendField
 * wrote back through the reader, which holds both sides to the same quoting rules.
 */
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tbl::cli::csv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// rows and lines run in parallel, one entry per record. After a syntax error they keep the records
// read before it, and error has a meaning only when failed is true.
struct Read {
  Rows rows;
  std::vector<std::size_t> lines;
  bool failed = false;
  SyntaxError error;
};

Read readAll(std::string_view text) {
  Read result;
  Reader reader(text);
  Row row;
  // next() returns false at the end of the text and at a syntax error alike, so failed() has to be
  // asked after the loop.
  while (reader.next(row)) {
    result.rows.push_back(row.fields);
    result.lines.push_back(row.line);
  }
  result.failed = reader.failed();
  if (result.failed) result.error = reader.error();
  return result;
}

TEST(Csv, ReadsWhatRfc4180Allows) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
    std::vector<std::size_t> lines;
  };
  const Case cases[] = {
      {"empty text has no rows", "", {}, {}},
      {"CRLF ends records", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"the last line end is optional", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"LF and lone CR end records too", "a\nb\rc", {{"a"}, {"b"}, {"c"}}, {1, 2, 3}},
      {"empty fields", ",,\r\n", {{"", "", ""}}, {1}},
      {"an empty line is one empty field", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}, {1, 2, 3}},
      {"quoted comma", "\"a,b\",c", {{"a,b", "c"}}, {1}},
      {"doubled quote", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}, {1}},
      {"quoted empty field", "\"\",x", {{"", "x"}}, {1}},
      {"line breaks inside quotes count as lines",
       "\"one\r\ntwo\nthree\rfour\",x\r\nnext",
       {{"one\r\ntwo\nthree\rfour", "x"}, {"next"}},
       {1, 5}},
      {"spaces are part of a field", " a , b ", {{" a ", " b "}}, {1}},
      {"bytes pass through", "中,\xFF\x01", {{"中", "\xFF\x01"}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = readAll(c.text);
    EXPECT_FALSE(r.failed) << r.error.reason;
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(Csv, RefusesMalformedQuotingWithItsPlace) {
  struct Case {
    std::string text;
    // column counts fields, not characters: in c,"open the quote is the third character, but the
    // expected column is 2.
    std::size_t rowsBefore, line, column;
    const char* reason;
  };
  const Case cases[] = {
      {"a,b\r\nc,\"open", 1, 2, 2, "not closed"},
      {"a\r\n\"x\r\ny", 1, 2, 1, "not closed"},  // the line the field starts on
      {"\"a\"b,c", 0, 1, 1, "after the closing quote"},
      {"a,b\"c\"", 0, 1, 2, "quote inside"},
      {"x\r\n\"multi\r\nline\" ,y", 1, 3, 1, "after the closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = readAll(c.text);
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(r.rows.size(), c.rowsBefore);
    EXPECT_EQ(r.error.line, c.line);
    EXPECT_EQ(r.error.column, c.column);
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << r.error.reason;
  }
}

TEST(Csv, WritesQuotesOnlyWhereNeededAndReadsItBack) {
  struct Case {
    std::string field, written;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"cr\ronly", "\"cr\ronly\""},
      {"lf\n", "\"lf\n\""},
      {" spaced ", " spaced "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string out;
    appendField(out, c.field);
    EXPECT_EQ(out, c.written);
    // The second field proves that the written one ends at its comma, even when it is empty or
    // holds line breaks.
    out += ",end\r\n";
    const Read r = readAll(out);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.rows, (Rows{{c.field, "end"}}));
  }
}

}  // namespace
}  // namespace tbl::cli::csv
