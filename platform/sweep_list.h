// SweepList: the runtime's lists of live components (animators, particle effects, trails, frame
// hooks, simulated bodies), walked once a step while their items may come and go. An item that
// leaves during a walk is blanked in place and swept out once the walk is over, so the walk's
// indices stay valid; an item added during a walk waits for the next one. Outside a walk an item
// leaves at once. An item is live while it converts to true (a pointer that is not null).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {

template <class T>
class SweepList {
 public:
  void Add(T item) { items_.push_back(item); }
  // Adds the item unless the list holds it already.
  void AddOnce(T item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
  }
  // Inserts before the first item for which `after(item)` holds (a list kept in order).
  template <class Pred>
  void InsertBefore(T item, Pred after) {
    items_.insert(std::find_if(items_.begin(), items_.end(), after), item);
  }
  // Removes every item matching `match`: blanked during a walk, erased otherwise.
  template <class Pred>
  void RemoveIf(Pred match) {
    for (T& item : items_)
      if (item && match(item)) item = T{};
    if (walking_ == 0) Sweep();
  }
  void Remove(const T& item) {
    RemoveIf([&](const T& x) { return x == item; });
  }

  // Calls f on every live item that was in the list when the walk began.
  template <class F>
  void Walk(F&& f) {
    ++walking_;
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (items_[i]) f(items_[i]);
    if (--walking_ == 0) Sweep();
  }

  std::size_t size() const { return items_.size(); }
  void Reserve(std::size_t n) { items_.reserve(n); }
  std::size_t capacity() const { return items_.capacity(); }

 private:
  void Sweep() {
    items_.erase(std::remove_if(items_.begin(), items_.end(), [](const T& x) { return !x; }), items_.end());
  }
  std::vector<T> items_;
  int walking_ = 0;
};

}  // namespace platform
