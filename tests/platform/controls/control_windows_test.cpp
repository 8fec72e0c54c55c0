/*
 * Drives the controls as real windows: messages go in through SendMessageW, and a parent window
 * procedure records what comes back. The tests share file-level state with the window procedures:
 * the received list, the picture to answer with, the destroy flag and the counters of the two
 * subclass procedures. SetUp creates a new parent and clears the list and the flag, while the
 * other globals are set and put back by the tests that use them. A subclass procedure is swapped
 * in with SetWindowLongPtrW and forwards each message to the one it replaced.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/tree_view.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

// A parent window that writes down what its controls tell it.
struct Received {
    UINT message;
    WPARAM wParam;
    // Taken from the WM_NOTIFY header. It stays 0 for WM_COMMAND and WM_KEYUP.
    UINT code;
    HWND from;
    // Also from the header only. For WM_COMMAND the control id is in the low word of wParam
    // instead.
    UINT_PTR id;
    std::u16string target;
};
std::vector<Received> received;
// While this is null the parent records picture requests but sends no picture.
HBITMAP smileForParent = nullptr;
HWND htmlControl = nullptr;
bool destroyOnClick = false;

// Records notifications, commands and key-ups, and passes the rest to DefWindowProcW. The header
// behind lParam is read during the call and its fields are copied out, so tests never follow the
// pointer later.
LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Received r{message, wParam, header->code, header->hwndFrom, header->idFrom, {}};
        if (header->code == NM_INLINE_IMAGE) {
            const auto* nm = reinterpret_cast<const NM_HTMLVIEW*>(lParam);
            r.target = nm->szTarget;
            if (smileForParent && r.target == u"AmusedSmile") {
                INLINEIMAGEINFO info{nm->dwCookie, 16, 16, smileForParent, FALSE};
                // The answer is sent from inside the notification, so the HTML control is
                // re-entered while it still waits for the parent's return value. The cookie from
                // the request tells it which picture this is.
                SendMessageW(htmlControl, DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&info));
            }
            received.push_back(r);
            return 1;
        }
        received.push_back(r);
        return 0;
    }
    if (message == WM_COMMAND || message == WM_KEYUP) {
        received.push_back(Received{message, wParam, 0, reinterpret_cast<HWND>(lParam), 0, {}});
        // Destroys the sender while it is still inside its own click handling.
        if (message == WM_COMMAND && destroyOnClick) DestroyWindow(reinterpret_cast<HWND>(lParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

WNDPROC oldTreeProc = nullptr;
int treePaints = 0;
// Counts before forwarding, so a WM_PAINT is seen whatever the original procedure does with it.
LRESULT CALLBACK countPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) ++treePaints;
    return CallWindowProcW(oldTreeProc, window, message, wParam, lParam);
}

WNDPROC oldDisplayProc = nullptr;
int layoutNotices = 0;
LRESULT CALLBACK displaySubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x410) ++layoutNotices;
    return CallWindowProcW(oldDisplayProc, window, message, wParam, lParam);
}

class ControlWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VUX_BINARY_DIR");
        // Set before any window exists, so that resources loaded by the tests are looked up in the
        // build's image folder.
        vux::gdi::setImageFolder(std::string(dir ? dir : ".") + "/images");
        InitCommonControls();
        WNDCLASSW wc{};
        wc.lpfnWndProc = parentProc;
        wc.lpszClassName = u"ControlTestParent";
        // Runs again for each test under the same class name, and its result is not looked at. The
        // ASSERT on the created window is what shows that the class is usable.
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"ControlTestParent", u"Parent", WS_VISIBLE, 0, 0, 240, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        // Cleared once the parent exists, so the counts in a test start from zero.
        received.clear();
        destroyOnClick = false;
    }
    void TearDown() override { DestroyWindow(parent); }
    // Takes edges, while CreateWindowExW wants a size: RECT{0, 100, 240, 300} becomes 240 wide and
    // 200 high. The id travels in the menu parameter, as is usual for child windows.
    HWND child(const char16_t* cls, DWORD style, int id, RECT r, const char16_t* text = nullptr) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)),
                               nullptr, nullptr);
    }
    HWND parent = nullptr;
};

TEST_F(ControlWindowsTest, TreeWindowNotifiesItsParentAndASubclassSeesItsMessagesFirst) {
    HWND tree = child(WC_TREEVIEW, 0x0008, 40054, RECT{0, 0, 240, 200});
    ASSERT_NE(tree, nullptr);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"Bob");
    auto bob = SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
    ASSERT_NE(bob, 0);
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, bob);
    SendMessageW(tree, WM_KEYDOWN, VK_RETURN, 1);
    // One message for the selection and one for the key. The insert itself told the parent
    // nothing.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].code, TVN_SELCHANGEDW);
    EXPECT_EQ(received[1].code, TVN_KEYDOWN);
    EXPECT_EQ(received[1].from, tree);
    EXPECT_EQ(received[1].id, 40054u);
    // A key-up reaches the parent as the plain message, not wrapped in a WM_NOTIFY.
    SendMessageW(tree, WM_KEYUP, VK_ESCAPE, 0);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
    auto* control = dynamic_cast<vux::controls::TreeView*>(vux::controls::controlOf(tree));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->items().at(0).text, u"Bob");
    DestroyWindow(tree);
    // The handle value is used again on purpose: once the window is gone, both the message and the
    // object lookup have to come back empty.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0) << "a dead tree answers nothing";
    EXPECT_EQ(vux::controls::controlOf(tree), nullptr);
}

TEST_F(ControlWindowsTest, FiveThousandInsertsArePaintedOnce) {
    SetForegroundWindow(parent);
    HWND tree = child(WC_TREEVIEW, 0x0008, 40054, RECT{0, 0, 240, 200});
    // Gets the paint left over from creating the windows out of the way before counting starts.
    platform::paintScreen();
    oldTreeProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(tree, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(countPaints)));
    treePaints = 0;
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"contact");
    for (int i = 0; i < 5000; ++i) {
        ASSERT_NE(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)), 0);
        // Finding and selecting the first item after each insert mimics a caller that touches the
        // tree all the time. None of it may paint directly.
        auto first = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
        SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, first);
    }
    // All 5000 rounds only mark the window as needing paint. The single WM_PAINT comes from the
    // next paintScreen().
    EXPECT_EQ(treePaints, 0);
    platform::paintScreen();
    EXPECT_EQ(treePaints, 1);
    // Put back before TearDown, so the destruction of the tree no longer runs through the counter.
    SetWindowLongPtrW(tree, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(oldTreeProc));
}

TEST_F(ControlWindowsTest, StatusBarSitsAtTheBottomAndPaintsWhenSentWmPaint) {
    HWND bar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, u"", parent, 41394);
    ASSERT_NE(bar, nullptr);
    RECT p{}, r{};
    GetWindowRect(parent, &p);
    GetWindowRect(bar, &r);
    // Both rectangles come from GetWindowRect, so the edges are in the same coordinates and can be
    // compared directly.
    EXPECT_EQ(r.bottom, p.bottom);
    EXPECT_EQ(r.right - r.left, p.right - p.left);
    EXPECT_GT(r.bottom - r.top, 16);
    // With an empty log, any record found below comes from the WM_PAINT sent here.
    vux::gdi::clearPaintLog();
    SendMessageW(bar, WM_PAINT, 0, 0);
    EXPECT_FALSE(vux::gdi::paintLogFor(bar).empty());
}

TEST_F(ControlWindowsTest, CheckBoxClickThatDestroysTheBoxIsSafe) {
    HWND box = child(WC_BUTTON, BS_AUTOCHECKBOX, 1061, RECT{0, 0, 200, 20}, u"Don't ask again");
    ASSERT_NE(box, nullptr);
    char16_t text[32];
    GetWindowTextW(box, text, 32);
    EXPECT_EQ(std::u16string(text), u"Don't ask again");
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
    // Setting the check from code does not count as a click, so the parent hears nothing.
    EXPECT_TRUE(received.empty());
    destroyOnClick = true;
    // The parent destroys the box inside the BN_CLICKED command, so the click handler returns into
    // a control whose window is already gone.
    SendMessageW(box, BM_CLICK, 0, 0);
    ASSERT_EQ(received.size(), 1u);
    // WM_COMMAND packs two values into wParam: the notification code in the high word and the
    // control id, here 1061, in the low word.
    EXPECT_EQ(HIWORD(received[0].wParam), BN_CLICKED);
    EXPECT_EQ(LOWORD(received[0].wParam), 1061);
    EXPECT_FALSE(IsWindow(box));
}

TEST_F(ControlWindowsTest, HtmlControlAsksItsParentForPicturesAndTellsItsDisplay) {
    ASSERT_TRUE(InitHTMLControl(nullptr));
    htmlControl = child(DISPLAYCLASS, WS_BORDER, 0, RECT{0, 0, 100, 100});
    ASSERT_NE(htmlControl, nullptr);
    // The HTML control is two windows. The text is shown in this inner child, which is the one to
    // measure, scroll and subclass.
    HWND display = GetWindow(htmlControl, GW_CHILD);
    ASSERT_NE(display, nullptr);
    MoveWindow(htmlControl, 0, 0, 200, 150, TRUE);
    RECT r{};
    GetClientRect(display, &r);
    // The control was created 100 wide, so 200 shows that the move was carried on to the inner
    // window.
    EXPECT_EQ(r.right, 200);
    oldDisplayProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(display, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(displaySubclass)));
    // Has to be set before the text is sent, because parentProc answers a request only if the
    // bitmap is already there.
    smileForParent = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13108));
    const char16_t* html = u"<font color=#000000>hi <img src = AmusedSmile><br></font>";
    SendMessageW(htmlControl, DTM_CLEAR, 0, 0);
    SendMessageW(htmlControl, DTM_ADDTEXTW, FALSE, reinterpret_cast<LPARAM>(html));
    SendMessageW(htmlControl, DTM_ENDOFSOURCE, 0, 0);
    SendMessageW(display, WM_VSCROLL, SB_BOTTOM, 0);
    // One request for one picture: the scroll to the bottom does not ask for it again.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code, NM_INLINE_IMAGE);
    EXPECT_EQ(received[0].target, u"AmusedSmile");
    EXPECT_EQ(layoutNotices, 1);
    SetWindowLongPtrW(display, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(oldDisplayProc));
    DestroyWindow(htmlControl);
    // Deleted only after the control that was handed the bitmap is gone. The global is then
    // cleared so that no later request is answered with a dead handle.
    DeleteObject(smileForParent);
    smileForParent = nullptr;
}

}  // namespace
