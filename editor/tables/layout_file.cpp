/*
 * Turns a TOML text into a checked LoadedLayout, or into the first fault found and its place.
 * Control runs through LayoutReader::read: the text is screened and parsed, readDocument fills the
 * layout, and checkLayoutParts judges the result. Helpers report a fault by throwing Fault, which
 * read turns into a LayoutFault. The steps of readDocument depend on their order: the rows first,
 * then the box names, then the counts, the list field and the window, which use those names. The
 * places of rows and values are remembered, so a fault found after parsing can still point into
 * the text.
 */
#include "layout_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>

#include "catalogue.h"
#include "computed_form.h"
#include "layout_check.h"
#include "toml_guard.h"

namespace tbl {

std::string LayoutFault::describe() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

namespace {

// A fault at a place in the text; thrown inside the reader, returned as a
// LayoutFault at its edge.
struct Fault {
  toml::source_position at;
  std::string reason;
};

// Being noreturn, it lets callers use a value right after their check, with no else branch. Where
// a key is missing there is no node to point at, and the caller throws Fault itself with the place
// of the enclosing table.
[[noreturn]] void fail(const toml::node& node, std::string reason) {
  throw Fault{node.source().begin, std::move(reason)};
}

// Both the kinds readRow accepts and the list in its messages come from here, so a kind left out
// of this array cannot be read from a text.
constexpr std::array kKinds{FieldKind::Int32, FieldKind::Int64, FieldKind::Text};

// Bounds far beyond any table's (the largest shipped record is 7404 bytes,
// the most boxes 47), so that a wrong number is refused where it stands
// rather than sums passing what an int holds, a buffer of a gigabyte per
// record, or a window of more boxes than the check can compare in time.
constexpr int kMaxRecordSize = 1 << 20;
constexpr int kMaxBoxes = 1000;
// A caption is a label's few words (the longest shipped has 9 characters);
// a computed form is as wide as its captions, and a window bigger than a
// screen, or a caption of thousands of characters, would have the editor
// take a drawing surface of gigabytes.
constexpr std::size_t kMaxCaption = 64;
constexpr int kMaxClient = 8192;

std::string kindNames() {
  std::string names;
  for (FieldKind kind : kKinds) {
    if (!names.empty()) names += ", ";
    names += kindInfo(kind).name;
  }
  return names;
}

// Keys a table may hold; any other is refused, so a misspelt key does not
// silently leave a field at its default.
void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> keys,
              std::string_view what) {
  for (const auto& [key, node] : table) {
    bool known = false;
    for (std::string_view k : keys) known = known || key.str() == k;
    if (known) continue;
    std::string list;
    for (std::string_view k : keys) {
      if (!list.empty()) list += ", ";
      list += k;
    }
    // The place is where the key's value starts; the message names the key itself.
    fail(node, "unknown key \"" + std::string(key.str()) + "\" in " + std::string(what) +
                   " (known: " + list + ")");
  }
}

const toml::node* find(const toml::table& table, std::string_view key) {
  return table.get(key);
}

std::string text(const toml::node& node, std::string_view key) {
  const auto* value = node.as_string();
  if (!value) fail(node, std::string(key) + " must be a text");
  return value->get();
}

// A caption's text, at most kMaxCaption characters.
std::string captionText(const toml::node& node, std::string_view key) {
  std::string caption = text(node, key);
  std::size_t characters = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so two Chinese characters
  // of three bytes each count as 2, not 6.
  for (char c : caption) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (characters > kMaxCaption) {
    fail(node, std::string(key) + " of " + std::to_string(characters) + " characters; at most " +
                   std::to_string(kMaxCaption));
  }
  return caption;
}

int number(const toml::node& node, std::string_view key, std::int64_t low = 0,
           std::int64_t high = kMaxRecordSize) {
  const auto* value = node.as_integer();
  if (!value) fail(node, std::string(key) + " must be an integer");
  const std::int64_t n = value->get();
  // The range is tested in 64 bits before the cast, so a huge number is refused rather than cut
  // down to an int that looks valid. A caller's high must therefore fit an int.
  if (n < low || n > high) {
    fail(node, std::string(key) + " " + std::to_string(n) + " is outside " + std::to_string(low) +
                   " to " + std::to_string(high));
  }
  return static_cast<int>(n);
}

template <std::size_t N>
std::array<int, N> numbers(const toml::node& node, std::string_view key) {
  const auto* array = node.as_array();
  // The size is settled before the loop, so get(i) has an element for each i below N.
  if (!array || array->size() != N) {
    fail(node, std::string(key) + " must be a list of " + std::to_string(N) + " integers");
  }
  std::array<int, N> values{};
  // Each value keeps to number's default range, 0 to 1048576, so a rect or a window position
  // cannot hold a negative number.
  for (std::size_t i = 0; i < N; ++i) values[i] = number(*array->get(i), key);
  return values;
}

Rect rect(const toml::node& node, std::string_view key) {
  const auto v = numbers<4>(node, key);
  return {v[0], v[1], v[2], v[3]};
}

// Each row's own place in the text, for faults the layout check finds.
struct Places {
  toml::source_position table;
  toml::source_position window;
  // Indexed as the layout's rows are: readRow adds one entry to each, and a fault between the two
  // ends the read.
  std::vector<toml::source_position> rows;
  std::map<LayoutValue, toml::source_position> values;  // those the text gives
};

}  // namespace

// Holds the state of one read: the offset reached, the boxes counted and the places met. A
// successful read moves loaded_ out, so a reader serves one text.
class LayoutReader {
 public:
  LayoutReader(const std::string& file, const std::string& origin, const std::string& name)
      : file_(file) {
    loaded_ = std::make_unique<LoadedLayout>();
    loaded_->origin_ = origin;
    loaded_->name_ = name;
  }

  LayoutRead read(std::string_view source) {
    loaded_->text_ = std::string(source);
    try {
      if (auto refused = tomlHazard(source)) {
        return LayoutFault{file_, refused->line, refused->column, refused->reason};
      }
      const toml::table document = toml::parse(source, std::string_view(file_));
      places_.table = {1, 1};
      readDocument(document);
    } catch (const toml::parse_error& e) {
      return LayoutFault{file_, static_cast<int>(e.source().begin.line),
                         static_cast<int>(e.source().begin.column), std::string(e.description())};
    } catch (const Fault& f) {
      return LayoutFault{file_, static_cast<int>(f.at.line), static_cast<int>(f.at.column),
                         f.reason};
    }
    // The one check every layout passes, at the place its first fault lies.
    const std::vector<LayoutCheckFault> faults = checkLayoutParts(loaded_->layout_);
    if (!faults.empty()) {
      const LayoutCheckFault& first = faults.front();
      toml::source_position at = places_.table;
      // A fault of a row goes to that row, one of the window to the window table, one of a single
      // value to its key's value. A value the text did not give, such as a record size summed from
      // the fields, has no entry and falls back to the start of the text.
      if (first.part.row >= 0 && first.part.row < static_cast<int>(places_.rows.size())) {
        at = places_.rows[first.part.row];
      } else if (first.part.window) {
        at = places_.window;
      } else if (const auto value = places_.values.find(first.part.value);
                 value != places_.values.end()) {
        at = value->second;
      }
      std::string reason = first.text;
      // The line names the table; the place already names the file.
      if (const auto colon = reason.find(": "); colon != std::string::npos) {
        // The 2 takes away the colon and the blank after it; a later ": " in the reason stays.
        reason.erase(0, colon + 2);
      }
      return LayoutFault{file_, static_cast<int>(at.line), static_cast<int>(at.column),
                         std::move(reason)};
    }
    return std::move(loaded_);
  }

 private:
  void readDocument(const toml::table& doc) {
    onlyKeys(doc,
             {"name", "file", "window_class", "unit", "record_size", "edit_boxes", "list_field",
              "key_column", "list_column", "fields", "window"},
             "the layout");
    TableLayout& layout = loaded_->layout_;
    const toml::node* nameNode = find(doc, "name");
    // A name in the text replaces the one the reader was given, so checkName runs after this and
    // judges the name that will stand.
    if (nameNode) loaded_->name_ = text(*nameNode, "name");
    checkName(nameNode);
    const toml::node* fileNode = find(doc, "file");
    if (!fileNode) throw Fault{places_.table, "no file: the table's file name, as \"X.tbl\""};
    const std::string fileName = text(*fileNode, "file");
    // Five characters are the least that leave something before ".tbl". Refusing both separators
    // keeps this a bare file name, not a path.
    if (fileName.size() < 5 || !fileName.ends_with(".tbl") ||
        fileName.find_first_of("/\\") != std::string::npos || hasControl(fileName)) {
      fail(*fileNode, "file must be a table's file name ending in .tbl, not \"" + fileName + "\"");
    }
    // The layout holds views, while fileName and the parsed document end with this read. Each text
    // a view needs therefore goes through keep, whose deque lives as long as the layout.
    layout.fileName = loaded_->keep(fileName);
    // Without their keys, "ObjectBase.tbl" gives the window class TObjectBase and the unit
    // UnitObjectBase.
    const std::string stem = fileName.substr(0, fileName.size() - 4);
    layout.windowClass = loaded_->keep(
        find(doc, "window_class") ? text(*find(doc, "window_class"), "window_class") : "T" + stem);
    layout.unit =
        loaded_->keep(find(doc, "unit") ? text(*find(doc, "unit"), "unit") : "Unit" + stem);

    const toml::node* fields = find(doc, "fields");
    if (!fields) throw Fault{places_.table, "no fields: the record's fields, in record order"};
    const auto* rows = fields->as_array();
    if (!rows || rows->empty()) fail(*fields, "fields must be a list of the record's fields");
    for (const toml::node& row : *rows) {
      const auto* table = row.as_table();
      if (!table) fail(row, "each field must be a table: { width = ..., kind = ..., ... }");
      readRow(*table);
    }
    nameBoxes();

    int end = 0;
    // Ends as the end of the last row, not the largest end; the two agree when the rows follow one
    // another without gaps. Widths 4, 8 and 20 give offsets 0, 4 and 12, and a record size of 32.
    for (const FieldRow& row : layout.rows) end = row.offset + row.width;
    layout.recordSize =
        find(doc, "record_size") ? number(*find(doc, "record_size"), "record_size", 1) : end;
    // Counted after nameBoxes, so boxes with generated names are included.
    int boxes = 0;
    for (const FieldRow& row : layout.rows) boxes += row.box.empty() ? 0 : 1;
    layout.editBoxes =
        find(doc, "edit_boxes") ? number(*find(doc, "edit_boxes"), "edit_boxes") : boxes;
    readListField(doc);
    const std::pair<std::string_view, LayoutValue> valuePlaces[] = {
        {"record_size", LayoutValue::RecordSize},
        {"edit_boxes", LayoutValue::EditBoxes},
        {"list_field", LayoutValue::ListField},
        {"key_column", LayoutValue::ListColumns},
        {"list_column", LayoutValue::ListColumns}};
    for (const auto& [key, value] : valuePlaces) {
      // emplace keeps an existing entry. key_column and list_column share ListColumns, so when
      // both are given the fault points at key_column.
      if (const toml::node* n = find(doc, key)) places_.values.emplace(value, n->source().begin);
    }

    if (const toml::node* window = find(doc, "window")) {
      places_.window = window->source().begin;
      const auto* table = window->as_table();
      if (!table) fail(*window, "window must be a table");
      readWindow(*table);
    } else {
      for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        // computeForm sets the rect of each shown row, so a given rect would be lost without a
        // word; it is refused instead.
        if (rectGiven_[i]) {
          throw Fault{places_.rows[i], "a field's rect needs the window's geometry ([window])"};
        }
      }
      loaded_->designed_ = false;
      computeForm(layout);
    }
  }

  // The name 'tblcli layouts' lists a layout by and --layout takes: one
  // word of a line, apart from the shipped ones' "built-in:NAME".
  void checkName(const toml::node* given) {
    const std::string& name = loaded_->name_;
    std::string why;
    if (name.empty()) {
      why = "is empty";
    } else if (hasControl(name)) {
      why = "holds a tab, a line break or another control character";
    } else if (name.starts_with(kBuiltInPrefix)) {
      why = "begins with \"" + std::string(kBuiltInPrefix) + "\", which names a shipped layout";
    }
    if (why.empty()) return;
    // When the name came from the caller there is no node to point at, so the fault goes to the
    // start of the text and tells the user which key would settle it.
    const std::string what = given ? "the layout's name " : "the layout's name (its file's) ";
    if (given) fail(*given, what + why);
    throw Fault{places_.table, what + why + "; give it a name = \"...\""};
  }

  static bool hasControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
      // Without the cast, bytes of 0x80 and above would be negative where char is signed, and each
      // non-ASCII name would seem to hold a control character.
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u == 0x7F;
    });
  }

  void readRow(const toml::table& t) {
    onlyKeys(t,
             {"offset", "width", "kind", "box", "caption", "label", "default", "fixed", "multiline",
              "rect", "label_gap"},
             "a field");
    // Noted before the row's checks, at the index the row will have in the layout.
    places_.rows.push_back(t.source().begin);
    FieldRow row;
    const toml::node* kindNode = find(t, "kind");
    if (!kindNode) throw Fault{t.source().begin, "a field needs its kind (" + kindNames() + ")"};
    const std::string kindName = text(*kindNode, "kind");
    bool knownKind = false;
    for (FieldKind kind : kKinds) {
      if (kindInfo(kind).name == kindName) {
        row.kind = kind;
        knownKind = true;
      }
    }
    if (!knownKind) fail(*kindNode, "no kind \"" + kindName + "\" (kinds: " + kindNames() + ")");
    // A width of 0 marks a kind without a width of its own, for which the text must give one.
    const int kindWidth = kindInfo(row.kind).width;
    if (const auto* w = find(t, "width")) {
      row.width = number(*w, "width", 1);
    } else if (kindWidth != 0) {
      row.width = kindWidth;
    } else {
      throw Fault{t.source().begin, "a text field needs its width in bytes"};
    }
    // An offset, when given, must be where the previous field ends; the
    // layout check says so at this field.
    row.offset = find(t, "offset") ? number(*find(t, "offset"), "offset") : nextOffset_;
    // A field at offset 1048570 of width 8 would end at 1048578 and is refused. This bound also
    // keeps nextOffset_ within the record limit for the rows that follow.
    if (std::int64_t{row.offset} + row.width > kMaxRecordSize) {
      throw Fault{t.source().begin, "the field ends at byte " +
                                        std::to_string(std::int64_t{row.offset} + row.width) +
                                        ", past the most a record may be (" +
                                        std::to_string(kMaxRecordSize) + " bytes)"};
    }
    // Goes on from a given offset too, so later rows without one follow the row before them.
    nextOffset_ = row.offset + row.width;
    if (const auto* n = find(t, "box")) row.box = loaded_->keep(text(*n, "box"));
    // nameBoxes has not run yet, so a caption alone counts as a box to come. The count rises only
    // for rows with one of the two keys; the 1000th passes and the next is refused.
    if ((find(t, "box") || find(t, "caption")) && ++shown_ > kMaxBoxes) {
      throw Fault{t.source().begin,
                  "more than " + std::to_string(kMaxBoxes) + " fields shown in boxes"};
    }
    if (const auto* n = find(t, "caption")) row.caption = loaded_->keep(captionText(*n, "caption"));
    if (const auto* n = find(t, "label")) row.label = loaded_->keep(text(*n, "label"));
    if (const auto* n = find(t, "default")) {
      // Read without number, whose range would refuse negative defaults and those above the record
      // limit.
      const auto* value = n->as_integer();
      if (!value) fail(*n, "default must be an integer");
      row.parseDefault = value->get();
    }
    if (const auto* n = find(t, "fixed")) row.fixed = loaded_->keep(text(*n, "fixed"));
    if (const auto* n = find(t, "multiline")) {
      const auto* value = n->as_boolean();
      if (!value) fail(*n, "multiline must be true or false");
      row.multiLine = value->get();
    }
    // Kept apart from the rect, because a given [0, 0, 0, 0] could not be told from a missing one
    // by its values.
    rectGiven_.push_back(find(t, "rect") != nullptr);
    if (const auto* n = find(t, "rect")) row.boxRect = rect(*n, "rect");
    if (const auto* n = find(t, "label_gap")) row.labelGap = number(*n, "label_gap", 0, 1000);
    loaded_->layout_.rows.push_back(row);
  }

  // A field with a caption and no box name is shown in the next EditN (or
  // MemoN when multi-line), with the label LabelN of its place.
  void nameBoxes() {
    std::set<std::string_view> used;
    for (const FieldRow& row : loaded_->layout_.rows) {
      // Names given anywhere in the text are gathered first, so a generated name cannot take one
      // that a later row states.
      if (!row.box.empty()) used.insert(row.box);
    }
    int edit = 0;
    int memo = 0;
    int shown = 0;
    for (FieldRow& row : loaded_->layout_.rows) {
      // Such a row stays hidden: it keeps its bytes in the record but gets no box or label.
      if (row.box.empty() && row.caption.empty()) continue;
      ++shown;
      if (row.box.empty()) {
        std::string name;
        do {
          // Memo numbers start at 2, which leaves Memo1 for the help memo in a computed form. The
          // loop passes over names already used.
          name =
              row.multiLine ? "Memo" + std::to_string(++memo + 1) : "Edit" + std::to_string(++edit);
        } while (used.contains(name));
        row.box = loaded_->keep(name);
        // The set holds views, so it takes the kept text; name is gone at the end of this block.
        used.insert(row.box);
      } else if (row.box.starts_with("Edit")) {
        // Numbering goes on from a stated one: a caption alone, then box "Edit5", then a caption
        // alone become Edit1, Edit5 and Edit6.
        edit = std::max(edit, std::atoi(std::string(row.box.substr(4)).c_str()));
      }
      // The number is the row's place among the shown rows, so the third gets Label3 even when the
      // second states its own label.
      if (row.label.empty()) row.label = loaded_->keep("Label" + std::to_string(shown));
    }
  }

  void readListField(const toml::table& doc) {
    TableLayout& layout = loaded_->layout_;
    const FieldRow* list = nullptr;
    if (const toml::node* n = find(doc, "list_field")) {
      // An integer is taken as a byte offset as it stands, without looking for a row there; a text
      // must name a box, stated or generated.
      if (n->is_integer()) {
        layout.listFieldOffset = number(*n, "list_field");
      } else {
        const std::string box = text(*n, "list_field");
        list = layout.boxRow(box);
        if (!list) fail(*n, "list_field names no box of the layout: \"" + box + "\"");
        layout.listFieldOffset = list->offset;
      }
    } else {
      // The list shows the first text shown after the key, else the field after it.
      for (const FieldRow& row : layout.rows) {
        if (row.offset == 0 || row.box.empty()) continue;
        // The first shown row after the key is taken, and gives way only if it is an integer and a
        // text comes later. With key, price, name and note, where the last two are texts, price is
        // taken first, name replaces it and note changes nothing.
        if (!list || (isInteger(list->kind) && !isInteger(row.kind))) list = &row;
      }
      if (list) layout.listFieldOffset = list->offset;
    }
    // Looked up again because the integer form leaves list null. When no row starts at the offset
    // it is null here too, and the column's title is empty unless list_column gives one.
    list = layout.rowAt(layout.listFieldOffset);
    const FieldRow* key = layout.rowAt(0);
    layout.keyColumn = find(doc, "key_column")
                           ? loaded_->keep(captionText(*find(doc, "key_column"), "key_column"))
                           : (key ? key->caption : std::string_view{});
    layout.listColumn = find(doc, "list_column")
                            ? loaded_->keep(captionText(*find(doc, "list_column"), "list_column"))
                            : (list ? list->caption : std::string_view{});
  }

  void readWindow(const toml::table& t) {
    onlyKeys(t, {"client", "list_height", "help_memo", "help_memo_rect", "panel_rect", "position"},
             "the window");
    WindowGeometry& w = loaded_->layout_.window;
    // A missing key has no place of its own, so the fault points at the window table. The
    // reference returned belongs to the parsed document and is used only during this read.
    auto need = [&](std::string_view key) -> const toml::node& {
      const toml::node* n = find(t, key);
      if (!n) throw Fault{places_.window, "the window needs " + std::string(key)};
      return *n;
    };
    const toml::node& clientNode = need("client");
    const auto client = numbers<2>(clientNode, "client");
    // numbers allows up to 1048576, so the tighter limit for a window's sides is applied here.
    if (client[0] > kMaxClient || client[1] > kMaxClient) {
      fail(clientNode, "client " + std::to_string(client[0]) + "x" + std::to_string(client[1]) +
                           " is larger than " + std::to_string(kMaxClient) + " pixels a side");
    }
    w.clientWidth = client[0];
    w.clientHeight = client[1];
    w.listHeight = number(need("list_height"), "list_height");
    w.helpMemo = loaded_->keep(text(need("help_memo"), "help_memo"));
    w.helpMemoRect = rect(need("help_memo_rect"), "help_memo_rect");
    w.panelRect = rect(need("panel_rect"), "panel_rect");
    if (const auto* n = find(t, "position")) {
      const auto p = numbers<2>(*n, "position");
      w.position = Point{p[0], p[1]};
    }
    for (std::size_t i = 0; i < loaded_->layout_.rows.size(); ++i) {
      const FieldRow& row = loaded_->layout_.rows[i];
      // Nothing computes rects when the window is given, so each shown row must bring its own.
      // nameBoxes has run by now, so rows with a generated box name are held to this as well.
      if (!row.box.empty() && !rectGiven_[i]) {
        throw Fault{places_.rows[i],
                    std::string(row.box) + " needs its rect [x, y, width, height]"};
      }
    }
  }

  std::string file_;
  std::unique_ptr<LoadedLayout> loaded_;
  Places places_;
  std::vector<bool> rectGiven_;
  // Where the next row starts when it gives no offset; the first row starts at 0.
  int nextOffset_ = 0;
  int shown_ = 0;
};

// The result keeps its own copies of the text and of the strings its views need, so the caller may
// drop the arguments once this returns.
LayoutRead readLayout(std::string_view text, const std::string& file, const std::string& origin,
                      const std::string& name) {
  return LayoutReader(file, origin, name).read(text);
}

}  // namespace tbl
