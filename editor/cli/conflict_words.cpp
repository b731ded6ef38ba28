/*
 * Words a recorded merge conflict for people and for JSON. Both printConflict and conflictJson
 * take each side's text from sideText, the first in its one-line form, the second as show prints
 * it. The conflict's box picks one of three cases throughout: empty for a whole record, a box's
 * name for that box, anything else for bytes outside the boxes. The notes on what a side is all
 * come from sideNote, so a label and the closing "kept" agree.
 */
#include "conflict_words.h"

#include <string_view>

#include "field_words.h"
#include "record_codec.h"
#include "text_escape.h"

namespace tbl::cli {
namespace {

using team::ConflictKind;
using team::kBase;
using team::kOurs;
using team::kTheirs;
using team::RecordedConflict;

std::string_view kindWords(ConflictKind kind) {
  switch (kind) {
    case ConflictKind::BothChanged:
      return "changed in ours and in theirs";
    case ConflictKind::ChangedDeleted:
      return "changed in ours, deleted in theirs";
    case ConflictKind::DeletedChanged:
      return "deleted in ours, changed in theirs";
    case ConflictKind::BothAdded:
      return "added in ours and in theirs";
  }
  return "";
}

// Null when no edited row has that name; callers then treat the conflict as one about bare bytes.
const FieldRow* boxRow(const TableLayout& layout, const std::string& box) {
  for (const FieldRow* row : layout.editedRows()) {
    if (row->box == box) return row;
  }
  return nullptr;
}

// A side's text of a conflict, as show prints it: a box's text; the bytes
// no box covers in hex; a whole record as show's lines (BOX, caption,
// text), or on one line as BOX=TEXT words, as save takes them.
std::optional<std::string> sideText(const TableLayout& layout, const RecordedConflict& c,
                                    std::size_t side, bool oneLine) {
  const auto& record = c.records[side];
  // A side without the record has no text: "none" on the line, null in JSON. The test comes before
  // part is dereferenced, which relies on part being set where the record is.
  if (!record) return std::nullopt;
  if (c.box == "-") return hexBytes(*c.part[side]);
  if (!c.box.empty()) {
    const FieldRow* row = boxRow(layout, c.box);
    // A box name this layout lacks still gives something to show: the side's bytes in hex.
    if (!row) return hexBytes(*c.part[side]);
    const std::string text = escapeText(fieldText(*row, *record));
    return oneLine ? '"' + text + '"' : text;
  }
  std::string shown;
  const auto rows = layout.editedRows();
  // Used in step with rows: texts[i] must be the text of rows[i], so both have to follow the same
  // order of boxes.
  const auto texts = recordToTexts(layout, *record);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (oneLine) {
      if (i) shown += ' ';
      shown.append(rows[i]->box).append("=");
      escapeInto(texts[i], shown);
    } else {
      shown.append(rows[i]->box).append("\t").append(rows[i]->caption).append("\t");
      escapeInto(texts[i], shown);
      shown += '\n';
    }
  }
  return shown;
}

}  // namespace

// With names.ours "main", a cherry-pick gives " (main)" for ours and " (the commit picked)" for
// theirs. The upstream case is tested first and so wins over the operation's name. The leading
// space lets callers append the result as it is, even when empty.
std::string sideNote(std::size_t side, const team::SideNames& names) {
  if (side == kBase) return "";
  if (names.oursIsUpstream()) return side == kOurs ? " (the upstream)" : " (your commit)";
  if (names.operation == "cherry-pick" || names.operation == "revert") {
    if (side == kOurs) return " (" + names.ours + ")";
    return names.operation == "revert" ? " (before the commit reverted)" : " (the commit picked)";
  }
  return "";
}

std::string sideLabel(std::size_t side, const team::SideNames& names) {
  return std::string(side == kOurs     ? "ours"
                     : side == kTheirs ? "theirs"
                                       : "base") +
         sideNote(side, names);
}

std::string sidesLine(const std::string& file, const team::SideNames& names) {
  if (names.operation.empty() || names.operation == "merge") return "";
  std::string line = "tblcli: " + file + ": " + names.operation + ": ours is ";
  if (names.oursIsUpstream()) {
    line += "the " + names.ours + " your commits are replayed onto, theirs is " + names.theirs +
            ", being applied";
  } else {
    // A known name for theirs goes first; the fallbacks describe it by the operation. In a revert,
    // theirs is the state before the commit, not the commit itself.
    line += names.ours + ", theirs is " +
            (!names.theirs.empty()         ? names.theirs
             : names.operation == "revert" ? std::string("the table before the commit reverted")
                                           : std::string("the commit picked"));
  }
  return line + "\n";
}

void printConflict(const std::string& file, const TableLayout& layout, const RecordedConflict& c,
                   const team::SideNames& names, std::ostream& err) {
  err << "tblcli: " << file << ": conflict: key " << c.key;
  // Occurrences are stored from 0 and shown from 1, so a stored 1 prints as "(occurrence 2)"; the
  // first is left out here, while the JSON gives it too.
  if (c.occurrence) err << " (occurrence " << c.occurrence + 1 << ")";
  err << ", ";
  if (c.box.empty()) {
    err << "the whole record";
  } else if (const FieldRow* row = boxRow(layout, c.box)) {
    err << row->box << ' ' << row->caption;
  } else {
    err << "the bytes no box covers";
  }
  const auto line = [&](std::size_t side) {
    const auto text = sideText(layout, c, side, true);
    return text ? *text : std::string("none");
  };
  // Where ours deleted the record only theirs has one to keep; for the other kinds ours stays.
  const std::size_t kept = c.kind == ConflictKind::DeletedChanged ? kTheirs : kOurs;
  err << ", " << kindWords(c.kind) << ": base " << line(kBase) << ", " << sideLabel(kOurs, names)
      << ' ' << line(kOurs) << ", " << sideLabel(kTheirs, names) << ' ' << line(kTheirs) << "; "
      << (kept == kOurs ? "ours" : "theirs") << (c.box.empty() ? "' record kept" : " kept")
      << sideNote(kept, names) << '\n';
}

nlohmann::ordered_json conflictJson(const TableLayout& layout, const RecordedConflict& c) {
  // The ordered type keeps the keys in the order they are assigned below.
  nlohmann::ordered_json o;
  o["key"] = c.key;
  o["occurrence"] = c.occurrence + 1;
  if (c.box.empty()) {
    o["box"] = nullptr;
    o["caption"] = nullptr;
  } else if (const FieldRow* row = boxRow(layout, c.box)) {
    o["box"] = row->box;
    o["caption"] = row->caption;
  } else {
    // "-" tells bytes outside the boxes from a whole record, whose box is null.
    o["box"] = "-";
    o["caption"] = nullptr;
  }
  o["kind"] = team::kindName(c.kind);
  // The first element spells out its type so that the bare braces after it become pairs too.
  for (auto [name, side] : {std::pair{"base", kBase}, {"ours", kOurs}, {"theirs", kTheirs}}) {
    const auto text = sideText(layout, c, side, false);
    o[name] = text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  }
  return o;
}

}  // namespace tbl::cli
