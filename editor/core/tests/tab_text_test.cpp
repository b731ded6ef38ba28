#include "tab_text.h"

#include <gtest/gtest.h>

namespace tbl {
namespace {

// What spreadsheets put on the clipboard, and what is read from it.
TEST(TabText, SplitsWhatSpreadsheetsCopy) {
  struct Case {
    const char* text;
    TextBlock block;
  } cases[] = {
      {"", {}},
      {"a", {{"a"}}},
      {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
      {"a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},  // LibreOffice on Linux, no last break
      {"a\t\tc\n", {{"a", "", "c"}}},
      {"\t\n", {{"", ""}}},
      {"\"two\r\nlines\"\t\"say \"\"hi\"\"\"\n", {{"two\r\nlines", "say \"hi\""}}},
      {"\"tab\there\"", {{"tab\there"}}},
      {"5\"\t\"x\"y\n", {{"5\"", "\"x\"y"}}},  // quotes inside a cell are text
      {"名称\t青铜剑\r\n", {{"名称", "青铜剑"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(splitTabText(c.text), c.block);
  }
}

TEST(TabText, JoinedTextSplitsBackTheSame) {
  const TextBlock block = {{"名称", "说明"}, {"a\tb", "two\r\nlines"}, {"\"q\"", ""}};
  const std::string text = joinTabText(block);
  EXPECT_EQ(text, "名称\t说明\r\n\"a\tb\"\t\"two\r\nlines\"\r\n\"\"\"q\"\"\"\t\r\n");
  EXPECT_EQ(splitTabText(text), block);
}

}  // namespace
}  // namespace tbl
