/*
 * Checks how byte strings of fixed capacity behave at their limits, and how the kind of a string
 * decides whether it can be written. Inline buffers and aliases take changes; literals and views
 * ignore them, and a heap string is changed through an alias or its own heap calls. The tests are
 * independent: they set up small strings, often with room for one byte too few, and compare the
 * text through str(). The last one covers the helpers that read and write 32-bit numbers as bytes.
 */
#include "core/byte_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/byte_order.h"
#include "core/wide_string.h"
#include "tests/core/string_printers.h"

namespace {

// Goes by the length and not up to a NUL, which the comparison of kBlock depends on.
std::string str(const CByteString& s) { return toStdString(s); }

// With room for 4, assigning 6 bytes keeps the first 4. Appending 3 bytes to "ab" would need 5, so
// nothing is added, while "cd" fits exactly.
TEST(ByteStringTest, AssignmentIsCutAtTheCapacityAndAppendIsAllOrNothing) {
  CByteStringBuf<4> buf;
  EXPECT_EQ(buf.kind(), STRING_KIND_INLINE);
  EXPECT_EQ(buf.capacity(), 4);
  EXPECT_EQ(buf.length(), 0);

  buf.assign("abcdef"_bs);
  EXPECT_EQ(str(buf), "abcd");

  buf.assign("ab"_bs);
  buf.append("xyz"_bs);
  EXPECT_EQ(str(buf), "ab");
  buf.append("cd"_bs);
  EXPECT_EQ(str(buf), "abcd");
  buf.appendChar('e');
  EXPECT_EQ(str(buf), "abcd");

  // A negative count or length is ignored: it is neither read as "up to the NUL" nor taken as 0,
  // so the full text stays.
  buf.assignChars("zz", -1);
  buf.appendChars("zz", -1);
  buf.setLength(-1);
  EXPECT_EQ(str(buf), "abcd");
  // A source inside the same buffer is moved safely.
  buf.assign(buf.midFrom(1));
  EXPECT_EQ(str(buf), "bcd");
  buf.append(buf.left(1));
  EXPECT_EQ(str(buf), "bcdb");
  // A length beyond the capacity ends at the capacity, so 100 gives 4.
  buf.setLength(100);
  EXPECT_EQ(buf.length(), 4);
  buf.clear();
  EXPECT_TRUE(buf.isEmpty());
}

// Protocol keywords and binary blocks are constants in read-only data.
constexpr CByteString kKeyword = "USR"_bs;
// The length comes from the literal itself, so the NUL bytes at both ends count and the block has
// 3 bytes.
constexpr CByteString kBlock = "\x00\x01\x00"_bs;
// Being checked at compile time, this also proves that the constants need no code to run at
// start-up.
static_assert(kKeyword.length() == 3 && kBlock.length() == 3);
static_assert(kKeyword.kind() == STRING_KIND_LITERAL && kKeyword.capacity() == 0);

TEST(ByteStringTest, LiteralsAreNeverWritten) {
  // The copy still refers to the constant's bytes and keeps its kind. If any of the three calls
  // below wrote, it would write into constant data.
  CByteString literal = kKeyword;
  literal.append("X"_bs);
  literal.setLength(0);
  literal.fill('z');
  EXPECT_EQ(str(literal), "USR");
  EXPECT_EQ(str(kBlock), std::string("\0\1\0", 3));
}

TEST(ByteStringTest, NulBytesAreOrdinaryCharacters) {
  CByteStringBuf<8> buf;
  buf.assign("a\0b"_bs);
  EXPECT_EQ(buf.length(), 3);
  EXPECT_EQ(buf.findChar('b'), 2);
  // The comparison goes on behind the NUL and finds 'b' below 'c'. One that stopped at the NUL
  // would call the two equal.
  EXPECT_EQ(buf.compare("a\0c"_bs), -1);
}

TEST(ByteStringTest, TerminateStoresNoNulPastAFullBuffer) {
  // A raw alias shows exactly where the NUL would land.
  char raw[5] = {'#', '#', '#', '#', '#'};
  CByteString full;
  // Length 0 and capacity 4 on an array of 5, so raw[4] lies just outside the string and shows a
  // write that goes too far.
  full.initAliasRaw(raw, 0, 4);
  full.assign("abcd"_bs);
  // The text is returned in place. With all 4 bytes in use there is no room for a NUL, so the
  // result must be read together with the length.
  EXPECT_EQ(full.cStr(), raw);
  EXPECT_EQ(raw[4], '#');
  full.setLength(2);
  full.terminate();
  // At length 2 there is room, and the NUL replaces the 'c' without counting towards the length.
  EXPECT_EQ(raw[2], '\0');
  EXPECT_EQ(full.length(), 2);

  CByteStringBuf<4> buf;
  buf.assign("abcd"_bs);
  // The count is given so that the check does not depend on a NUL behind a full buffer.
  EXPECT_EQ(std::string(buf.cStr(), 4), "abcd");
  buf.assign("ab"_bs);
  EXPECT_STREQ(buf.cStr(), "ab");
}

TEST(ByteStringTest, CopyOfABufferIsCutAndIndependent) {
  CByteStringBuf<8> source;
  source.assign("abcdefgh"_bs);
  CByteStringBuf<8> copy(source);
  // Changing the source after the copy shows that the copy has bytes of its own.
  source.assign("x"_bs);
  EXPECT_EQ(str(copy), "abcdefgh");
  EXPECT_EQ(copy.data() == source.data(), false);

  // A buffer with less room takes what fits: 3 of the 8 bytes.
  CByteStringBuf<3> small(copy);
  EXPECT_EQ(str(small), "abc");
  small = "zz"_bs;
  EXPECT_EQ(str(small), "zz");
  // Source and target are the same object here, and the text must come through unchanged.
  small = small;
  EXPECT_EQ(str(small), "zz");
}

// Length decides first, so "b" comes before "aa"; this is not dictionary order. Only strings of
// equal length are compared byte by byte, as unsigned values: 0xE9 is 233 and ranks above 'z' at
// 122, where a signed char would make it negative.
TEST(ByteStringTest, CompareOrdersShorterFirstThenUnsignedBytes) {
  struct Case {
    CByteString a, b;
    int expected;
  };
  const Case cases[] = {
      {"b"_bs, "aa"_bs, -1},    {"aa"_bs, "b"_bs, 1},      {"abc"_bs, "abd"_bs, -1},
      {"abd"_bs, "abc"_bs, 1},  {"abc"_bs, "abc"_bs, 0},   {"\xE9"_bs, "z"_bs, 1},
      {""_bs, ""_bs, 0},        {""_bs, "a"_bs, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.compare(c.b), c.expected) << str(c.a) << " vs " << str(c.b);
  }

  // '[' is 0x5B and '{' is 0x7B, the same distance of 0x20 that separates a capital from its small
  // letter. They must stay different, so folding has to check for letters first.
  const Case ignoring[] = {
      {"ABC"_bs, "abc"_bs, 0}, {"abC"_bs, "ABd"_bs, -1}, {"["_bs, "{"_bs, -1},
      {"\xC9"_bs, "\xE9"_bs, -1},  // only ASCII letters fold
  };
  for (const Case& c : ignoring) {
    EXPECT_EQ(c.a.compareIgnoreCase(c.b), c.expected) << str(c.a) << " vs " << str(c.b);
  }
}

TEST(ByteStringTest, ToLowerAsciiChangesOnlyAsciiCapitals) {
  CByteStringBuf<16> buf;
  // '@' and '[' are the direct neighbours of 'A' and 'Z', so a range that is off by one would
  // change them. The byte 0xC9 is outside ASCII and stays.
  buf.assign("MiXeD@[Z]\xC9"_bs);
  buf.toLowerAscii();
  EXPECT_EQ(str(buf), "mixed@[z]\xC9");
}

TEST(ByteStringTest, NumbersAreAppendedWhole) {
  CByteStringBuf<64> buf;
  buf.appendDecimal(0);
  buf.appendChar(' ');
  buf.appendDecimal(-42);
  buf.appendChar(' ');
  // The magnitude of this value does not fit a signed 64-bit integer, so simply negating it before
  // taking the digits would overflow.
  buf.appendDecimal(INT64_MIN);
  buf.appendChar(' ');
  buf.appendUnsigned(255, CByteString::RADIX_HEX);
  buf.appendChar(' ');
  buf.appendUnsignedUpper(0xABCDEFull, CByteString::RADIX_HEX);
  buf.appendChar(' ');
  buf.appendUnsigned(UINT64_MAX, CByteString::RADIX_DECIMAL);
  buf.appendUnsigned(5, 7);  // unknown radix code
  EXPECT_EQ(str(buf), "0 -42 -9223372036854775808 ff ABCDEF 18446744073709551615");

  CByteStringBuf<4> small;
  small.assign("ab"_bs);
  // "ab" and "123" need 5 bytes with room for 4, so no digit is written; a cut number would read
  // as a different one. "-1" fits exactly.
  small.appendDecimal(123);
  EXPECT_EQ(str(small), "ab");
  small.appendDecimal(-1);
  EXPECT_EQ(str(small), "ab-1");

  small.assignDecimal(77);
  EXPECT_EQ(str(small), "77");
  small.assignUnsignedUpper(0xBEEF, CByteString::RADIX_HEX);
  EXPECT_EQ(str(small), "BEEF");
}

// The width counts digits: shorter numbers get leading zeros, and a number that needs more than
// the width adds nothing, as 0x1a does at width 1. In the rows below, radix code 0 gives base 2,
// code 1 base 8 and code 3 base 16, while codes 4 and -1 are refused.
TEST(ByteStringTest, AppendPaddedWritesExactlyWidthCharacters) {
  struct Case {
    std::uint32_t value;
    std::int32_t radix, width;
    const char* expected;
  };
  const Case cases[] = {
      {0x1a, 3, 8, "0000001a"}, {0x1a, 3, 1, ""},     {0x1a, 3, 2, "1a"},
      {5, 0, 4, "0101"},        {8, 1, 3, "010"},     {7, 2, 3, "007"},
      {0, 2, 1, "0"},           {0, 2, 0, ""},        {7, 4, 3, ""},
      {7, -1, 3, ""},           {0xFFFFFFFFu, 3, 8, "ffffffff"},
  };
  for (const Case& c : cases) {
    CByteStringBuf<16> buf;
    buf.appendPadded(c.value, c.radix, c.width);
    EXPECT_EQ(str(buf), c.expected) << c.value << " radix " << c.radix << " width " << c.width;
  }
  // Two bytes are used and four are asked for, 6 in all with room for 5, so the padded number is
  // left out whole.
  CByteStringBuf<5> tight;
  tight.assign("ab"_bs);
  tight.appendPadded(1, 2, 4);
  EXPECT_EQ(str(tight), "ab");
}

// Each byte counts as its code minus that of '0', whatever it is. In "12x" the 'x' is 120 - 48 =
// 72, giving 72 + 20 + 100 = 192; in "-1" the '-' is 45 - 48 = -3, giving 1 - 30 = -29. Sums wrap
// at 32 bits, so 4294967295 comes out as -1. Callers that need real numbers must check the text
// first.
TEST(ByteStringTest, ParseDecimalReadsDigitsFromTheRightWithoutChecks) {
  struct Case {
    CByteString text;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"0"_bs, 0},
      {"1234"_bs, 1234},
      {"12x"_bs, 192},
      {"-1"_bs, -29},
      {"2147483647"_bs, 2147483647},
      {"4294967295"_bs, -1},
      {"4294967296"_bs, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no row expects, so a result that was not stored would show.
    std::int32_t out = 99;
    EXPECT_EQ(c.text.parseDecimal(&out), c.expected) << str(c.text);
    EXPECT_EQ(out, c.expected);
  }
  // Far more digits than 32 bits hold: the weight wraps to 0 (10^32 is a multiple of 2^32), so
  // digits beyond the 32nd from the right add nothing.
  const CByteString many = "77777777777777777777777777777777777777771234"_bs;
  EXPECT_EQ(many.parseDecimal(nullptr), many.right(32).parseDecimal(nullptr));

  std::int32_t untouched = 5;
  // Empty text returns 0 but leaves the output alone, unlike the text "0", which stores 0.
  EXPECT_EQ(""_bs.parseDecimal(&untouched), 0);
  EXPECT_EQ(untouched, 5);
  EXPECT_EQ("42"_bs.parseDecimal(nullptr), 42);
}

TEST(ByteStringTest, FindLocatesNeedlesAndBytes) {
  const CByteString text = "abcabcab"_bs;
  EXPECT_EQ(text.find("cab"_bs), 2);
  // An empty needle is found at the start of the text, yet findFrom() with a start equal to the
  // length gives -1 even for an empty needle.
  EXPECT_EQ(text.find(""_bs), 0);
  EXPECT_EQ(text.find("abd"_bs), -1);
  EXPECT_EQ(text.find("abcabcabc"_bs), -1);
  EXPECT_EQ(text.findFrom(3, "ab"_bs), 3);
  // The result counts from the start of the whole text and not from the starting position:
  // searching from 4 finds the match at 6.
  EXPECT_EQ(text.findFrom(4, "ab"_bs), 6);
  EXPECT_EQ(text.findFrom(7, "ab"_bs), -1);
  EXPECT_EQ(text.findFrom(8, ""_bs), -1);
  EXPECT_EQ(text.findFrom(-1, "ab"_bs), -1);
  EXPECT_EQ(text.findChar('c'), 2);
  EXPECT_EQ(text.findChar('z'), -1);
  EXPECT_EQ(""_bs.findChar('a'), -1);
  // A needle found only at the very end, after partial matches.
  EXPECT_EQ("aaaab"_bs.find("aab"_bs), 2);
}

TEST(ByteStringTest, EraseAndReplaceKeepTheTextWithinBounds) {
  struct EraseCase {
    std::int32_t pos, n;
    const char* expected;
  };
  // A range that reaches past the end is refused, not shortened: 2 and 3 on four bytes would end
  // at 5, so nothing is erased. Negative values are refused too.
  const EraseCase erases[] = {
      {2, 2, "ab"}, {2, 3, "abcd"}, {0, 1, "bcd"}, {3, 0, "abcd"},
      {4, 0, "abcd"}, {-1, 1, "abcd"}, {1, -1, "abcd"},
  };
  for (const EraseCase& c : erases) {
    CByteStringBuf<8> buf;
    buf.assign("abcd"_bs);
    buf.erase(c.pos, c.n);
    EXPECT_EQ(str(buf), c.expected) << c.pos << "," << c.n;
  }

  struct ReplaceCase {
    std::int32_t pos, n;
    CByteString with;
    const char* expected;
  };
  // A count of 0 inserts, also at the very end, and an empty replacement deletes. The range must
  // lie inside the text, so 3 and 2 on four bytes change nothing.
  const ReplaceCase replaces[] = {
      {1, 2, "XYZ"_bs, "aXYZd"}, {0, 4, ""_bs, ""},        {4, 0, "ef"_bs, "abcdef"},
      {1, 1, "123456"_bs, "abcd"},  // 9 bytes do not fit in 8
      {3, 2, "x"_bs, "abcd"},       {-1, 0, "x"_bs, "abcd"},  {0, 0, "12"_bs, "12abcd"},
  };
  for (const ReplaceCase& c : replaces) {
    CByteStringBuf<8> buf;
    buf.assign("abcd"_bs);
    buf.replace(c.pos, c.n, c.with);
    EXPECT_EQ(str(buf), c.expected) << c.pos << "," << c.n << " " << str(c.with);
  }

  // The replacement is a view of the same text, which the move must not spoil.
  CByteStringBuf<16> self;
  self.assign("abcdef"_bs);
  // The replacement "cdef" lies in the part that must move 3 places to the right to make room. The
  // result is "cdef" followed by the old "bcdef", which comes out only if the view's bytes are not
  // overwritten before they are used.
  self.replace(0, 1, self.midFrom(2));
  EXPECT_EQ(str(self), "cdefbcdef");
}

TEST(ByteStringTest, FillOverwritesTheText) {
  CByteStringBuf<8> buf;
  buf.assign("secret"_bs);
  // Changes the bytes but not the length: six stars, although there is room for eight.
  buf.fill('*');
  EXPECT_EQ(str(buf), "******");
}

TEST(ByteStringTest, ViewsAreBoundedSlicesOfTheSource) {
  const CByteString text = "abcdef"_bs;
  struct Case {
    CByteString view;
    const char* expected;
  };
  // Unlike erase(), these calls shorten a count that is too large. Negative values and starts past
  // the end give an empty view.
  const Case cases[] = {
      {text.left(2), "ab"},      {text.left(10), "abcdef"}, {text.left(-3), ""},
      {text.right(2), "ef"},     {text.right(10), "abcdef"}, {text.right(-1), ""},
      {text.midFrom(4), "ef"},   {text.midFrom(6), ""},     {text.midFrom(7), ""},
      {text.midFrom(-1), ""},    {text.mid(1, 3), "bcd"},   {text.mid(4, 10), "ef"},
      {text.mid(2, -1), ""},     {text.mid(9, 1), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.view.kind(), STRING_KIND_VIEW);
    EXPECT_EQ(str(c.view), c.expected);
  }
  // No bytes are copied; the view points into the source and so depends on its storage.
  EXPECT_EQ(text.mid(1, 3).data(), text.data() + 1);

  // A view is never written.
  CByteString view = text.left(3);
  view.append("x"_bs);
  view.assign("zz"_bs);
  view.setLength(1);
  view.toLowerAscii();
  // Four attempts to change the view leave both its bytes and its length as they were.
  EXPECT_EQ(str(view), "abc");
  EXPECT_EQ(view.capacity(), 0);
}

TEST(ByteStringTest, CopiesNeverOwn) {
  CByteStringBuf<8> buf;
  buf.assign("abc"_bs);
  // The reference to the base type selects the copy constructor of CByteString, which gives a
  // view, and not that of the buffer, which copies the bytes.
  const CByteString& base = buf;
  CByteString copy(base);
  EXPECT_EQ(copy.kind(), STRING_KIND_VIEW);
  EXPECT_EQ(str(copy), "abc");
  copy.append("d"_bs);
  EXPECT_EQ(str(buf), "abc");

  const CByteString literal = "lit"_bs;
  EXPECT_EQ(literal.kind(), STRING_KIND_LITERAL);
  // A copy of a literal stays a literal, since the bytes of a string constant last as long as the
  // program.
  CByteString literalCopy(literal);
  EXPECT_EQ(literalCopy.kind(), STRING_KIND_LITERAL);
}

TEST(ByteStringTest, CStringAndRawViews) {
  EXPECT_EQ(str(CByteString::fromCString("hello")), "hello");
  EXPECT_EQ(CByteString::fromCString(nullptr).length(), 0);
  CByteString v;
  EXPECT_EQ(v.kind(), STRING_KIND_VIEW);
  EXPECT_EQ(v.length(), 0);
  v.initView("abcdef", 3);
  EXPECT_EQ(str(v), "abc");
  // A negative length gives an empty view here and is not ignored, as it is by setLength().
  v.initView("abc", -2);
  EXPECT_EQ(v.length(), 0);
  CByteStringBuf<4> buf;
  buf.assign("wxyz"_bs);
  v.initViewOf(buf);
  EXPECT_EQ(str(v), "wxyz");
  v.initEmptyView();
  EXPECT_EQ(v.length(), 0);
}

TEST(ByteStringTest, FormatDirectives) {
  const CByteStringBuf<8> name("Ann"_bs);
  CByteStringBuf<64> out;
  // %S takes a byte string and %s a C string. The int -1 is widened with its sign to 64 bits
  // before %x, hence sixteen f's.
  out.format("%%|%S|%s|%d|%x|%x|%d"_bs, &name, "txt", -12, 255, -1, 0);
  EXPECT_EQ(str(out), "%|Ann|txt|-12|ff|ffffffffffffffff|0");

  // An unknown directive prints its letter and uses up no argument, so %d still gets the 7.
  out.format("%q%d"_bs, 7);
  EXPECT_EQ(str(out), "q7");
  out.assign("pre"_bs);
  // When appending, the same unknown directive stops the whole call: neither "q" nor the number
  // reaches the text.
  out.appendFormat("%q%d"_bs, 7);
  EXPECT_EQ(str(out), "pre");

  out.format("a%"_bs);
  EXPECT_EQ(str(out), "a");

  // References work as well as pointers, and unsigned values are taken as 32-bit.
  out.format("%S=%x"_bs, name, 0xFFFFFFFFu);
  // The unsigned value is read as 32 bits with a sign, which makes it -1, and then widened as
  // above.
  EXPECT_EQ(str(out), "Ann=ffffffffffffffff");

  // A missing or mismatched argument appends nothing instead of reading garbage.
  out.format("[%d][%S][%s]"_bs, "text");
  // The C string is used up by %d, which cannot print it, so nothing is left for %S and %s.
  EXPECT_EQ(str(out), "[][][]");
  out.format("[%s]"_bs, static_cast<const char*>(nullptr));
  EXPECT_EQ(str(out), "[]");
}

TEST(ByteStringTest, FormatSkipsPiecesThatDoNotFitAndKeepsLaterOnes) {
  CByteStringBuf<6> out;
  const CByteStringBuf<16> longer("0123456789"_bs);
  // With room for 6, the 10 digits after "ab" are skipped, "cd" still fits, and the 5 digits of
  // 12345 would make 9. Each piece is judged by itself, so a later one can appear without an
  // earlier one.
  out.format("ab%Scd%d"_bs, &longer, 12345);
  EXPECT_EQ(str(out), "abcd");
  out.format("ab%dc"_bs, 123456);
  EXPECT_EQ(str(out), "abc");
  // "abc" with 1234 would need 7 bytes and is skipped, while 12 brings the text to 5.
  out.appendFormat("%d%d"_bs, 1234, 12);
  EXPECT_EQ(str(out), "abc12");
}

TEST(ByteStringTest, LowBytesOfWideText) {
  CByteStringBuf<4> buf;
  buf.assignLowBytes(u"h\u0141st"_ws);  // U+0141 keeps only 0x41
  EXPECT_EQ(str(buf), "hAst");
  buf.assignLowBytes(u"abcdef"_ws);
  EXPECT_EQ(str(buf), "abcd");
  buf.assign("ab"_bs);
  // The rule is the same as for bytes: an assignment is cut, and an append that does not fit is
  // dropped whole.
  buf.appendLowBytes(u"xyz"_ws);
  EXPECT_EQ(str(buf), "ab");
  buf.appendLowBytes(u"xy"_ws);
  EXPECT_EQ(str(buf), "abxy");
}

TEST(ByteStringTest, HeapStringsAreWrittenThroughAliases) {
  std::unique_ptr<CByteString> heap(newByteString(10));
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->kind(), STRING_KIND_HEAP);
  EXPECT_EQ(heap->capacity(), 10);
  EXPECT_EQ(heap->length(), 0);
  // A negative capacity gives null instead of a string, so the result must be checked before use.
  EXPECT_EQ(newByteString(-1), nullptr);

  heap->append("direct"_bs);  // a heap string is written only through an alias
  EXPECT_EQ(heap->length(), 0);

  // The alias shares the heap string's buffer and its length, so changes made through it show in
  // *heap at once.
  CByteString alias = CByteString::aliasOf(*heap);
  EXPECT_EQ(alias.kind(), STRING_KIND_ALIAS);
  EXPECT_EQ(alias.capacity(), 10);
  alias.assign("hello"_bs);
  EXPECT_EQ(str(*heap), "hello");
  // Cut to the capacity of 10, and the heap string's length follows. Only the lengths are checked,
  // since nothing has been written behind "hello".
  alias.setLength(25);
  EXPECT_EQ(alias.length(), 10);
  EXPECT_EQ(heap->length(), 10);
  alias.setLength(3);
  EXPECT_EQ(str(*heap), "hel");

  // The second alias starts from the shared length of 3, so "hel" and "p!" give "help!".
  CByteString second = CByteString::copyAlias(alias);
  second.append("p!"_bs);
  EXPECT_EQ(str(*heap), "help!");
  EXPECT_EQ(CByteString::copyAlias("notalias"_bs).kind(), STRING_KIND_VIEW);

  // An alias cannot claim more room than the buffer has.
  CByteString wide;
  wide.initAlias(*heap, 1000);
  EXPECT_EQ(wide.capacity(), 10);
  // Ten bytes behind the five in use would need 15 with room for 10, so the append is dropped
  // although 1000 was asked for.
  wide.append("0123456789"_bs);
  EXPECT_EQ(heap->length(), 5);

  // Aliases of anything but a heap string are refused.
  CByteStringBuf<4> buf;
  CByteString notAlias;
  notAlias.initAlias(buf, 4);
  EXPECT_EQ(notAlias.kind(), STRING_KIND_VIEW);
}

TEST(ByteStringTest, RawAliasesWriteIntoTheCallersBuffer) {
  char raw[6] = {'a', 'b', '#', '#', '#', '#'};
  CByteString alias;
  // Length 2 and capacity 4 on an array of 6: the first two bytes already count as text, and the
  // last two show any write past the limit.
  alias.initAliasRaw(raw, 2, 4);
  alias.append("cd"_bs);
  alias.append("e"_bs);
  EXPECT_EQ(std::string(raw, 6), "abcd##");
  EXPECT_EQ(alias.length(), 4);
  // A starting length above the capacity is cut to it, so 9 becomes 3.
  alias.initAliasRaw(raw, 9, 3);
  EXPECT_EQ(alias.length(), 3);
}

TEST(ByteStringTest, CopyToHeapGrowHeapAndClone) {
  CByteString* heap = newByteString(4);
  heap->copyToHeap("abcd"_bs);
  EXPECT_EQ(str(*heap), "abcd");
  // Unlike an assignment to a buffer, this copy is not cut: five bytes do not fit in four, and the
  // old text stays.
  heap->copyToHeap("abcde"_bs);
  EXPECT_EQ(str(*heap), "abcd");

  // A string that is already large enough comes back as the same object.
  EXPECT_EQ(heap->growHeap(3), heap);
  // The result replaces the pointer, and only that one is used and deleted from here on.
  heap = heap->growHeap(100);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(heap->capacity(), 100);
  EXPECT_EQ(str(*heap), "abcd");

  CByteString* copy = heap->clone();
  ASSERT_NE(copy, nullptr);
  // The clone has room for its text only, 4 bytes, and does not take over the capacity of 100.
  EXPECT_EQ(copy->capacity(), 4);
  EXPECT_EQ(str(*copy), "abcd");
  EXPECT_NE(copy->data(), heap->data());

  // Gives up the bytes but not the object, which still has to be deleted.
  heap->freeHeap();
  EXPECT_EQ(heap->capacity(), 0);
  EXPECT_EQ(heap->length(), 0);
  delete heap;
  delete copy;

  CByteStringBuf<4> buf;
  // Only a heap string can grow; an inline buffer gets null.
  EXPECT_EQ(buf.growHeap(10), nullptr);
}

TEST(ByteStringTest, ByteOrderHelpersNeedNoAlignment) {
  const unsigned char bytes[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A};
  // Reading from the second and then the third byte means that at least one start is not a
  // multiple of 4, where reading through a cast pointer would not be allowed.
  EXPECT_EQ(readUint32BigEndian(bytes + 1), 0x12345678u);
  EXPECT_EQ(readUint32LittleEndian(bytes + 1), 0x78563412u);
  EXPECT_EQ(readUint32BigEndian(bytes + 2), 0x3456789Au);
  // The fifth byte is a marker that must still be 0xEE after four bytes are written. The lowest
  // byte, 0xD4, goes first.
  unsigned char out[5] = {0, 0, 0, 0, 0xEE};
  writeUint32LittleEndian(out, 0xA1B2C3D4u);
  EXPECT_EQ(out[0], 0xD4);
  EXPECT_EQ(out[3], 0xA1);
  EXPECT_EQ(out[4], 0xEE);
}

}  // namespace
