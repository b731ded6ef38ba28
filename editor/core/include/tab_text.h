// Blocks of cells as tab-separated text, the way spreadsheets (Excel,
// LibreOffice) put them on the clipboard: a line per row, a tab between
// cells, and a cell that holds a tab, a line break or a quote in quotes,
// its quotes doubled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tbl {

using TextBlock = std::vector<std::vector<std::string>>;

// Lines end in "\r\n".
std::string joinTabText(const TextBlock& block);
// Lines may end in "\r\n" or "\n"; the last line's break is optional.
TextBlock splitTabText(std::string_view text);

}  // namespace tbl
