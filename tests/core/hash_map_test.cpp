/*
 * Pins down how the hash map hashes keys, finds and replaces entries, and walks them by cursor.
 * Keys hash to 0..199, and a walk takes the buckets in rising order and follows the chain inside
 * each. A cursor is the serial number of the entry due next: first() supplies it, next() hands out
 * that entry and moves the cursor on, and 0 means the end. Two helpers run that loop, so a test
 * can compare a whole walk with an expected list.
 */
#include "core/hash_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/core/string_printers.h"

namespace {

using StringMap = CHashMap<CByteStringBuf<128>, int>;
using IntMap = CHashMap<std::uint32_t, int>;

// A false result from next() is skipped, not treated as the end; the loop still stops, because a
// failed next() sets the cursor to 0.
std::vector<std::pair<std::string, int>> iterate(StringMap& map) {
  std::vector<std::pair<std::string, int>> seen;
  CByteStringBuf<128> key;
  int value = 0;
  std::int32_t cursor = map.first();
  while (cursor != 0) {
    if (map.next(cursor, &key, &value)) seen.emplace_back(toStdString(key), value);
  }
  return seen;
}

std::vector<int> iterateValues(IntMap& map) {
  std::vector<int> seen;
  int value = 0;
  std::int32_t cursor = map.first();
  while (cursor != 0) {
    if (map.next(cursor, nullptr, &value)) seen.push_back(value);
  }
  return seen;
}

// Strings hash to their byte sum modulo 200, so letter order has no effect: 97 + 98 = 195 for both
// "ab" and "ba".
TEST(HashMapTest, HashFunctions) {
  EXPECT_EQ(hashString("ab"_bs), 195);
  EXPECT_EQ(hashString("ba"_bs), 195);
  EXPECT_EQ(hashString(""_bs), 0);
  EXPECT_EQ(hashString("\xFF\xFF"_bs), (255 + 255) % 200);  // bytes are unsigned
  EXPECT_EQ(hashInt(205), 5);
  // 4294967295 % 200 = 95; a signed remainder would give -1, which is no bucket index.
  EXPECT_EQ(hashInt(static_cast<std::uint32_t>(-1)), static_cast<std::int32_t>(0xFFFFFFFFu % 200));
}

TEST(HashMapTest, FindInsertReplaceRemove) {
  StringMap map;
  int out = -1;
  EXPECT_FALSE(map.find("a"_bs, &out));
  map.insertOrReplace("a"_bs, 1);
  map.insertOrReplace("b"_bs, 2);
  EXPECT_TRUE(map.find("a"_bs, &out));
  EXPECT_EQ(out, 1);
  EXPECT_TRUE(map.find("b"_bs, nullptr));
  map.insertOrReplace("a"_bs, 10);
  EXPECT_TRUE(map.find("a"_bs, &out));
  EXPECT_EQ(out, 10);
  // get() returns a reference to the stored value, so the 10 becomes 15 in place.
  map.get("a"_bs) += 5;
  EXPECT_TRUE(map.find("a"_bs, &out));
  EXPECT_EQ(out, 15);
  map.remove("a"_bs);
  map.remove("absent"_bs);
  EXPECT_FALSE(map.find("a"_bs, &out));
  EXPECT_TRUE(map.find("b"_bs, &out));

  // An absent key's get() touches no entry.
  map.get("zz"_bs) = 99;
  EXPECT_FALSE(map.find("zz"_bs, nullptr));

  map.clear();
  EXPECT_EQ(map.first(), 0);
}

// Both keys hash to 195, which puts them in one chain where only insertion order separates them.
TEST(HashMapTest, KeysSharingABucketIterateInInsertionOrder) {
  StringMap map;
  map.insertOrReplace("ba"_bs, 1);
  map.insertOrReplace("ab"_bs, 2);
  EXPECT_EQ(iterate(map), (std::vector<std::pair<std::string, int>>{{"ba", 1}, {"ab", 2}}));

  // Replacing keeps the place; removing and inserting again moves it to the end of its chain.
  map.insertOrReplace("ba"_bs, 3);
  EXPECT_EQ(iterate(map), (std::vector<std::pair<std::string, int>>{{"ba", 3}, {"ab", 2}}));
  map.remove("ba"_bs);
  map.insertOrReplace("ba"_bs, 4);
  EXPECT_EQ(iterate(map), (std::vector<std::pair<std::string, int>>{{"ab", 2}, {"ba", 4}}));
}

// The keys fall in buckets 5, 3, 3, 199 and 0, hence the expected order.
TEST(HashMapTest, IterationRunsByBucketNotByInsertion) {
  IntMap map;
  map.insertOrReplace(5, 50);
  map.insertOrReplace(3, 30);
  map.insertOrReplace(203, 31);  // bucket 3, after key 3
  map.insertOrReplace(199, 199);
  map.insertOrReplace(0, 0);
  EXPECT_EQ(iterateValues(map), (std::vector<int>{0, 30, 31, 50, 199}));
}

// Key 7 takes serial 1, the replace uses up 2, and key 8 gets 3, so the cursor jumps from 1 to 3.
TEST(HashMapTest, SerialsGrowWithEveryInsertEvenAReplace) {
  IntMap map;
  map.insertOrReplace(7, 1);
  EXPECT_EQ(map.first(), 1);
  map.insertOrReplace(7, 2);  // counter moves, serial stays
  map.insertOrReplace(8, 3);
  std::int32_t cursor = map.first();
  EXPECT_EQ(cursor, 1);
  int value = 0;
  map.next(cursor, nullptr, &value);
  EXPECT_EQ(cursor, 3);
}

TEST(HashMapTest, RemovingTheEntryAboutToBeReturnedEndsTheIteration) {
  IntMap map;
  for (std::uint32_t k : {1u, 2u, 3u}) map.insertOrReplace(k, static_cast<int>(k));
  std::int32_t cursor = map.first();
  int value = 0;
  EXPECT_TRUE(map.next(cursor, nullptr, &value));
  // The cursor already names key 2 here. With that entry gone the walk cannot go on, so key 3 is
  // never reached and the output value stays untouched.
  map.remove(2);
  value = -1;
  EXPECT_FALSE(map.next(cursor, nullptr, &value));
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(value, -1);
}

TEST(HashMapTest, IterationSurvivesOtherChangesAndInterleavedIterations) {
  IntMap map;
  // Keys 0, 37 ... 333 land in ten different buckets. Key 222 is in bucket 22, so the first three
  // values are 0, 6 and 1.
  for (std::uint32_t k = 0; k < 10; ++k) map.insertOrReplace(k * 37, static_cast<int>(k));
  std::vector<int> seen;
  int value = 0;
  std::int32_t cursor = map.first();
  while (cursor != 0) {
    if (!map.next(cursor, nullptr, &value)) break;
    seen.push_back(value);
    if (seen.size() == 3) {
      // Another walk in between loses the fast position; the cursor still finds its entry.
      EXPECT_EQ(iterateValues(map).size(), 10u);
      map.remove(0);  // already returned
    }
  }
  EXPECT_EQ(seen.size(), 10u);
}

// The stored key holds 128 of the 200 bytes, yet inserting the long key again replaces the entry
// instead of adding a second one.
TEST(HashMapTest, LongStringKeysAreCutButStillFound) {
  StringMap map;
  const std::string longKey(200, 'k');
  const CByteString key = CByteString::fromChars(longKey.data(), 200);
  map.insertOrReplace(key, 1);
  map.insertOrReplace(key, 2);
  int out = 0;
  EXPECT_TRUE(map.find(key, &out));
  EXPECT_EQ(out, 2);
  EXPECT_EQ(iterate(map).size(), 1u);
  EXPECT_EQ(iterate(map)[0].first.size(), 128u);
}

TEST(HashMapTest, HandleKeys) {
  int a = 0, b = 0;
  CHashMap<int*, int> map;
  map.insertOrReplace(&a, 1);
  map.insertOrReplace(&b, 2);
  int out = 0;
  EXPECT_TRUE(map.find(&b, &out));
  EXPECT_EQ(out, 2);
  EXPECT_FALSE(map.find(nullptr, &out));
}

}  // namespace
