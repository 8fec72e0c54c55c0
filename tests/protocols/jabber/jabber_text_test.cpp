#include "protocols/jabber/jabber_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace jabber_text;

int32_t fit(const std::string& s, int32_t limit) {
  return utf8FitLength(s.data(), static_cast<int32_t>(s.size()), limit);
}

TEST(JabberText, CutsNeverSplitACharacter) {
  const std::string text =
      "a\xC3\xA9"
      "b\xE2\x82\xAC"
      "c\xF0\x9F\x98\x80";  // a é b € c 😀
  const struct {
    int32_t limit, expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 1},  {3, 3},  {4, 4},   {5, 4},   {6, 4}, {7, 7},
               {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 12}, {99, 12}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(fit(text, c.limit), c.expected) << "limit " << c.limit;
  // Broken input (a run of continuation bytes) is cut where the limit says.
  EXPECT_EQ(fit(std::string(10, '\x80'), 6), 6);
}

TEST(JabberText, EscapedCutKeepsTheEscapedFormWithinTheLimit) {
  const struct {
    const char* text;
    int32_t limit, expected;
  } cases[] = {
      {"abc", 10, 3},
      {"a&b", 5, 1},  // "a&amp;" needs 6
      {"a&b", 6, 2},
      {"a&b", 7, 3},
      {"<<", 4, 1},
      {"\"x", 5, 0},
      {"\xC3\xA9\xC3\xA9", 3, 2},  // é é: the second é would be split
  };
  for (const auto& c : cases) {
    std::string s = c.text;
    EXPECT_EQ(escapedFitLength(s.data(), static_cast<int32_t>(s.size()), c.limit), c.expected)
        << c.text << " / " << c.limit;
  }
}

TEST(JabberText, BoundedAppendGrowsUpToItsLimitAndStopsAtACharacter) {
  CByteString* heap = newByteString(4);
  ASSERT_TRUE(appendBounded(heap, "abc", 3, 10));
  ASSERT_TRUE(appendBounded(heap, "defgh", 5, 10));  // grows past the first capacity
  EXPECT_EQ(std::string(heap->data(), heap->length()), "abcdefgh");
  ASSERT_TRUE(appendBounded(heap, "\xC3\xA9\xC3\xA9", 4, 10));  // room for one é only
  EXPECT_EQ(std::string(heap->data(), heap->length()), "abcdefgh\xC3\xA9");
  ASSERT_TRUE(appendBounded(heap, "z", 1, 10));
  EXPECT_EQ(heap->length(), 10);
  clearHeap(heap);
  EXPECT_EQ(heap->length(), 0);
  delete heap;
}

}  // namespace
