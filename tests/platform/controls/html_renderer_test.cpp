/*
 * Tests the renderer behind the chat view: source text goes in through append, layout breaks it
 * into blocks for a width and asks for pictures by name, and draw paints a vertical slice of the
 * result. Most checks are about the cost and limits of a growing history, using the counts of
 * blocks held and blocks laid out. The fixture loads one known bitmap and notes the name in each
 * picture request. It also clears the screen and the paint log, so drawing checks see only their
 * own test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/controls/html_renderer.h"
#include "platform/gdi/gdi.h"

namespace {

using vux::controls::HtmlRenderer;

// One history entry in two font elements, with the break inside the last one. Nothing is left open
// at its end, so a history can be cut between entries and each becomes one block.
std::u16string message(const std::u16string& name, const std::u16string& text) {
    return u"<font color=#FF0000><b><i>" + name + u"&nbsp; (09:05):&nbsp; </i></b></font><font color=#000000>" + text +
           u"<br></font>";
}

// The digits are ASCII, so widening them one by one gives valid UTF-16.
std::u16string number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

class HtmlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VUX_BINARY_DIR");
        vux::gdi::setImageFolder(std::string(dir ? dir : ".") + "/images");
        vux::gdi::setDefaultFont("DejaVu Sans", 12);
        // Needs the image folder set above.
        smile = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13108));
        ASSERT_NE(smile, nullptr);
        vux::gdi::clearScreen(RGB(255, 255, 255));
        vux::gdi::clearPaintLog();
    }
    void TearDown() override { DeleteObject(smile); }

    // Answers picture requests as the chat view does: known names get their bitmap.
    HtmlRenderer::ImageRequest answerer(HtmlRenderer*& self) {
        // The callback is needed to construct the renderer, so it cannot hold a pointer to it yet.
        // It keeps a reference to the caller's pointer, which has to be filled in before the first
        // request and must outlive the renderer's use of the callback.
        return [this, &self](const std::string& name, DWORD cookie) {
            requests.push_back(name);
            if (name == "AmusedSmile") self->setImage(cookie, smile, 16, 16);
        };
    }

    HBITMAP smile = nullptr;
    std::vector<std::string> requests;
};

TEST_F(HtmlRendererTest, DrawsTheHistoryWithEntitiesAndInlinePictures) {
    HtmlRenderer* self = nullptr;
    HtmlRenderer r(answerer(self));
    self = &r;
    // Covers a numeric entity, an &amp without its semicolon and a picture name that gets no
    // answer.
    r.append(message(u"Bob", u"hi&nbsp; <img src = AmusedSmile> &#60;3 &amp<img src = NoSuchSmile>"));
    int h = r.layout(200);
    EXPECT_GT(h, 10);
    EXPECT_EQ(requests, (std::vector<std::string>{"AmusedSmile", "NoSuchSmile"}));

    HWND window = reinterpret_cast<HWND>(0x900);
    HDC hdc = vux::gdi::createScreenDC(window, POINT{20, 40}, RECT{20, 40, 220, 140});
    r.draw(hdc, 0, 0, 0, 100);
    std::string all;
    // The text may be drawn in several pieces, so they are joined before searching.
    for (const auto& t : r.drawnTexts()) all += t;
    EXPECT_NE(all.find("Bob"), std::string::npos);
    EXPECT_NE(all.find("<3"), std::string::npos) << all;
    EXPECT_NE(all.find("&"), std::string::npos) << all;
    int pictures = 0;
    for (const auto& rec : vux::gdi::paintLogFor(window))
        if (rec.kind == vux::gdi::PaintRecord::Kind::Bitmap) {
            ++pictures;
            EXPECT_EQ(rec.resourceId, 13108);
            EXPECT_EQ(rec.rect.right - rec.rect.left, 16);
        }
    EXPECT_EQ(pictures, 1) << "the unknown picture draws nothing";
    // The header is drawn in red.
    bool red = false;
    for (int x = 0; x < 60 && !red; ++x)
        for (int y = 0; y < 16 && !red; ++y) {
            // Smoothed glyph edges blend with the white background, so one clearly red pixel in
            // the header area is enough.
            COLORREF p = GetPixel(hdc, x, y);
            red = GetRValue(p) > 180 && GetGValue(p) < 80 && GetBValue(p) < 80;
        }
    EXPECT_TRUE(red);
    vux::gdi::releaseDC(hdc);
}

TEST_F(HtmlRendererTest, ANewMessageCostsOnlyItsOwnLayout) {
    HtmlRenderer* self = nullptr;
    HtmlRenderer r(answerer(self));
    self = &r;
    std::u16string history;
    for (int i = 0; i < 50; ++i) history += message(u"Ann", u"message&nbsp; " + number(i));
    r.append(history);
    int first = r.layout(220);
    EXPECT_EQ(r.blockCount(), 50u);
    EXPECT_EQ(r.blocksLaidOut(), 50u);

    // The chat view sends the whole history again, one message longer.
    r.clear();
    // Although clear() dropped the source, the 50 known entries keep their layout and only the new
    // one is laid out.
    r.append(history + message(u"You", u"new <img src = AmusedSmile>"));
    int second = r.layout(220);
    EXPECT_EQ(r.blockCount(), 51u);
    EXPECT_EQ(r.blocksLaidOut(), 1u);
    EXPECT_GT(second, first);
    // The picture was asked for once, while its entry was laid out.
    EXPECT_EQ(requests.size(), 1u);

    // The same history again lays out nothing; another width lays out everything.
    r.clear();
    r.append(history + message(u"You", u"new <img src = AmusedSmile>"));
    EXPECT_EQ(r.layout(220), second);
    EXPECT_EQ(r.blocksLaidOut(), 0u);
    // Line breaks depend on the width, so no earlier layout can be used again and all 51 blocks
    // count.
    r.layout(120);
    EXPECT_EQ(r.blocksLaidOut(), 51u);

    r.clear();
    EXPECT_EQ(r.layout(220), 0);
    EXPECT_EQ(r.blockCount(), 0u);
}

TEST_F(HtmlRendererTest, LaidOutInBlocksTheHistoryIsAsTallAsInOnePiece) {
    std::u16string history;
    for (int i = 0; i < 20; ++i)
        history += message(u"Ann", u"a&nbsp; longer&nbsp; message&nbsp; that&nbsp; wraps&nbsp; over&nbsp; lines&nbsp; " +
                                       std::u16string(i % 5, u'x'));
    // No request callback is given, as the text has no pictures.
    HtmlRenderer blocks(nullptr);
    blocks.append(history);
    int blockHeight = blocks.layout(150);
    // One block holding everything: wrap it so that no cut point exists.
    HtmlRenderer whole(nullptr);
    // The outer font element stays open across all entries, so the whole history becomes a single
    // block and its height can be compared with the sum of the twenty.
    whole.append(u"<font>" + history + u"</font>");
    int wholeHeight = whole.layout(150);
    EXPECT_EQ(whole.blockCount(), 1u);
    EXPECT_EQ(blocks.blockCount(), 20u);
    EXPECT_EQ(blockHeight, wholeHeight);
}

TEST_F(HtmlRendererTest, AnEndlessHistoryKeepsItsNewestMessagesWithinTheLimit) {
    HtmlRenderer r(nullptr);
    std::u16string block = message(u"Ann", std::u16string(200, u'x'));
    std::size_t blockBytes = block.size();
    // Enough entries to go past the limit by about five. The text is plain ASCII, so its length in
    // units is also its length in bytes.
    std::size_t count = HtmlRenderer::kMaxSource / blockBytes + 5;
    for (std::size_t i = 0; i < count; ++i) r.append(block);
    r.append(message(u"Ann", u"the&nbsp; newest"));
    r.layout(200);
    // Allows one block over the limit, since the history is dropped in whole blocks.
    EXPECT_LE(r.blockCount() * blockBytes, HtmlRenderer::kMaxSource + blockBytes);
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    // Draws only the last 40 pixels, where the newest entry has to be.
    r.draw(hdc, 0, 0, r.height() - 40, 40);
    std::string all;
    for (const auto& t : r.drawnTexts()) all += t;
    EXPECT_NE(all.find("newest"), std::string::npos);
    vux::gdi::releaseDC(hdc);
}

TEST_F(HtmlRendererTest, PicturesOutlivingTheirBitmapDrawNothing) {
    HtmlRenderer* self = nullptr;
    HtmlRenderer r(answerer(self));
    self = &r;
    r.append(message(u"Bob", u"<img src = AmusedSmile>"));
    r.layout(200);
    // Deleted between layout and draw, so the renderer still holds the handle from its layout when
    // it paints.
    DeleteObject(smile);
    // Keeps TearDown from deleting the same handle a second time.
    smile = nullptr;
    HWND window = reinterpret_cast<HWND>(0x901);
    HDC hdc = vux::gdi::createScreenDC(window, POINT{0, 0}, RECT{0, 0, 240, 320});
    r.draw(hdc, 0, 0, 0, 100);
    for (const auto& rec : vux::gdi::paintLogFor(window)) EXPECT_NE(rec.kind, vux::gdi::PaintRecord::Kind::Bitmap);
    vux::gdi::releaseDC(hdc);
}

}  // namespace
