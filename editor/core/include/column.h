// A column of numbers, one per record, that a batch of records fills: its
// vector leaves new elements uninitialised, so they are written once and
// not zeroed first.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tbl {

template <class T>
struct NoInit : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInit<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using Column = std::vector<T, NoInit<T>>;

}  // namespace tbl
