/*
 * Checks the text conversions against exact results: XML and URL escapes, UTF-8, big-endian UCS-2,
 * code pages, trimming, replacing, and the tests for account ids and email addresses. Many of the
 * tests walk a table of inputs and wanted results, convert each into a fixed-capacity buffer or a
 * heap string held by a unique_ptr, and compare it as a standard string. The tables also fix the
 * odd cases, such as truncated sequences, skipped bytes and results that do not fit, so a change
 * in one of these shows up as a failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/text_conversion.h"

namespace {

// The length is passed along instead of being found from a terminator, so a NUL inside the text
// stays part of it; the URL test needs this to see %00 at the end.
CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}
std::string str(const CByteString& s) { return std::string(s.data(), s.length()); }
std::u16string str(const CWString& s) { return std::u16string(s.data(), s.length()); }
CWString wide(const std::u16string& s) {
  return CWString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}

TEST(XmlEscapes, UnescapeTable) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a&gt;b&lt;c&amp;d&quot;e&apos;f", "a>b<c&d\"e'f"},
      {"x&gt", "x&gt"},        // would run past the end: copied
      {"&gtX", ">"},           // the fourth byte is skipped unchecked
      {"&amp", "&amp"},
      {"&quot", "&quot"},
      {"&ampersand", "&rsand"},  // five bytes go, whatever the fifth is
      {"&nbsp;&", "&nbsp;&"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) {
    CByteStringBuf<64> out;
    // Old content goes in first, so a conversion that appended or left the buffer alone would
    // fail, even on the empty input.
    out.assign("stale"_bs);
    xmlUnescape(bytes(in), out);
    EXPECT_EQ(str(out), want) << in;
  }
  // The capacity limits what is written, not what is read: the four bytes of &lt; give one, then a
  // and b fill the other two.
  CByteStringBuf<3> small;
  xmlUnescape("&lt;abcd"_bs, small);
  EXPECT_EQ(str(small), "<ab");
}

TEST(XmlEscapes, EscapeIsNeverCut) {
  // Each quote grows from one byte to the six of &quot;, so 500 of them need 3000. The result is a
  // heap string sized for the text, which is why nothing has to be cut; the caller owns it.
  std::unique_ptr<CByteString> quotes(xmlEscape(bytes(std::string(500, '"')), false));
  ASSERT_NE(quotes, nullptr);
  EXPECT_EQ(quotes->length(), 3000);
  EXPECT_EQ(str(*quotes), [] {
    std::string s;
    for (int i = 0; i < 500; ++i) s += "&quot;";
    return s;
  }());

  std::unique_ptr<CByteString> mixed(xmlEscape("<a href='x'>&</a>"_bs, false));
  EXPECT_EQ(str(*mixed), "&lt;a href=&apos;x&apos;&gt;&amp;&lt;/a&gt;");
  // With the flag set an apostrophe stays as it is; with it clear, as in the case above, it
  // becomes &apos;.
  std::unique_ptr<CByteString> kept(xmlEscape("it's"_bs, true));
  EXPECT_EQ(str(*kept), "it's");
  std::unique_ptr<CByteString> empty(xmlEscape(""_bs, false));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->length(), 0);
}

TEST(UrlEscapes, EncodeAppendsAndEscapesTheReservedSet) {
  CByteStringBuf<256> out;
  out.assign("q="_bs);
  // Encoding appends, so the q= already in the buffer stays in front. The NUL is added on its own
  // because a std::string built from a literal stops at the first one. Control bytes, 0x7F and NUL
  // are escaped, but 0xE9 passes through unchanged.
  urlEncode(bytes(std::string("a b/\x01\x7f\xe9~%") + '\0'), out);
  EXPECT_EQ(str(out), "q=a%20b%2F%01%7F\xe9%7E%25%00");

  const std::string reserved = "\"{}|\\^~[]`#<>/?:@=&;%";
  CByteStringBuf<256> all;
  urlEncode(bytes(reserved + "az09-_.!*'()$,+"), all);
  std::string want;
  for (char c : reserved) {
    static const char hex[] = "0123456789ABCDEF";
    // The wanted escape is built from the byte's two halves: '<' is 0x3C, which gives %3C, with
    // capital hex digits.
    want += '%';
    want += hex[static_cast<unsigned char>(c) >> 4];
    want += hex[c & 15];
  }
  EXPECT_EQ(str(all), want + "az09-_.!*'()$,+");
}

TEST(UrlEscapes, DecodeTable) {
  // In %2541 the first three bytes give '%', which then joins the 41 behind it to give 'A'. In
  // %252 the produced '%' has only one digit left, so it stays as text. Bad digits are not
  // symmetric: a bad low digit makes the whole value 0, as in %4z, while a bad high digit just
  // counts as 0, so %z4 gives 4.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a%20b", "a b"},
      {"%2F%2f", "//"},
      {"%2541", "A"},   // the '%' produced is decoded again
      {"%25%2541", "\x02" "541"},  // the produced '%' takes "%2"
      {"50%", "50%"},
      {"5%4", "5%4"},
      {"%zz", std::string(1, '\0')},
      {"%4z", std::string(1, '\0')},
      {"%z4", "\x04"},
      {"%252", "%2"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) {
    std::unique_ptr<CByteString> out(urlDecode(bytes(in)));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(str(*out), want) << in;
  }
}

TEST(Utf8, DecodeTable) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"abc", u"abc"},
      {"\xc3\xa9\xe2\x82\xac", u"\u00e9\u20ac"},
      {"\xc0\x80", u""},                 // overlong NUL
      {"\xe0\x80\xaf", u""},             // overlong '/'
      {"\xf0\x9f\x98\x80", u"\xf600"},   // above U+FFFF: its low 16 bits
      {"a\x80" "b\xff" "c", u"abc"},     // stray bytes skipped
      {"\xc3", u""},                     // cut short
      {"\xc3" "A", u"A"},                // bad continuation
      {"\xed\xa0\x80", u"\xd800"},       // a surrogate unit on its own
  };
  for (const auto& [in, want] : cases) {
    CWStringBuf<16> out;
    // Malformed rows must report success too: bad bytes are dropped, and the return value does not
    // tell the caller about them.
    EXPECT_TRUE(utf8ToUtf16(bytes(in), out));
    EXPECT_EQ(str(out), want) << in;
  }

  // Fills the buffer exactly. The input is 600 bytes but only 300 units, so room has to be counted
  // in units; counting input bytes would stop halfway.
  std::string twoByte;
  for (int i = 0; i < 300; ++i) twoByte += "\xd0\x96";
  CWStringBuf<300> full;
  utf8ToUtf16(bytes(twoByte), full);
  EXPECT_EQ(full.length(), 300);
  EXPECT_EQ(*full.at(299), u'\u0416');

  char16_t unit = 0;
  EXPECT_EQ(utf8DecodeSequence(&unit, "\xe2\x82\xac", 3), 3);
  EXPECT_EQ(unit, u'\u20ac');
  // The last argument is the number of bytes that may be read. A sequence that needs more gives
  // -1, and so does the lead byte 0xFE, even with seven bytes at hand.
  EXPECT_EQ(utf8DecodeSequence(&unit, "\xe2\x82\xac", 2), -1);
  EXPECT_EQ(utf8DecodeSequence(&unit, "\xfe\x80\x80\x80\x80\x80\x80", 7), -1);
}

TEST(Utf8, EncodeUsesUpRoomForWhatDoesNotFit) {
  char buffer[8] = {};
  EXPECT_EQ(utf8EncodeUnit(buffer, u'\u00e9', 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "\xc3\xa9");
  EXPECT_EQ(utf8EncodeUnit(buffer, u'\uffff', 2), -1);
  EXPECT_EQ(utf8EncodeUnit(buffer, u'\uffff', 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "\xef\xbf\xbf");

  // "a€b" in 3 bytes: the euro sign needs 3, is left out and takes one byte of room.
  char out[8] = {};
  // Traced: 'a' leaves room for two, the euro sign uses up one without writing, 'b' takes the
  // last, and 'c' finds none left.
  EXPECT_EQ(utf8Encode(out, u"a\u20acbc", 3), 2);
  EXPECT_EQ(std::string(out, 2), "ab");
  // The counted form is given three units, so the NUL in the middle is written as a byte and does
  // not end the text.
  EXPECT_EQ(utf8EncodeCounted(out, u"x\0y", 3, 8), 3);
  EXPECT_EQ(std::string(out, 3), std::string("x\0y", 3));

  CByteStringBuf<16> utf8;
  // A surrogate on its own is encoded like any other unit, in three bytes, which mirrors the last
  // row of the decode table.
  EXPECT_TRUE(utf16ToUtf8(wide(u"\u00e9t\u00e9 \xd83d"), utf8));
  EXPECT_EQ(str(utf8), "\xc3\xa9t\xc3\xa9 \xed\xa0\xbd");
  // One byte is left after ab and U+00E9 needs two, so it is left out whole; half a sequence would
  // be broken UTF-8.
  CByteStringBuf<3> cut;
  cut.assignUtf8(wide(u"ab\u00e9"));
  EXPECT_EQ(str(cut), "ab");
}

TEST(Utf8, BigEndianUcs2) {
  CByteStringBuf<16> out;
  // The explicit length keeps the NUL bytes in. Seven is odd on purpose: the final 0x01 has no
  // second half and is dropped.
  ucs2BigEndianToUtf8(bytes(std::string("\x00" "A" "\x00\xe9" "\x20\xac" "\x01", 7)), out);
  EXPECT_EQ(str(out), "A\xc3\xa9\xe2\x82\xac");
  // After A two bytes are left and the euro sign needs three, so it is left out, yet the B behind
  // it still goes in.
  CByteStringBuf<3> small;
  ucs2BigEndianToUtf8(bytes(std::string("\x00" "A" "\x20\xac\x00" "B", 6)), small);
  EXPECT_EQ(str(small), "AB");
}

TEST(CodePageText, ConversionsAndFallBackToTheSystemPage) {
  CWStringBuf<16> text;
  codePageToWide("\x80\xe9"_bs, text, 1252);
  EXPECT_EQ(str(text), u"\u20ac\u00e9");
  // Page numbers that cannot be used select the system page, where 0x80 is the euro sign here,
  // just as in 1252.
  for (std::int32_t invalid : {0, -29, 12345}) {
    codePageToWide("\x80"_bs, text, invalid);
    EXPECT_EQ(str(text), u"\u20ac") << invalid;
  }
  codePageToWide("\xc6"_bs, text, 1251);
  EXPECT_EQ(str(text), u"\u0416");

  CByteStringBuf<16> out;
  // The e and the combining acute U+0301 are joined into the single byte 0xE9, and the ideograph,
  // which 1252 does not have, becomes a question mark.
  wideToCodePage(wide(u"\u20ace\u0301\u4e00"), out, 1252);
  EXPECT_EQ(str(out), "\x80\xe9?");
  wideToCodePage(wide(u"\u0416"), out, 1251);
  EXPECT_EQ(str(out), "\xc6");

  // Results that do not fit leave the destination empty.
  CWStringBuf<2> smallWide;
  codePageToWide("abc"_bs, smallWide, 1252);
  EXPECT_EQ(smallWide.length(), 0);
  CByteStringBuf<2> smallBytes;
  // The old text has to go as well, so a caller never mistakes it for the result of the failed
  // conversion.
  smallBytes.assign("zz"_bs);
  wideToCodePage(wide(u"abc"), smallBytes, 1252);
  EXPECT_EQ(smallBytes.length(), 0);
}

TEST(CodePageText, RecordTexts) {
  CMessageRecord message;
  setMessageTextFromCodePage("caf\xe9 \x80"_bs, message, 1252);
  EXPECT_EQ(str(message.text()), "caf\xc3\xa9 \xe2\x82\xac");

  // Longer than the text's first capacity: nothing is cut.
  std::string longText(2000, '\xe9');
  setMessageTextFromCodePage(bytes(longText), message, 1252);
  EXPECT_EQ(message.text().length(), 4000);

  message.setText("\xd0\x96\xd0\xb0"_bs);
  CByteStringBuf<16> wire;
  messageTextToCodePage(wire, message, 1251);
  EXPECT_EQ(str(wire), "\xc6\xe0");
  setMessageTextUtf8("plain \xc3\xa9"_bs, message);
  EXPECT_EQ(str(message.text()), "plain \xc3\xa9");

  CContactRecord contact(PROTOCOL_ICQ);
  // In UTF-8 the forty characters would take 80 bytes. The cut at 50 falls between two-byte
  // sequences, so 25 whole characters stay.
  setContactGroupFromCodePage(bytes(std::string(40, '\xe9')), contact, 1252);
  EXPECT_EQ(contact.getGroupName().length(), 50);  // cut at the group's 50 bytes
  setContactGroupFromCodePage("Fr\xfcnde"_bs, contact, 1252);
  EXPECT_EQ(str(contact.getGroupName()), "Fr\xc3\xbcnde");
  CByteStringBuf<16> group;
  contactGroupToCodePage(group, contact, 1252);
  EXPECT_EQ(str(group), "Fr\xfcnde");
  EXPECT_EQ(group.data()[group.length()], '\0');

  contact.setName("J\xc3\xb6rg"_bs);
  CWStringBuf<16> name;
  contactNameToWide(name, contact);
  EXPECT_EQ(str(name), u"J\u00f6rg");
}

TEST(WindowTexts, TrimSpacesOnlyTrimsSpaces) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  a b  ", "a b"}, {"    ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {"x", "x"}};
  for (const auto& [in, want] : cases) {
    CByteStringBuf<16> out;
    trimSpaces(bytes(in), out);
    EXPECT_EQ(str(out), want) << in;
    CWStringBuf<16> wout;
    trimSpaces(wide(std::u16string(in.begin(), in.end())), wout);
    EXPECT_EQ(str(wout), std::u16string(want.begin(), want.end())) << in;
  }
  CWStringBuf<16> same;
  same.assign(u"  ab "_ws);
  // Source and destination are the same object here, so the trim must not clear the destination
  // before it has read the source.
  trimSpaces(same, same);
  EXPECT_EQ(str(same), u"ab");
}

TEST(WindowTexts, ReplaceAll) {
  struct Case {
    std::u16string text, pattern, replacement, want;
    std::int32_t capacity;
  };
  // Matching goes from left to right without overlap: in aaa the first two letters become b and
  // the single a left over stays. The cut row would need seven units for x&&y&&z, so the z is lost
  // at six. An empty pattern changes nothing.
  const std::vector<Case> cases = {
      {u"A&B&&C", u"&", u"&&", u"A&&B&&&&C", 32},
      {u"aaa", u"aa", u"b", u"ba", 32},
      {u"abab", u"ab", u"abab", u"abababab", 32},  // the replacement is not scanned again
      {u"x&y&z", u"&", u"&&", u"x&&y&&", 6},        // cut at the capacity
      {u"abc", u"", u"z", u"abc", 32},
      {u"ab", u"abc", u"z", u"ab", 32},
  };
  for (const auto& c : cases) {
    // The capacity differs from row to row, so it cannot be a template argument; a heap string of
    // that size is reached through an alias instead.
    std::unique_ptr<CWString> heap(newWString(c.capacity));
    CWString text = CWString::aliasOf(*heap);
    text.assign(wide(c.text));
    replaceAll(text, c.pattern.c_str(), c.replacement.c_str());
    EXPECT_EQ(str(text), c.want) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(AccountChecks, AccountIds) {
  EXPECT_EQ(maxAccountIdLength(PROTOCOL_ICQ), 20);
  EXPECT_EQ(maxAccountIdLength(PROTOCOL_YAHOO), 87);
  for (std::int32_t p : {2, 3, 5, 6}) EXPECT_EQ(maxAccountIdLength(p), 320);
  EXPECT_EQ(maxAccountIdLength(0), 100);
  EXPECT_EQ(maxAccountIdLength(7), 100);

  struct Case {
    std::string id;
    bool strict;
    std::int32_t protocol;
    bool invalid;
  };
  // In the strict rows two characters are too few, and a leading digit or an underscore is
  // refused, while a space is allowed. The rows with strict clear refuse the letters of abc yet
  // take #$%& and digits, so clear does not mean that anything passes. The long ids sit on both
  // sides of the limits checked above.
  const std::vector<Case> cases = {
      {"ab", true, PROTOCOL_AOL, true},
      {"abc", true, PROTOCOL_AOL, false},
      {"1abc", true, PROTOCOL_AOL, true},
      {"ab 12", true, PROTOCOL_AOL, false},
      {"ab_12", true, PROTOCOL_AOL, true},
      {"abc", false, PROTOCOL_MSN, true},
      {"#$%&", false, PROTOCOL_MSN, false},
      {std::string(21, '1'), false, PROTOCOL_ICQ, true},
      {std::string(20, '1'), false, PROTOCOL_ICQ, false},
      {std::string(88, 'a'), true, PROTOCOL_YAHOO, true},
      {std::string(87, 'a'), true, PROTOCOL_YAHOO, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isInvalidAccountId(bytes(c.id), c.strict, c.protocol), c.invalid) << c.id;
  }
}

TEST(AccountChecks, EmailAddresses) {
  // The flag is the wanted isInvalidEmail result, so false marks an accepted address. The refused
  // rows include a dot beside the '@' or another dot, a second '@', no dot after the '@', and a
  // dot or hyphen at the very end; a digit at the end is accepted.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"user@example.com", false},
      {"first.last@mail.example.org", false},
      {"a@bc.de9", false},
      {"@example.com", true},
      {"user.@example.com", true},
      {"user@.example.com", true},
      {"us@er@example.com", true},
      {"user@example..com", true},
      {"us..er@example.com", true},
      {"user@example.com.", true},
      {"user@example.co-", true},
      {"user@e.com", false},  // the '.' two bytes after the '@' is far enough
      {"user@example", true},
      {"user@", true},
      {"us/er@example.com", true},
      {"us\"er@example.com", true},
      {"us&er@example.com", true},
      {"us:er@example.com", true},
      {"us\\er@example.com", true},
      {"", true},
  };
  for (const auto& [text, invalid] : cases) {
    EXPECT_EQ(isInvalidEmail(bytes(text)), invalid) << text;
  }
}

}  // namespace
