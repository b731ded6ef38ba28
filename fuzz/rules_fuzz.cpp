// The rules file's reader on any bytes: it reads rules or names a fault
// with its line and column, and never reaches undefined behaviour (the
// TOML parser underneath did on some non-ASCII characters).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tbl::rules::RulesError error;
  const auto rules = tbl::rules::parseRules(text, "tblrules.toml", "dir/tblrules.toml", error);
  if (!rules) {
    FUZZ_CHECK(error.line >= 1 && error.column >= 1, "a fault has a place");
    FUZZ_CHECK(!error.reason.empty(), "a fault has a reason");
    FUZZ_CHECK(error.describe().starts_with("dir/tblrules.toml:"), "a fault names the file");
    return 0;
  }
  for (const tbl::rules::Rule& rule : rules->list) {
    FUZZ_CHECK(rule.line >= 1, "a rule has its line");
    FUZZ_CHECK(rule.box.table && rule.box.row, "a rule names its box");
    if (rule.kind == tbl::rules::Kind::Ref) {
      FUZZ_CHECK(rule.to.table && rule.to.row, "a ref names where it points");
      FUZZ_CHECK(rule.box.isInteger() && rule.to.isInteger(), "a ref is between integers");
    }
    if (rule.min && rule.max) FUZZ_CHECK(*rule.min <= *rule.max, "a range is not empty");
    FUZZ_CHECK(std::is_sorted(rule.values.begin(), rule.values.end()), "a set is sorted");
  }
  FUZZ_CHECK(std::is_sorted(rules->list.begin(), rules->list.end(),
                            [](const auto& a, const auto& b) { return a.line < b.line; }),
             "rules come in the file's order");
  return 0;
}
