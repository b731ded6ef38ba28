#include "catalogue.h"

#include <algorithm>

#include "table_layouts.h"

namespace tbl {

const std::vector<const TableLayout*>& catalogue() {
#define TBL_CATALOGUE_ENTRY(layoutFunction, windowClass) &layoutFunction(),
  static const std::vector<const TableLayout*> tables{TBL_TABLES(TBL_CATALOGUE_ENTRY)};
#undef TBL_CATALOGUE_ENTRY
  return tables;
}

namespace {

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace

const TableLayout* findTable(std::string_view fileName) {
  for (const TableLayout* table : catalogue()) {
    if (equalsIgnoringAsciiCase(table->fileName, fileName)) return table;
  }
  return nullptr;
}

}  // namespace tbl
