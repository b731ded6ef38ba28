// A table's layout read from its description as data: a TOML text giving
// the file name and window class, the record size, every field (offset,
// width, kind, box, caption, parse default, fixed value) and the window's
// geometry. The shipped tables are such texts built into the programs; a
// folder may hold its own beside its tables (tbllayouts/).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "layout.h"

namespace tbl {

// Where a layout text breaks a rule, and why.
struct LayoutFault {
  std::string file;  // the layout file's path, or "built-in NAME.toml"
  int line = 0;
  int column = 0;
  std::string reason;

  // "FILE:LINE:COLUMN: reason", as the rules file's faults read.
  std::string describe() const;
};

// A layout and the texts its views point into.
class LoadedLayout {
 public:
  LoadedLayout() = default;
  LoadedLayout(const LoadedLayout&) = delete;
  LoadedLayout& operator=(const LoadedLayout&) = delete;

  const TableLayout& layout() const { return layout_; }
  // The layout's own name: its file's name without ".toml", or its name key.
  const std::string& name() const { return name_; }
  // Where it was read from: a path, or "built-in".
  const std::string& origin() const { return origin_; }
  // The text it was read from, as it was.
  const std::string& text() const { return text_; }
  // Whether the text gave the window's geometry; when not, the form was
  // computed from the fields.
  bool designed() const { return designed_; }

 private:
  friend class LayoutReader;
  std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }

  TableLayout layout_;
  std::string name_;
  std::string origin_;
  std::string text_;
  bool designed_ = true;
  std::deque<std::string> texts_;  // a deque keeps each text in place as it grows
};

using LayoutRead = std::variant<std::unique_ptr<LoadedLayout>, LayoutFault>;

// Reads and checks one layout text. file names it in faults; origin is what
// LoadedLayout::origin says; name is the layout's name unless the text
// gives its own. Every layout, built in or not, passes the one layout check
// here, or is refused with the place and the reason.
LayoutRead readLayout(std::string_view text, const std::string& file, const std::string& origin,
                      const std::string& name);

}  // namespace tbl
