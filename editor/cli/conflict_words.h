// A merge's conflicts in tblcli's words: one line each on stderr as the
// merge driver and `conflicts` print them, and the JSON objects of the
// merge's report and of `conflicts --format json`. Texts are what show
// prints; the sides are named by what they are in a rebase or cherry-pick.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "conflict_record.h"
#include "layout.h"

namespace tbl::cli {

// "ours" and "theirs", with what each is when a rebase, cherry-pick or
// revert makes git's words mislead ("ours (the upstream)").
std::string sideLabel(std::size_t side, const team::SideNames& names);
// The part in brackets alone (" (the upstream)"), "" when there is none.
std::string sideNote(std::size_t side, const team::SideNames& names);

// One line naming the sides of a rebase, cherry-pick or revert; "" else.
std::string sidesLine(const std::string& file, const team::SideNames& names);

// `tblcli: FILE: conflict: key 1, Edit2 名称, changed in ours and in
// theirs: base "a", ours "x", theirs "y"; ours kept`.
void printConflict(const std::string& file, const TableLayout& layout,
                   const team::RecordedConflict& c, const team::SideNames& names,
                   std::ostream& err);

// {"key", "occurrence" (from 1), "box", "caption", "kind", "base", "ours",
// "theirs"}: a side's text as show prints it, null where it has no record.
nlohmann::ordered_json conflictJson(const TableLayout& layout, const team::RecordedConflict& c);

}  // namespace tbl::cli
