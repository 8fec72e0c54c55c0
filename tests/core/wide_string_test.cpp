/*
 * Tests the wide string in its fixed-capacity, heap and alias forms. An assignment that is too
 * long is cut at the capacity, while an append that does not fit as a whole changes nothing. The
 * other cases cover comparing, taking bytes as units, and the search for a last character.
 */
#include "core/wide_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/core/string_printers.h"

namespace {

std::u16string str(const CWString& s) { return toStdU16(s); }

TEST(WideStringTest, SharesTheCutAndAllOrNothingRules) {
  CWStringBuf<4> buf;
  EXPECT_EQ(buf.kind(), STRING_KIND_INLINE);
  EXPECT_EQ(buf.capacity(), 4);
  buf.assign(u"abcdef"_ws);
  EXPECT_EQ(str(buf), u"abcd");
  buf.assign(u"ab"_ws);
  buf.append(u"xyz"_ws);
  EXPECT_EQ(str(buf), u"ab");
  // Two of the four units are free: xyz needed three and was refused whole, while -7 needs exactly
  // two.
  buf.appendDecimal(-7);
  EXPECT_EQ(str(buf), u"ab-7");
  buf.appendDecimal(1);
  EXPECT_EQ(str(buf), u"ab-7");
}

TEST(WideStringTest, CompareUsesUnsignedUnits) {
  EXPECT_EQ(u"b"_ws.compare(u"aa"_ws), -1);
  // As a signed 16-bit value U+FFFF would be -1 and sort before the letter.
  EXPECT_EQ(u"\xFFFF"_ws.compare(u"a"_ws), 1);
  EXPECT_EQ(u"ABC"_ws.compareIgnoreCase(u"abc"_ws), 0);
  // Case is ignored for ABC but not for these accented letters, so 0xC9 sorts below 0xE9.
  EXPECT_EQ(u"\u00C9"_ws.compareIgnoreCase(u"\u00E9"_ws), -1);
}

TEST(WideStringTest, CStringAndBytes) {
  CWStringBuf<5> buf;
  buf.assignCString(u"wide text");
  EXPECT_EQ(str(buf), u"wide ");
  buf.assignCString(nullptr);
  EXPECT_EQ(buf.length(), 0);

  // Bytes become units of the same value, with no code-page conversion.
  buf.assignBytes("a\xE9\x80z"_bs);
  EXPECT_EQ(str(buf), u"a\u00E9\u0080z");
  buf.assignBytes("123456"_bs);
  EXPECT_EQ(str(buf), u"12345");

  const CWStringBuf<5> copy(buf);
  EXPECT_EQ(str(copy), u"12345");
  CWStringBuf<8> terminated(u"ab"_ws);
  EXPECT_EQ(terminated.cStr()[2], u'\0');
}

TEST(WideStringTest, FindLastCharMatchesLowBytes) {
  struct Case {
    CWString text;
    char16_t c;
    std::int32_t expected;
  };
  const Case cases[] = {
      {u"/abc"_ws, u'/', 0},
      {u"a/b/c"_ws, u'/', 3},
      {u"abc"_ws, u'/', -1},
      {u""_ws, u'/', -1},
      {u"a\u012Fb"_ws, u'/', 1},  // U+012F has the low byte of '/'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.findLastChar(c.c), c.expected) << testing::PrintToString(c.text);
  }
}

TEST(WideStringTest, HeapAndAlias) {
  std::unique_ptr<CWString> heap(newWString(10));
  ASSERT_NE(heap, nullptr);
  CWString alias = CWString::aliasOf(*heap);
  alias.assign(u"hello"_ws);
  // The length is held to the capacity of 10, and the heap string reports it too, because an alias
  // works on the same storage.
  alias.setLength(25);
  EXPECT_EQ(alias.length(), 10);
  EXPECT_EQ(heap->length(), 10);
  alias.setLength(5);
  EXPECT_EQ(str(*heap), u"hello");
  EXPECT_EQ(str(heap->left(2)), u"he");
  EXPECT_EQ(str(heap->mid(1, 3)), u"ell");
  EXPECT_EQ(newWString(-3), nullptr);
}

}  // namespace
