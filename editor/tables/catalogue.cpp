#include "catalogue.h"

#include <algorithm>

#include "table_layouts.h"

namespace tbl {

const std::vector<const TableLayout*>& catalogue() {
  // The launcher's order: its buttons fill the columns top to bottom.
  static const std::vector<const TableLayout*> tables{
      &blueObjectBaseLayout(),
      &characterStateBaseLayout(),
      &civilianLayout(),
      &countryMaterialLayout(),
      &dropGoldObjectBaseLayout(),
      &experienceBaseLayout(),
      &fiveSetBaseLayout(),
      &goldObjectBaseLayout(),
      &hairColourLayout(),
      &hairStyleLayout(),
      &headListBaseLayout(),
      &holyObjectBaseLayout(),
      &honorBaseLayout(),
      &knightLayout(),
      &npcBaseLayout(),
      &objectBaseLayout(),
      &objectUpLayout(),
      &petBaseLayout(),
      &setObjectBaseLayout(),
      &skillBaseLayout(),
      &skillLevelBaseLayout(),
      &soulStoneBaseLayout(),
      &upgradeObjectBaseLayout(),
      &workSkillBaseLayout(),
      &zhuanExperienceBaseLayout(),
      &zhuanGoldObjectBaseLayout(),
  };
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
