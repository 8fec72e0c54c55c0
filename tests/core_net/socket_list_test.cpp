/*
 * Checks how CKeyedList hands out keys and how a walk by key copes with removed nodes. A walk
 * starts at headKey(); each next(&key) returns the item at that key and moves key to the following
 * node, with 0 as the end.
 */
#include "core/socket_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Item {
  int value;
};

std::vector<int> walk(CKeyedList<Item>& list) {
  std::vector<int> values;
  std::uint32_t key = list.headKey();
  while (key != 0) {
    Item* item = list.next(&key);
    // A key that is no longer in the list gives null and sets key to 0, so the loop still ends.
    if (item != nullptr) values.push_back(item->value);
  }
  return values;
}

TEST(KeyedList, KeysCountFromOneAndStartAgainWhenTheListWasEmpty) {
  Item a{1}, b{2}, c{3};
  CKeyedList<Item> list;
  EXPECT_EQ(list.pushBack(&a), 1u);
  EXPECT_EQ(list.pushBack(&b), 2u);
  // Keys follow the order of insertion, not position: c gets 3 but stands first.
  EXPECT_EQ(list.pushFront(&c), 3u);
  EXPECT_EQ(walk(list), (std::vector<int>{3, 1, 2}));
  list.removeByKey(1);
  EXPECT_EQ(list.pushBack(&a), 4u);  // not empty: the count goes on
  list.popFront();
  list.popFront();
  list.popFront();
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.pushFront(&b), 1u);
  EXPECT_EQ(list.getCount(), 1);
}

TEST(KeyedList, NextFollowsKeysAndAnUnknownKeyEndsTheWalk) {
  Item a{1}, b{2}, c{3};
  CKeyedList<Item> list;
  list.pushBack(&a);
  std::uint32_t keyB = list.pushBack(&b);
  list.pushBack(&c);
  std::uint32_t key = keyB;
  EXPECT_EQ(list.next(&key), &b);
  EXPECT_EQ(key, 3u);
  EXPECT_EQ(list.next(&key), &c);
  EXPECT_EQ(key, 0u);
  key = 99;
  EXPECT_EQ(list.next(&key), nullptr);
  EXPECT_EQ(key, 0u);
  // Removing the node under the cursor moves it to the head; the walk still works.
  key = 1;
  EXPECT_EQ(list.next(&key), &a);
  list.removeByKey(2);
  EXPECT_EQ(list.next(&key), nullptr);  // key 2 is gone
  EXPECT_EQ(walk(list), (std::vector<int>{1, 3}));
}

TEST(KeyedList, RemoveItemTakesEveryNodeOfThatItemAndKeepsTheTail) {
  Item a{1}, b{2};
  CKeyedList<Item> list;
  list.pushBack(&a);
  list.pushBack(&b);
  list.pushBack(&a);
  list.removeItem(&a);
  EXPECT_EQ(walk(list), (std::vector<int>{2}));
  EXPECT_FALSE(list.contains(&a));
  // Appending after the last node was removed shows that the tail now points at b; with a stale
  // tail this item would be missing from the walk.
  list.pushBack(&a);
  EXPECT_EQ(walk(list), (std::vector<int>{2, 1}));
}

}  // namespace
