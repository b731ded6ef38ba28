// Following references from window to window: the launcher shows one
// editor window at a time, so a window that follows a reference into
// another table names where to go and closes; the launcher then opens that
// table's window there. Alt+Left goes back the same way.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tbl {
struct FieldRow;
struct TableLayout;
}  // namespace tbl

namespace tblgui {

// A record of a table's file: the one at index while it has key, else the
// first whose box row holds value (the key box when row is null).
struct Place {
  const tbl::TableLayout* layout = nullptr;
  QString path;
  std::optional<std::size_t> index;
  std::int32_t key = 0;
  const tbl::FieldRow* row = nullptr;
  std::int64_t value = 0;
};

class Navigator {
 public:
  // Where the next window opens, once the current one has closed.
  void goTo(Place place) { next_ = std::move(place); }
  std::optional<Place> takeNext() { return std::exchange(next_, std::nullopt); }

  // The places left by following references, the last on top.
  void pushBack(Place place) { back_.push_back(std::move(place)); }
  std::optional<Place> popBack() {
    if (back_.empty()) return std::nullopt;
    Place place = std::move(back_.back());
    back_.pop_back();
    return place;
  }
  void clear() {
    back_.clear();
    next_.reset();
  }

 private:
  std::vector<Place> back_;
  std::optional<Place> next_;
};

}  // namespace tblgui
