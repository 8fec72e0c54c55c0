/*
 * Drives an HtmlView with window messages and checks its layout, picture requests and scrolling.
 * The fixture plays both parents: one host answers picture requests from inside the notification,
 * the other records what is sent to the display window. Text goes in as clear, add, end of source,
 * and the display is scrolled last, when the new height is known.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/controls/html_view.h"
#include "tests/platform/controls/fake_host.h"

namespace {

using namespace vux::controls;
using vux::controls::testing::FakeHost;

class HtmlViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VUX_BINARY_DIR");
        // getenv returns null when the variable is unset, and a std::string must not be built from
        // null, hence the fallback to the current folder.
        vux::gdi::setImageFolder(std::string(dir ? dir : ".") + "/images");
        smile = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13108));
        // The container: looks the picture up by name and answers at once.
        host.onNotify = [this](LPARAM lParam) -> LRESULT {
            const auto* nm = reinterpret_cast<const NM_HTMLVIEW*>(lParam);
            EXPECT_EQ(nm->hdr.code, NM_INLINE_IMAGE);
            EXPECT_EQ(nm->hdr.hwndFrom, host.window());
            asked.push_back(nm->szTarget);
            if (std::u16string(nm->szTarget) == u"AmusedSmile") {
                // Sent while the view is still inside its own notification, so the view must
                // accept DTM_SETIMAGE re-entrantly. The cookie is handed back from the request to
                // tie the bitmap to it.
                INLINEIMAGEINFO info{nm->dwCookie, 16, 16, smile, FALSE};
                LRESULT r = 0;
                view.handle(DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info), r);
            }
            return 1;
        };
    }
    void TearDown() override { DeleteObject(smile); }

    LRESULT send(Control& c, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT result = 0;
        EXPECT_TRUE(c.handle(message, wParam, lParam, result)) << std::hex << message;
        return result;
    }
    // What the chat view's render does.
    void render(const std::u16string& html) {
        send(view, DTM_CLEAR);
        send(view, DTM_ADDTEXTW, FALSE, reinterpret_cast<LPARAM>(html.c_str()));
        send(view, DTM_ENDOFSOURCE);
        send(view.display(), vux::controls::wm::kVScroll, SB_BOTTOM, 0);
    }

    HBITMAP smile = nullptr;
    // Both hosts stand before the view because members are built in declaration order and the
    // view's constructor takes them.
    FakeHost host{0x50800000, 0xFFFF, RECT{0, 0, 200, 100}};
    FakeHost displayHost{0x50000000, 0, RECT{0, 0, 200, 100}};
    HtmlView view{host, displayHost};
    std::vector<std::u16string> asked;
};

TEST_F(HtmlViewTest, RenderAsksForPicturesTellsTheDisplayAndScrollsToTheEnd) {
    std::u16string html;
    for (int i = 0; i < 30; ++i)
        html += u"<font color=#FF0000><b><i>Bob&nbsp; (09:05):&nbsp; </i></b></font><font color=#000000>hi&nbsp; "
                u"<img src = AmusedSmile> <img src = Nothing><br></font>";
    render(html);
    // Sixty img tags lead to two requests: a name is asked for once, however often it appears.
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"AmusedSmile", u"Nothing"}));
    ASSERT_EQ(displayHost.sentTo.size(), 1u);
    EXPECT_EQ(displayHost.sentTo[0].message, 0x410u);
    EXPECT_EQ(displayHost.sentTo[0].target, displayHost.window());
    int height = view.renderer().height();
    ASSERT_GT(height, 300);
    // The display is 100 high, so the last scroll position is the height less 100, and a page is
    // 100 as well.
    EXPECT_EQ(view.display().scrollTop(), height - 100);
    send(view.display(), vux::controls::wm::kVScroll, SB_PAGEUP);
    EXPECT_EQ(view.display().scrollTop(), height - 200);
    send(view.display(), vux::controls::wm::kVScroll, SB_PAGEDOWN);
    send(view.display(), vux::controls::wm::kVScroll, SB_PAGEDOWN);
    EXPECT_EQ(view.display().scrollTop(), height - 100) << "clamped at the end";

    // The next render with one more message asks for nothing again.
    asked.clear();
    render(html + u"<font color=#0000FF>new<br></font>");
    // "Nothing" was never answered, yet it is not asked for again, so unanswered names are
    // remembered across DTM_CLEAR too.
    EXPECT_TRUE(asked.empty());
    // Thirty-one messages went in, but only the added one is laid out; the earlier blocks are
    // reused.
    EXPECT_EQ(view.renderer().blocksLaidOut(), 1u);

    HDC hdc = vux::gdi::createScreenDC(displayHost.window(), POINT{0, 0}, RECT{0, 0, 200, 100});
    vux::gdi::clearPaintLog();
    view.display().paint(hdc);
    int pictures = 0;
    for (const auto& r : vux::gdi::paintLogFor(displayHost.window()))
        if (r.kind == vux::gdi::PaintRecord::Kind::Bitmap) ++pictures;
    EXPECT_GT(pictures, 0);
    vux::gdi::releaseDC(hdc);
}

TEST_F(HtmlViewTest, ClearingWithEndOfSourceFirstLeavesAnEmptyView) {
    render(u"<font color=#000000>text<br></font>");
    send(view, DTM_ENDOFSOURCE);
    send(view, DTM_CLEAR);
    send(view, DTM_ENDOFSOURCE);
    EXPECT_EQ(view.renderer().height(), 0);
    send(view.display(), vux::controls::wm::kVScroll, SB_BOTTOM);
    // The position stays at 0 and does not become 0 - 100 when the content is shorter than the
    // display.
    EXPECT_EQ(view.display().scrollTop(), 0);
    // Messages without their data are ignored.
    send(view, DTM_ADDTEXTW, FALSE, 0);
    send(view, DTM_SETIMAGE, 0, 0);
}

}  // namespace
