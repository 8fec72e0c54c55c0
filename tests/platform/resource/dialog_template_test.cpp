#include "platform/resource/resource.h"

#include <gtest/gtest.h>

using namespace vux::resource;

namespace {

// A template as another tool would write it: ordinal classes, a font, creation data.
std::vector<std::uint8_t> handWritten() {
    std::vector<std::uint8_t> b;
    auto word = [&](std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto dword = [&](std::uint32_t v) {
        word(static_cast<std::uint16_t>(v));
        word(static_cast<std::uint16_t>(v >> 16));
    };
    auto text = [&](std::u16string_view s) {
        for (char16_t c : s) word(c);
        word(0);
    };
    dword(0x80000040);  // popup with a font
    dword(0);
    word(2);
    for (int i = 0; i < 4; ++i) word(static_cast<std::uint16_t>(10 * i));
    word(0xFFFF);  // menu by ordinal
    word(7);
    word(0);       // standard class
    text(u"Title");
    word(9);       // point size
    text(u"DejaVu Sans");
    while (b.size() % 4) b.push_back(0);
    dword(0x50010003);
    dword(0);
    word(4), word(5), word(100), word(20), word(1061);
    word(0xFFFF), word(0x80);  // BUTTON
    text(u"Check");
    word(2), word(0xABCD);     // two bytes of creation data
    while (b.size() % 4) b.push_back(0);
    dword(0x50000000);
    dword(0);
    word(static_cast<std::uint16_t>(-1)), word(0), word(240), word(18), word(1071);
    text(u"SysTreeView32");
    word(0xFFFF), word(5);     // text given as an ordinal
    word(0);
    return b;
}

TEST(DialogTemplateTest, ReadsTheStandardLayoutAndRoundTripsOurOwn) {
    const std::vector<std::uint8_t> bytes = handWritten();
    DialogTemplate t;
    std::string error;
    ASSERT_TRUE(decodeDialogTemplate(bytes.data(), bytes.size(), t, error)) << error;
    EXPECT_EQ(t.caption, u"Title");
    EXPECT_EQ(t.width, 20);
    ASSERT_EQ(t.items.size(), 2u);
    EXPECT_EQ(t.items[0].className, u"BUTTON");
    EXPECT_EQ(t.items[0].id, 1061);
    EXPECT_EQ(t.items[0].text, u"Check");
    EXPECT_EQ(t.items[0].style, 0x50010003u);
    EXPECT_EQ(t.items[1].className, u"SysTreeView32");
    EXPECT_EQ(t.items[1].x, -1);
    EXPECT_EQ(t.items[1].text, u"");

    const std::vector<std::uint8_t> again = encodeDialogTemplate(t);
    DialogTemplate back;
    ASSERT_TRUE(decodeDialogTemplate(again.data(), again.size(), back, error)) << error;
    EXPECT_EQ(back.caption, t.caption);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].className, u"BUTTON");
    EXPECT_EQ(back.items[1].width, 240);
    EXPECT_EQ(back.items[1].id, 1071);
}

TEST(DialogTemplateTest, EveryCutShortTemplateIsRefused) {
    const std::vector<std::uint8_t> bytes = handWritten();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so reading past them is caught by the sanitizers too.
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        DialogTemplate t;
        std::string error;
        EXPECT_FALSE(decodeDialogTemplate(cut.data(), cut.size(), t, error)) << "cut at " << n;
        EXPECT_TRUE(t.items.empty());
    }
}

TEST(DialogTemplateTest, MalformedFieldsAreRefused) {
    std::vector<std::uint8_t> unknownClass = handWritten();
    // The first item's class ordinal (0x80) becomes one no control has.
    for (std::size_t i = 0; i + 3 < unknownClass.size(); ++i) {
        if (unknownClass[i] == 0xFF && unknownClass[i + 1] == 0xFF && unknownClass[i + 2] == 0x80) {
            unknownClass[i + 2] = 0x99;
            break;
        }
    }
    std::vector<std::uint8_t> endless(18, 0);
    endless[8] = 0;  // no items
    endless.insert(endless.end(), 2 * 5000, 'a');  // a menu name with no end

    for (const auto& bytes : {unknownClass, endless}) {
        DialogTemplate t;
        std::string error;
        EXPECT_FALSE(decodeDialogTemplate(bytes.data(), bytes.size(), t, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
