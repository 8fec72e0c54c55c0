/*
 * Checks the conversions between UTF-16 and UTF-8, first in both directions for well-formed text
 * and then for broken input. Broken input never makes the conversion fail; the bad parts turn into
 * U+FFFD and the rest is kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/utf.h"

namespace {

TEST(Utf, RoundTripsAndReplacesWhatIsNotWellFormed) {
    struct Case {
        std::u16string wide;
        std::string bytes;
    };
    const std::vector<Case> roundTrips = {
        {u"", ""},
        {u"plain", "plain"},
        {u"caf\u00e9 \u20ac", "caf\xC3\xA9 \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(platform::utf16ToUtf8(c.wide), c.bytes);
        EXPECT_EQ(platform::utf8ToUtf16(c.bytes), c.wide);
    }
    // A lone surrogate becomes U+FFFD.
    EXPECT_EQ(platform::utf16ToUtf8(std::u16string(1, u'\xD800') + u"a"), "\xEF\xBF\xBD" "a");
    // Each byte that cannot belong to a valid sequence gives its own U+FFFD. The truncated E2 82
    // therefore gives two, and F4 90 80 80 gives four.
    const std::vector<std::pair<std::string, std::u16string>> broken = {
        {"\xC0\x80", u"\uFFFD\uFFFD"},          // overlong
        {"\xE2\x82", u"\uFFFD\uFFFD"},          // cut short
        {"\x80x", u"\uFFFDx"},                  // stray continuation byte
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const auto& [bytes, wide] : broken) EXPECT_EQ(platform::utf8ToUtf16(bytes), wide);
}

}  // namespace
