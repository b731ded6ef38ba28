#include "tab_text.h"

namespace tbl {

std::string joinTabText(const TextBlock& block) {
  std::string out;
  for (const std::vector<std::string>& row : block) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) out += '\t';
      const std::string& cell = row[k];
      if (cell.find_first_of("\t\r\n\"") == std::string::npos) {
        out += cell;
        continue;
      }
      out += '"';
      for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

TextBlock splitTabText(std::string_view text) {
  TextBlock block;
  if (text.empty()) return block;
  std::vector<std::string> row;
  std::string cell;
  std::size_t i = 0;
  auto endRow = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    block.push_back(std::move(row));
    row.clear();
  };
  while (i < text.size()) {
    // A cell that starts with a quote runs to the quote that closes it.
    if (cell.empty() && text[i] == '"') {
      std::size_t j = i + 1;
      std::string quoted;
      bool closed = false;
      while (j < text.size()) {
        if (text[j] == '"') {
          if (j + 1 < text.size() && text[j + 1] == '"') {
            quoted += '"';
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        quoted += text[j++];
      }
      const bool ends = j == text.size() || text[j] == '\t' || text[j] == '\n' ||
                        (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n');
      if (closed && ends) {
        cell = std::move(quoted);
        i = j;
        if (i == text.size()) break;
      } else {
        cell += text[i++];  // not a quoted cell after all: the quote is text
        continue;
      }
    }
    const char c = text[i];
    if (c == '\t') {
      row.push_back(std::move(cell));
      cell.clear();
      ++i;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += c == '\r' ? 2 : 1;
      endRow();
    } else {
      cell += c;
      ++i;
    }
  }
  // A last line without its break.
  if (!cell.empty() || !row.empty() || (text.back() != '\n')) endRow();
  return block;
}

}  // namespace tbl
