/*
 * Tests the list box, button and static control by sending them messages directly, with a FakeHost
 * in place of the parent window. The host supplies style, control id and size, and collects what
 * the control sends out. The recurring rule is that changes made by code stay silent, while input
 * from a person is announced as a command to the parent.
 */
#include <gtest/gtest.h>

#include "platform/controls/button.h"
#include "platform/controls/list_box.h"
#include "platform/controls/static_control.h"
#include "tests/platform/controls/fake_host.h"

namespace {

using namespace vux::controls;
using vux::controls::testing::FakeHost;

LRESULT send(Control& c, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    LRESULT result = 0;
    // Fails the test if the control leaves the message unhandled, so a result of 0 cannot be
    // mistaken for an answer.
    EXPECT_TRUE(c.handle(message, wParam, lParam, result)) << std::hex << message;
    return result;
}
LPARAM text(const char16_t* t) { return reinterpret_cast<LPARAM>(t); }

// Picks the notification codes out of the recorded messages, in the order sent. A command carries
// the control id in the low word and the code in the high word of wParam, with the control's
// window in lParam; both are checked on the way.
std::vector<WORD> commandCodes(const FakeHost& host) {
    std::vector<WORD> out;
    for (const auto& s : host.sent)
        if (s.message == wm::kCommand) {
            EXPECT_EQ(LOWORD(s.wParam), host.controlId());
            EXPECT_EQ(s.lParam, reinterpret_cast<LPARAM>(host.window()));
            out.push_back(HIWORD(s.wParam));
        }
    return out;
}

TEST(ListBox, KeepsTextsAndDataInTheirPlacesWithErrorsForBadIndices) {
    FakeHost host(0, 1031);
    ListBox list(host);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"Ann")), 0);
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"Carl")), 1);
    EXPECT_EQ(send(list, LB_INSERTSTRING, 1, text(u"Bob")), 1);
    // The order is now Ann, Bob, Carl, so the data belongs to Carl.
    EXPECT_EQ(send(list, LB_SETITEMDATA, 2, 0x30003), TRUE);
    EXPECT_EQ(send(list, LB_GETITEMDATA, 2), 0x30003);
    EXPECT_EQ(send(list, LB_GETITEMDATA, 3), LB_ERR);
    // As a WPARAM, -1 becomes a huge unsigned number, which must fail as an index like one past
    // the end.
    EXPECT_EQ(send(list, LB_GETITEMDATA, static_cast<WPARAM>(-1)), LB_ERR);
    EXPECT_EQ(send(list, LB_SETITEMDATA, 7, 1), LB_ERR);
    EXPECT_EQ(send(list, LB_GETCOUNT), 3);
    EXPECT_EQ(send(list, LB_GETTEXTLEN, 1), 3);
    char16_t buffer[8];
    // The length leaves out the terminating NUL, so the buffer needs one character more than
    // LB_GETTEXTLEN reports.
    EXPECT_EQ(send(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"Bob");
    EXPECT_EQ(send(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buffer)), LB_ERR);

    EXPECT_EQ(send(list, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(list, LB_SETCURSEL, 2), 2);
    // Deleting shifts later entries and the selection with them.
    EXPECT_EQ(send(list, LB_DELETESTRING, 0), 2);
    EXPECT_EQ(send(list, LB_GETCURSEL), 1);
    EXPECT_EQ(send(list, LB_GETITEMDATA, 1), 0x30003);
    EXPECT_EQ(send(list, LB_DELETESTRING, 1), 1);
    // Deleting the selected entry leaves nothing selected; the selection does not pass to a
    // neighbour.
    EXPECT_EQ(send(list, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(send(list, LB_DELETESTRING, 5), LB_ERR);
    send(list, LB_RESETCONTENT);
    EXPECT_EQ(send(list, LB_GETCOUNT), 0);
    EXPECT_TRUE(commandCodes(host).empty()) << "nothing done from code is announced";
}

TEST(ListBox, SortedListsPlaceTextsInOrder) {
    FakeHost host(LBS_SORT);
    ListBox list(host);
    send(list, LB_ADDSTRING, 0, text(u"yahoo"));
    send(list, LB_ADDSTRING, 0, text(u"AOL"));
    // For a sorted list the result is the place the text landed in, here between the other two,
    // not the end.
    EXPECT_EQ(send(list, LB_ADDSTRING, 0, text(u"icq")), 1);
    EXPECT_EQ(list.entries()[0].text, u"AOL");
    EXPECT_EQ(list.entries()[2].text, u"yahoo");
}

TEST(ListBox, APersonsChoiceSendsSelectionChange) {
    FakeHost host(LBS_NOTIFY, 1000);
    ListBox list(host);
    for (auto t : {u"a", u"b", u"c"}) send(list, LB_ADDSTRING, 0, text(t));
    // The list has LBS_NOTIFY, yet this adds nothing to the three notices expected below: they
    // come from Down, End and the click.
    send(list, LB_SETCURSEL, 0);
    send(list, wm::kKeyDown, VK_DOWN);
    EXPECT_EQ(send(list, LB_GETCURSEL), 1);
    send(list, wm::kKeyDown, VK_END);
    send(list, wm::kKeyDown, VK_DOWN);  // already at the end: no change, no notice
    int row = list.itemHeight();
    // The low word is x and the high word y, so half a row down hits the first entry.
    send(list, wm::kLButtonDown, 0, static_cast<LPARAM>(MAKELONG(5, static_cast<WORD>(row / 2))));
    EXPECT_EQ(send(list, LB_GETCURSEL), 0);
    EXPECT_EQ(commandCodes(host), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}));
    host.sent.clear();
    // The list has no use for this key and passes it on to its parent.
    send(list, wm::kKeyUp, VK_ESCAPE);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].message, wm::kKeyUp);
}

TEST(CheckBox, CodeSetsSilentlyAndAPersonsClickToggles) {
    FakeHost host(BS_AUTOCHECKBOX, 1061);
    Button box(host);
    send(box, wm::kSetText, 0, text(u"Don't ask again"));
    EXPECT_EQ(send(box, BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED));
    send(box, BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(send(box, BM_GETCHECK), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_TRUE(commandCodes(host).empty());
    // From checked, the three actions give unchecked, checked, unchecked, with one BN_CLICKED
    // each.
    send(box, wm::kKeyDown, VK_SPACE);
    EXPECT_EQ(send(box, BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED));
    send(box, wm::kLButtonUp, 0, MAKELONG(3, 3));
    EXPECT_EQ(send(box, BM_GETCHECK), static_cast<LRESULT>(BST_CHECKED));
    send(box, BM_CLICK);
    EXPECT_EQ(commandCodes(host), (std::vector<WORD>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));

    FakeHost plainHost(BS_CHECKBOX, 1022);
    Button plain(plainHost);
    // Without the automatic style the click is still announced, and changing the mark is left to
    // the parent.
    send(plain, BM_CLICK);
    EXPECT_EQ(send(plain, BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED)) << "only automatic boxes toggle themselves";
    EXPECT_EQ(commandCodes(plainHost), std::vector<WORD>{BN_CLICKED});

    FakeHost disabledHost(BS_AUTOCHECKBOX | kStyleDisabled);
    Button disabled(disabledHost);
    // A disabled box must handle the message but neither toggle nor notify.
    send(disabled, BM_CLICK);
    EXPECT_EQ(send(disabled, BM_GETCHECK), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_TRUE(commandCodes(disabledHost).empty());
}

TEST(StaticControl, ShowsCrLfLinesAndSingleAmpersandsFromTheTopLeft) {
    vux::gdi::setDefaultFont("DejaVu Sans Mono", 12);
    FakeHost host(kStyleBorder, 0xFFFF, RECT{0, 0, 200, 60});
    StaticControl label(host);
    send(label, wm::kSetText, 0, text(u"Tom && Jerry\r\nat home"));
    char16_t buffer[64];
    // 12 characters, CR and LF, and 7 more make 21. The stored text keeps both ampersands; only
    // painting joins them.
    EXPECT_EQ(send(label, wm::kGetText, 64, reinterpret_cast<LPARAM>(buffer)), 21);
    EXPECT_EQ(std::u16string(buffer), u"Tom && Jerry\r\nat home");
    // The size counts the NUL, so 4 leaves room for three characters.
    EXPECT_EQ(send(label, wm::kGetText, 4, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"Tom");

    HDC hdc = vux::gdi::createScreenDC(host.window(), POINT{10, 10}, RECT{10, 10, 210, 70});
    vux::gdi::clearPaintLog();
    label.paint(hdc);
    std::u16string shown;
    RECT at{};
    for (const auto& r : vux::gdi::paintLogFor(host.window()))
        if (r.kind == vux::gdi::PaintRecord::Kind::Text) {
            shown = r.text;
            at = r.rect;
        }
    EXPECT_EQ(shown, u"Tom & Jerry\r\nat home");
    // Positions are relative to the control, not to its place at 10, 10 on the screen; the 1 is
    // the border's width.
    EXPECT_EQ(at.left, 1);
    EXPECT_EQ(at.top, 1);
    SIZE line = vux::gdi::measureText(nullptr, u"x");
    // CR and LF together make one line break, so the text is two lines high.
    EXPECT_EQ(at.bottom - at.top, 2 * line.cy);
    EXPECT_EQ(GetPixel(hdc, 0, 0), RGB(0, 0, 0)) << "the border";
    vux::gdi::releaseDC(hdc);
    // The default font is shared by the whole process, so it is put back for later tests.
    vux::gdi::setDefaultFont("DejaVu Sans", 12);
}

}  // namespace
