/*
 * Checks how typed text turns into the HTML that the history shows. escapeHtmlText comes first and
 * CSmileySet::substitute second, so the smiley search runs over escaped text, and codes with a
 * space or with <, > or & must be found in that form. A found code becomes an img tag with the
 * name of a picture; the service's own table comes before the common one. The later tests check
 * the picker's codes, the tables and the bitmaps, which rely on the same pictures.
 */
#include "ui/smiley_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/session_codes.h"
#include "ui/html_text_escape.h"

namespace {

std::u16string toStd(const CWString& s) { return std::u16string(s.data(), s.length()); }

std::u16string escape(const std::u16string& text) {
  // Both escapeHtmlText and substitute hand back a new string that the caller must delete, hence
  // the unique_ptr here and in render.
  std::unique_ptr<CWString> e(
      escapeHtmlText(CWString::fromChars(text.data(), static_cast<std::int32_t>(text.size()))));
  return toStd(*e);
}

// What the history shows for typed text: escaped, then smileys replaced.
std::u16string render(const std::u16string& typed, std::int32_t service) {
  const std::u16string escaped = escape(typed);
  std::unique_ptr<CWString> out(CSmileySet::substitute(
      CWString::fromChars(escaped.data(), static_cast<std::int32_t>(escaped.size())), service));
  return toStd(*out);
}

TEST(HtmlTextEscapeTest, EscapesEachSpecialUnit) {
  EXPECT_EQ(escape(u"a&b<c>d e\nf"), u"a&amp;b&#60;c&#62;d&nbsp; e<br>f");
  // Each space turns into an entity followed by a plain space, so two spaces give two such pairs.
  EXPECT_EQ(escape(u"  "), u"&nbsp; &nbsp; ");
  // An ampersand is escaped even where it already starts an entity. A second pass would therefore
  // change the text again, so escape exactly once.
  EXPECT_EQ(escape(u"&amp;"), u"&amp;amp;");
  EXPECT_EQ(escape(u""), u"");
}

TEST(HtmlTextEscapeTest, KnowsTheInsideOfEntities) {
  const std::u16string e = u"x&#60;)&nbsp; y";
  const CWString s = CWString::fromChars(e.data(), static_cast<std::int32_t>(e.size()));
  for (std::int32_t pos = 0; pos <= s.length(); ++pos) {
    // The & at 1 and at 7 does not count as inside, though the closing semicolons at 5 and 12 do.
    // A smiley code may thus start at an entity, as >:o does in its form &#62;:o, but not in the
    // middle of one. The loop also asks for the position just past the end, 15.
    const bool inside = (pos >= 2 && pos <= 5) || (pos >= 8 && pos <= 12);
    EXPECT_EQ(isInsideEntity(s, pos), inside) << pos;
  }
}

struct SubstituteCase {
  const char16_t* typed;
  std::int32_t service;
  const char16_t* shown;
};

class SubstituteTest : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(SubstituteTest, ShowsPictures) {
  const SubstituteCase& c = GetParam();
  EXPECT_EQ(render(c.typed, c.service), c.shown);
}

// Where one code is part of another, the order in a table decides: O:-) contains :-). A space is
// searched in its escaped form, so *IN LOVE* is looked for as *IN&nbsp; LOVE*, and the second pair
// made by a double space breaks the match. A code found in neither the service's table nor the
// common one stays as typed, as :-$ does for MSN.
INSTANTIATE_TEST_SUITE_P(
    Examples, SubstituteTest,
    ::testing::Values(
        SubstituteCase{u"hi :)", PROTOCOL_ICQ, u"hi&nbsp; <img src = AmusedSmile>"},
        // A longer code listed first wins over the shorter one inside it.
        SubstituteCase{u"O:-)", PROTOCOL_ICQ, u"<img src = AngelSmile>"},
        SubstituteCase{u"O:-)", PROTOCOL_AOL, u"<img src = AngelSmile>"},
        // Codes with spaces match in their escaped form; two spaces do not.
        SubstituteCase{u"*IN LOVE*", PROTOCOL_ICQ, u"<img src = HeartSmile>"},
        SubstituteCase{u"*THUMBS UP*", PROTOCOL_ICQ, u"<img src = FingerupSmile>"},
        SubstituteCase{u"*IN  LOVE*", PROTOCOL_ICQ, u"*IN&nbsp; &nbsp; LOVE*"},
        // Codes with escaped units.
        SubstituteCase{u">:o", PROTOCOL_ICQ, u"<img src = WickedSmile>"},
        SubstituteCase{u":-&", PROTOCOL_YAHOO, u"<img src = BadillSmile>"},
        SubstituteCase{u":\">", PROTOCOL_YAHOO, u"<img src = AblushSmile>"},
        // The same code in three vocabularies.
        SubstituteCase{u":-$", PROTOCOL_YAHOO, u"<img src = DonotchatSmile>"},
        SubstituteCase{u":-$", PROTOCOL_JABBER, u"<img src = AblushSmile>"},
        SubstituteCase{u":-$", PROTOCOL_MSN, u":-$"},
        // The service's table comes before the common one.
        SubstituteCase{u"8-)", PROTOCOL_ICQ, u"<img src = HelloSmile>"},
        SubstituteCase{u"8-)", PROTOCOL_MSN, u"<img src = ThoughtfulSmile>"},
        SubstituteCase{u"8-)", PROTOCOL_GOOGLE_TALK, u"<img src = ThoughtfulSmile>"},
        // Left-to-right embeddings go in Jabber texts only.
        SubstituteCase{u"a\u202Ab", PROTOCOL_JABBER, u"ab"},
        SubstituteCase{u"a\u202Ab", PROTOCOL_MSN, u"a\u202Ab"},
        // A notice line has service 0: the common table only.
        SubstituteCase{u"(STOP) *STOP*", 0, u"<img src = BrickSmile>&nbsp; *STOP*"},
        SubstituteCase{u"x:Dy", PROTOCOL_MSN, u"x<img src = LaughingSmile>y"},
        SubstituteCase{u"8o|", PROTOCOL_ICQ, u"<img src = WickedSmile>"},
        SubstituteCase{u"8o|", PROTOCOL_JABBER, u"<img src = WickedSmile>"},
        SubstituteCase{u"8o|", 0, u"<img src = WickedSmile>"},
        SubstituteCase{u":) :)", PROTOCOL_YAHOO,
                       u"<img src = AmusedSmile>&nbsp; <img src = AmusedSmile>"},
        // Case matters.
        SubstituteCase{u"(K)(k)", PROTOCOL_MSN, u"<img src = LipsSmile><img src = LipsSmile>"},
        SubstituteCase{u":LOL :Lol", PROTOCOL_JABBER, u"<img src = LaughingSmile>&nbsp; :Lol"},
        // A code's start repeated before it, and a code cut short by the end of the text.
        SubstituteCase{u"::))", PROTOCOL_YAHOO, u":<img src = LaughingSmile>"},
        SubstituteCase{u"(y)(y", PROTOCOL_MSN, u"<img src = FingerupSmile>(y"}));

// The escape's entities end in ";" and "&#6x;" digits: a code such as ";)" or ";-)" must not
// take the end of an entity, which would leave a broken entity before the picture.
INSTANTIATE_TEST_SUITE_P(
    Entities, SubstituteTest,
    ::testing::Values(SubstituteCase{u"<)", PROTOCOL_MSN, u"&#60;)"},
                      SubstituteCase{u">)", PROTOCOL_ICQ, u"&#62;)"},
                      SubstituteCase{u"&)", PROTOCOL_JABBER, u"&amp;)"},
                      SubstituteCase{u"<;)", PROTOCOL_MSN, u"&#60;<img src = WinkSmile>"},
                      SubstituteCase{u" ;)", 0, u"&nbsp; <img src = WinkSmile>"},
                      SubstituteCase{u"<-)", PROTOCOL_ICQ, u"&#60;-)"},
                      SubstituteCase{u"<b>:-(</b>", PROTOCOL_AOL,
                                     u"&#60;b&#62;<img src = SadSmile>&#60;/b&#62;"}));

// Ties the picker to the replacement: a code the picker inserts must, once escaped and searched,
// give the same picture.
TEST(SmileyPickerCodesTest, EveryCodeTurnsBackIntoItsPicture) {
  for (std::int32_t service = PROTOCOL_ICQ; service <= PROTOCOL_GOOGLE_TALK; ++service) {
    const CSmileyTable picks = smileyPickerCodes(service);
    ASSERT_EQ(picks.count, SMILEY_PICKER_COUNT) << service;
    for (std::int32_t i = 0; i < picks.count; ++i) {
      const std::u16string expected =
          u"<img src = " + std::u16string(smileyPicture(i)->name) + u">";
      // Codes are stored in picture order, which lets one index stand for both the code and the
      // bitmap.
      EXPECT_EQ(picks.pairs[i].picture, i);
      EXPECT_EQ(render(picks.pairs[i].code, service), expected)
          << "service " << service << " picture " << i;
    }
  }
  // An unknown service gets an empty table rather than an error; the picker then opens no popup.
  EXPECT_EQ(smileyPickerCodes(0).count, 0);
  EXPECT_EQ(smileyPickerCodes(7).count, 0);
}

TEST(SmileyTablesTest, SizesAndPictures) {
  EXPECT_EQ(smileyTableFor(PROTOCOL_ICQ).count, 26);
  EXPECT_EQ(smileyTableFor(PROTOCOL_AOL).count, 14);
  EXPECT_EQ(smileyTableFor(PROTOCOL_MSN).count, 24);
  // Comparing the pointers shows that both services share one table, so a change to it affects
  // both.
  EXPECT_EQ(smileyTableFor(PROTOCOL_GOOGLE_TALK).pairs, smileyTableFor(PROTOCOL_MSN).pairs);
  EXPECT_EQ(smileyTableFor(PROTOCOL_YAHOO).count, 27);
  EXPECT_EQ(smileyTableFor(PROTOCOL_JABBER).count, 38);
  EXPECT_EQ(commonSmileyTable().count, 43);
  EXPECT_EQ(smileyTableFor(0).count, 0);
  // No table uses the empty picture.
  for (std::int32_t service = 1; service <= 6; ++service) {
    const CSmileyTable t = smileyTableFor(service);
    for (std::int32_t i = 0; i < t.count; ++i) EXPECT_LT(t.pairs[i].picture, SMILEY_EMPTY);
  }
  EXPECT_EQ(std::u16string(smileyPicture(SMILEY_EMPTY)->name), u"EmptyBitmap");
  EXPECT_EQ(smileyPicture(SMILEY_EMPTY)->bitmapId, 13136);
  // An index past the last picture gives null, so check the result unless the index is known to be
  // valid.
  EXPECT_EQ(smileyPicture(26), nullptr);
}

TEST(SmileySetTest, FindsBitmapsByExactName) {
  CSmileySet set;
  const HBITMAP amused = set.findBitmap(u"AmusedSmile"_ws);
  // Stops here on null, since the comparison below means nothing unless this bitmap was found.
  ASSERT_NE(amused, nullptr);
  EXPECT_NE(set.findBitmap(u"WinkSmile"_ws), amused);
  EXPECT_EQ(set.findBitmap(u"amusedsmile"_ws), nullptr);
  EXPECT_EQ(set.findBitmap(u"AmusedSmile "_ws), nullptr);
}

}  // namespace
