/*
 * Checks that a list can be changed from inside its own walk, and that insertion by predicate
 * keeps a sorted order. The callbacks record what they visit, so each expected vector states both
 * membership and order.
 */
#include "platform/sweep_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SweepList, ItemsLeavingOrComingDuringAWalkKeepItWhole) {
  int a = 1, b = 2, c = 3, d = 4;
  platform::SweepList<int*> list;
  for (int* p : {&a, &b, &c}) list.Add(p);
  std::vector<int> seen;
  list.Walk([&](int* p) {
    seen.push_back(*p);
    if (p == &a) {
      list.Remove(&b);  // not yet walked: skipped
      list.Remove(&a);  // the one being walked: blanked, the walk goes on
      list.Add(&d);     // waits for the next walk
    }
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  EXPECT_EQ(list.size(), 2u) << "blanked items are swept out after the walk";
  seen.clear();
  list.Walk([&](int* p) { seen.push_back(*p); });
  EXPECT_EQ(seen, (std::vector<int>{3, 4}));
  list.Remove(&c);  // outside a walk: at once
  list.AddOnce(&d);
  EXPECT_EQ(list.size(), 1u);
}

TEST(SweepList, InsertBeforeKeepsAnOrderWithEqualsInArrival) {
  struct Entry {
    int key = 0, id = 0;
    explicit operator bool() const { return id != 0; }
  };
  platform::SweepList<Entry> list;
  // Id 1 (key 2) goes in first, id 2 (key 1) lands before it, id 3 finds no greater key and goes
  // last, id 4 (key 0) leads.
  for (Entry e : {Entry{2, 1}, Entry{1, 2}, Entry{2, 3}, Entry{0, 4}})
    list.InsertBefore(e, [&](const Entry& x) { return e.key < x.key; });
  std::vector<int> ids;
  list.Walk([&](const Entry& e) { ids.push_back(e.id); });
  EXPECT_EQ(ids, (std::vector<int>{4, 2, 1, 3}));
}

}  // namespace
