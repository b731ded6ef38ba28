/*
 * Builds one permanent set of table layouts from the TBL_TABLES list and answers lookups on it by
 * file name or by file length. On the first call, catalogue() runs each layout function, adds the
 * window class name and stores the results, then makes a list of pointers to them. Both lookups
 * walk that list, so they keep the order of TBL_TABLES and hand out pointers to the same objects.
 * The pointers stay valid until the statics are destroyed at program exit, and callers don't own
 * them.
 */
#include "catalogue.h"

#include <algorithm>

#include "table_format.h"
#include "table_layouts.h"

namespace tbl {

namespace {

// A layout unit describes its table; the window class comes from the
// table's line in the list, the one place it is written.
TableLayout withWindowClass(TableLayout layout, std::string_view windowClass) {
  // The parameter is the function's own copy, so this also works for a layout function that
  // returns a const reference to a static, as zhuanGoldObjectBaseLayout does, without changing
  // that static.
  layout.windowClass = windowClass;
  return layout;
}

}  // namespace

const std::vector<const TableLayout*>& catalogue() {
// #windowClass turns the class name into a string literal, which lives as long as the program. The
// comma at the end separates the entries; the one after the last entry is allowed in a braced
// list.
#define TBL_CATALOGUE_ENTRY(layoutFunction, windowClass) \
  withWindowClass(layoutFunction(), #windowClass),
  // Built once, on the first call, and const, so the vector never reallocates and the addresses
  // taken from it below stay valid. It must be initialised before the pointer list, which reads
  // it.
  static const std::vector<TableLayout> layouts{TBL_TABLES(TBL_CATALOGUE_ENTRY)};
#undef TBL_CATALOGUE_ENTRY
  static const std::vector<const TableLayout*> tables = [] {
    std::vector<const TableLayout*> pointers;
    pointers.reserve(layouts.size());
    // The loop variable has to be a reference: with a copy, the stored address would dangle after
    // each pass.
    for (const TableLayout& layout : layouts) pointers.push_back(&layout);
    return pointers;
  }();
  return tables;
}

namespace {

// Changes only A to Z, so 'S' gives 's', while digits, dots and bytes above the ASCII range stay
// as they are. Unlike std::tolower it doesn't depend on the locale and accepts negative char
// values.
char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Names of different length are unequal, so a prefix doesn't match; "SKILLBASE.TBL" equals
  // "SkillBase.tbl".
  return std::ranges::equal(a, b, [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

}  // namespace

// Compares the whole argument, so a path with directories in front of the file name doesn't match.
// The first match in list order wins, and with no match the result is null, which callers must
// check.
const TableLayout* findTable(std::string_view fileName) {
  for (const TableLayout* table : catalogue()) {
    if (equalsIgnoringAsciiCase(table->fileName, fileName)) return table;
  }
  return nullptr;
}

// Several tables can fit one length, so the result is a list, empty when none fits. For example,
// 396 bytes of records are one WorkSkillBase record or 33 ZhuanExperienceBase records of 12 bytes.
// Tables with equal record sizes are accepted or rejected together, so the length can't tell them
// apart.
std::vector<const TableLayout*> tablesFitting(std::int64_t length) {
  std::vector<const TableLayout*> fits;
  for (const TableLayout* table : catalogue()) {
    if (format::recordSizeFits(length, table->recordSize)) fits.push_back(table);
  }
  return fits;
}

}  // namespace tbl
