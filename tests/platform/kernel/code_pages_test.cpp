/*
 * Checks the conversions between code pages and UTF-16, and the queries about which pages exist.
 * The decode and encode helpers wrap the two conversion calls with a fixed buffer, and most tests
 * compare their results with literal bytes. The failure, counting and replacement flag cases call
 * the functions directly, since the helpers hide the return value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// The length is passed explicitly, so no terminator is converted and n counts just the text. A
// failed conversion returns 0 and shows up as an empty string. Inputs must fit in 256 units.
std::u16string decode(UINT page, const std::string& bytes) {
    WCHAR out[256];
    int n = MultiByteToWideChar(page, MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()), out, 256);
    return std::u16string(out, out + n);
}

std::string encode(UINT page, const std::u16string& text) {
    char out[256];
    // WC_COMPOSITECHECK asks for a base letter and its mark to be joined before the lookup, and
    // "?" stands in for what the page lacks.
    int n = WideCharToMultiByte(page, WC_COMPOSITECHECK | WC_DEFAULTCHAR, text.data(), static_cast<int>(text.size()),
                                out, 256, "?", nullptr);
    return std::string(out, out + n);
}

struct RoundTrip {
    UINT page;
    std::string bytes;
    std::u16string text;
};

TEST(CodePages, RoundTripsInEachPage) {
    const std::vector<RoundTrip> cases = {
        {1252, "caf\xE9 \x80", u"café €"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {932, "\x93\xFA\x96\x7B", u"日本"},
        {1250, "\x8A\x9A", u"Šš"},
        {65001, "\xC3\xA9", u"é"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.page, c.bytes), c.text) << c.page;
        EXPECT_EQ(encode(c.page, c.text), c.bytes) << c.page;
    }
}

TEST(CodePages, CharactersBeyondTheBasicPlaneStayWhole) {
    // The literal is split before the b because b is a hex digit and would otherwise become part
    // of the \x80 escape.
    EXPECT_EQ(encode(65001, u"a\U0001F600b"), "a\xF0\x9F\x98\x80" "b");
    EXPECT_EQ(decode(65001, "\xF0\x9F\x98\x80"), u"\U0001F600");
    // The two halves of the pair count as one character, so there is one question mark and not
    // two.
    EXPECT_EQ(encode(932, u"\U0001F600"), "?");
    EXPECT_EQ(encode(65001, u"\xD83D" "x"), "?x");  // a lone half
}

TEST(CodePages, UndefinedBytesOf1252DecodeToTheSameCodePoint) {
    EXPECT_EQ(decode(1252, "\x81\x8D\x8F\x90\x9D"), std::u16string(u"\u0081\u008D\u008F\u0090\u009D"));
    EXPECT_EQ(encode(1252, u"\u0081\u009D"), "\x81\x9D");
}

TEST(CodePages, UnmappableBecomesQuestionMarkAndMarksAreComposed) {
    EXPECT_EQ(encode(1252, u"a\u0416b"), "a?b");
    EXPECT_EQ(encode(1251, u"é"), "?");
    // A base letter and a combining acute compose to the page's é.
    EXPECT_EQ(encode(1252, u"e\u0301"), "\xE9");
    // No precomposed form in the page: the mark alone is unmappable.
    EXPECT_EQ(encode(1252, u"q\u0301"), "q?");
    BOOL used = FALSE;
    char out[8];
    // The Cyrillic letter exists in page 932 but é does not, so one replacement among two
    // characters is enough to set the flag.
    WideCharToMultiByte(932, WC_DEFAULTCHAR, u"\u0416\u00E9", 2, out, 8, "?", &used);
    EXPECT_TRUE(used);
}

TEST(CodePages, NoRoomFailsAndZeroRoomCounts) {
    WCHAR small[2];
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
    // Each character takes two bytes, hence 4. With room for 3 the call fails as a whole, although
    // the first character would fit.
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", 2, nullptr, 0, nullptr, nullptr), 4);
    char out[3];
    EXPECT_EQ(WideCharToMultiByte(932, 0, u"日本", 2, out, 3, nullptr, nullptr), 0);
}

TEST(CodePages, ValidPagesAndTheSystemPage) {
    EXPECT_EQ(GetACP(), 1252u);
    for (UINT page : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u,
                      437u, 866u, 65001u}) {
        EXPECT_TRUE(IsValidCodePage(page)) << page;
    }
    EXPECT_FALSE(IsValidCodePage(0));
    EXPECT_FALSE(IsValidCodePage(12345));
    // Page 0 converts with the system page.
    EXPECT_EQ(decode(CP_ACP, "\xE9"), u"é");

    // A lambda without captures is needed to convert to the plain function pointer, and it can
    // still reach a static local.
    static std::vector<std::u16string> listed;
    listed.clear();
    EnumSystemCodePagesW([](LPWSTR text) -> BOOL {
        listed.emplace_back(text);
        return TRUE;
    }, CP_INSTALLED);
    // 17 is the number of pages checked one by one above.
    ASSERT_GE(listed.size(), 17u);
    EXPECT_EQ(listed.front(), u"437");
    EXPECT_EQ(listed.back(), u"65001");
}

}  // namespace
