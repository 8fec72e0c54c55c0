/*
 * Draws one of each kind of control straight onto the emulated 240 by 320 screen, without a window
 * manager, and compares the result with a stored reference picture. Each control gets a FakeHost,
 * is put into its state by messages and is then painted through a device context placed at its
 * spot on the screen. The picture is saved before the comparison, so a failing run leaves
 * something to look at. Font and image folder have to be set before drawing, since both decide the
 * pixels.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>

#include "platform/controls/button.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/html_view.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tree_view.h"
#include "tests/platform/controls/fake_host.h"

namespace {

using namespace vux::controls;
using vux::controls::testing::FakeHost;

// An unset variable gives the current directory, so the paths built from it become relative ones.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : ".";
}

// One control of the screen: its window at a place, drawn there.
struct Placed {
    // Keeps the screen rectangle for drawing and gives the host the same size moved to the origin:
    // {4, 36, 236, 54} becomes a client area of {0, 0, 232, 18}.
    Placed(DWORD style, UINT id, RECT onScreen)
        : at(onScreen), host(style, id, RECT{0, 0, onScreen.right - onScreen.left, onScreen.bottom - onScreen.top}) {}
    // The control paints in its own coordinates from 0,0, and the origin given to the device
    // context moves that to its place on the screen.
    void draw(Control& c) {
        HDC hdc = vux::gdi::createScreenDC(host.window(), POINT{at.left, at.top}, at);
        c.paint(hdc);
        vux::gdi::releaseDC(hdc);
    }
    // Gives back the message result and drops the handled flag. The result is 0 when the control
    // does not set one.
    LRESULT send(Control& c, UINT m, WPARAM w = 0, LPARAM l = 0) {
        LRESULT r = 0;
        c.handle(m, w, l, r);
        return r;
    }
    RECT at;
    FakeHost host;
};

// Every kind of control on one screen, as a dialog would hold them.
void drawControls() {
    vux::gdi::clearScreen(GetSysColor(COLOR_WINDOW));
    Placed labelAt(0, 1071, RECT{4, 2, 236, 34});
    StaticControl label(labelAt.host);
    labelAt.send(label, wm::kSetText, 0, reinterpret_cast<LPARAM>(u"Do you want to exit Vux?\r\nTom && Jerry"));
    labelAt.draw(label);

    Placed checkAt(BS_AUTOCHECKBOX, 1061, RECT{4, 36, 236, 54});
    Button check(checkAt.host);
    checkAt.send(check, wm::kSetText, 0, reinterpret_cast<LPARAM>(u"Don't ask again"));
    checkAt.send(check, BM_SETCHECK, BST_CHECKED);
    checkAt.draw(check);

    Placed editAt(kStyleBorder, 1010, RECT{4, 56, 236, 76});
    EditControl edit(editAt.host);
    editAt.send(edit, wm::kChar, 'h');
    editAt.send(edit, wm::kChar, 'i');
    editAt.host.focused_ = true;
    editAt.draw(edit);

    Placed passwordAt(kStyleBorder | ES_PASSWORD, 1011, RECT{4, 78, 236, 98});
    EditControl password(passwordAt.host);
    passwordAt.send(password, wm::kSetText, 0, reinterpret_cast<LPARAM>(u"secret"));
    // A FakeHost starts out focused, so this has to be switched off to draw the field as one
    // without the focus.
    passwordAt.host.focused_ = false;
    passwordAt.draw(password);

    Placed listAt(LBS_NOTIFY, 1002, RECT{4, 100, 236, 160});
    ListBox list(listAt.host);
    for (auto t : {u"ICQ", u"AOL", u"MSN", u"Yahoo!"}) listAt.send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // The index counts from 0, so 2 selects MSN.
    listAt.send(list, LB_SETCURSEL, 2);
    listAt.draw(list);

    Placed treeAt(0x50000008, 40054, RECT{4, 162, 236, 262});
    TreeView tree(treeAt.host);
    // The order of adding fixes the image numbers used below: bitmaps 280 to 295 become 0 to 15,
    // and icons 230 to 276 become 16 to 62. That makes 63 images, the initial size asked for here.
    // Ann's image 17, for example, is icon 231.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 63, 8);
    HBITMAP mask = LoadBitmapW(nullptr, MAKEINTRESOURCEW(296));
    for (int k = 0; k < 16; ++k) {
        HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCEW(280 + k));
        ImageList_Add(images, b, mask);
        // Each bitmap is deleted right after it is added, so the later drawing depends on the list
        // having its own copy.
        DeleteObject(b);
    }
    DeleteObject(mask);
    for (int id = 230; id <= 276; ++id) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(id));
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    treeAt.send(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    // Returns the new item's handle so it can serve as the parent of the next call. The same image
    // is used for the normal and the selected state, so selecting an item does not change its
    // picture.
    auto add = [&](HTREEITEM parent, const char16_t* text, int image) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.iImage = in.item.iSelectedImage = image;
        return reinterpret_cast<HTREEITEM>(treeAt.send(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM icq = add(TVI_ROOT, u"ICQ", 3);
    add(icq, u"Ann", 17);
    HTREEITEM bob = add(icq, u"Bob", 21);
    add(TVI_ROOT, u"MSN", 4);
    // The inner call inserts Jabber and its handle becomes Carl's parent. Jabber is not expanded
    // below, unlike ICQ.
    HTREEITEM carl = add(add(TVI_ROOT, u"Jabber", 9), u"Carl", 41);
    treeAt.send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(icq));
    treeAt.send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bob));
    (void)carl;
    treeAt.draw(tree);
    // Only after the tree has been drawn, because painting takes the images from this list.
    ImageList_Destroy(images);

    Placed htmlAt(kStyleBorder, 0, RECT{4, 264, 236, 300});
    // The view needs a second host for its inner display window. Its 232 by 36 area matches the
    // screen rectangle {4, 264, 236, 300}.
    FakeHost displayHost(0, 0, RECT{0, 0, 232, 36});
    HtmlView view(htmlAt.host, displayHost);
    HBITMAP smile = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13108));
    // Must be in place before the text is added, or the picture request has no one to answer it.
    // The answer goes back into the view during the notification and repeats the cookie so that
    // the view can match it. The requested name is not looked at.
    htmlAt.host.onNotify = [&](LPARAM l) -> LRESULT {
        auto* nm = reinterpret_cast<const NM_HTMLVIEW*>(l);
        INLINEIMAGEINFO info{nm->dwCookie, 16, 16, smile, FALSE};
        LRESULT r;
        view.handle(DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info), r);
        return 1;
    };
    const char16_t* html = u"<font color=#FF0000><b><i>Bob&nbsp; (09:05):&nbsp; </i></b></font><font color=#000000>"
                           u"hi&nbsp; <img src = AmusedSmile><br></font>";
    htmlAt.send(view, DTM_CLEAR);
    htmlAt.send(view, DTM_ADDTEXTW, 0, reinterpret_cast<LPARAM>(html));
    htmlAt.send(view, DTM_ENDOFSOURCE);
    // The text is painted by the display, which belongs to the second host, so Placed::draw with
    // the outer host does not fit here.
    HDC hdc = vux::gdi::createScreenDC(displayHost.window(), POINT{4, 264}, RECT{4, 264, 236, 300});
    view.display().paint(hdc);
    vux::gdi::releaseDC(hdc);
    DeleteObject(smile);

    Placed barAt(0x50000000, 41394, RECT{0, 300, 240, 320});
    StatusBar bar(barAt.host);
    barAt.draw(bar);
    // The owner's icons over it, as the contact list draws them.
    HDC barDC = vux::gdi::createScreenDC(barAt.host.window(), POINT{0, 300}, RECT{0, 300, 240, 320});
    // Six icons of 16 pixels take 96 of the 240, and the rest is split into 7 gaps: 144 / 7 gives
    // 20. The icons then start at x = 20, 56, 92, 128, 164 and 200.
    int gap = (240 - 96) / 7;
    for (int i = 0; i < 6; ++i) {
        // Cycles through the icons 231, 242 and 253 twice.
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(231 + 11 * (i % 3)));
        DrawIconEx(barDC, gap + i * (gap + 16), 2, icon, 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(icon);
    }
    vux::gdi::releaseDC(barDC);
}

TEST(ControlsScreenshot, MatchesTheReviewedReference) {
    vux::gdi::setImageFolder(env("VUX_BINARY_DIR") + "/images");
    // A fixed font and size, because another default would move glyphs all over the picture.
    vux::gdi::setDefaultFont("DejaVu Sans", 12);
    drawControls();
    std::string shot = env("VUX_BINARY_DIR") + "/controls_screen.png";
    ASSERT_TRUE(vux::gdi::saveScreenPng(shot));
    std::string reference = env("VUX_SOURCE_DIR") + "/tests/platform/controls/reference/controls.png";
    cairo_surface_t* ref = cairo_image_surface_create_from_png(reference.c_str());
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << reference;
    // Cairo wants pending drawing flushed before the pixel data is read directly.
    cairo_surface_flush(ref);
    auto pixels = vux::gdi::screenPixels();
    const unsigned char* data = cairo_image_surface_get_data(ref);
    // The stride is in bytes, so it is applied to the byte pointer before the row is cast to
    // 32-bit pixels.
    int stride = cairo_image_surface_get_stride(ref);
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
            std::uint32_t a = pixels[static_cast<std::size_t>(y) * 240 + x];
            // Drops the top byte, so only the three colour channels are compared.
            std::uint32_t b = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            int d = 0;
            // Takes the largest difference of the three channels. For 0x102030 against 0x105030
            // that is 0x30, or 48, which still passes; 49 would count as a differing pixel.
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (d > 48) ++differing;
        }
    // The data pointer belongs to this surface, so it can go only after the loop.
    cairo_surface_destroy(ref);
    // Small differences in glyph edges are allowed; a moved or missing control is not.
    EXPECT_LT(differing, 200) << "see " << shot;
}

}  // namespace
