/*
 * Checks the waiter that links a presenter to the window manager, in both directions: injected
 * input must arrive as window messages, and painted pixels must reach the presenter. The tests
 * call beforeWait() and wait() themselves instead of running a message loop. Each waiter is built
 * on a presenter and declared after it, so it is destroyed first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

// Filled by recordProc and cleared right before the wait, so messages from creating and focusing
// the window are not counted.
std::vector<std::pair<UINT, WPARAM>> got;

LRESULT CALLBACK recordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Other messages, such as those for focus and painting, are left out because the test compares
    // an exact count.
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR || message == WM_LBUTTONDOWN)
        got.emplace_back(message, wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PresenterWaiter, InputMetWhileWaitingReachesTheFocusWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = recordProc;
    wc.lpszClassName = u"PresenterWaiterTarget";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"PresenterWaiterTarget", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);
    auto presenter = vux::display::createHeadlessPresenter();
    auto waiter = vux::display::makeLoopWaiter(*presenter);
    vux::display::InputEvent key;
    key.kind = vux::display::InputEvent::Kind::KeyDown;
    key.virtualKey = VK_DOWN;
    presenter->inject(key);
    vux::display::InputEvent text;
    text.kind = vux::display::InputEvent::Kind::Text;
    text.text = u"ok";
    presenter->inject(text);
    got.clear();
    waiter->beforeWait();
    // The input is already queued, so the timeout is only an upper limit. Delivery has to happen
    // inside this call, as nothing pumps messages afterwards.
    waiter->wait(1000);
    // Two events make three messages: the key gives one WM_KEYDOWN, and the text "ok" gives one
    // WM_CHAR per UTF-16 unit.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::pair<UINT, WPARAM>{WM_KEYDOWN, VK_DOWN}));
    EXPECT_EQ(got[1], (std::pair<UINT, WPARAM>{WM_CHAR, u'o'}));
    EXPECT_EQ(got[2], (std::pair<UINT, WPARAM>{WM_CHAR, u'k'}));
    DestroyWindow(window);
}

}  // namespace

namespace {

LRESULT CALLBACK greenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        // BeginPaint and EndPaint must come as a pair; under the Win32 rules it is BeginPaint that
        // marks the area as painted and stops further WM_PAINT messages.
        HDC hdc = BeginPaint(window, &ps);
        RECT r{};
        GetClientRect(window, &r);
        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        FillRect(hdc, &r, green);
        DeleteObject(green);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(PresenterWaiter, APaintedWindowIsWhatThePresenterShowsBeforeTheLoopWaits) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = greenProc;
    wc.lpszClassName = u"PresenterWaiterGreen";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, u"PresenterWaiterGreen", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    auto presenter = vux::display::createHeadlessPresenter();
    auto waiter = vux::display::makeLoopWaiter(*presenter);
    platform::setLoopWaiter(waiter.get());
    // What the loop does when it runs out of work: paint, then let the waiter show it.
    platform::paintScreen();
    waiter->beforeWait();
    auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 240u * 320u);
    // The centre pixel, (120, 160), as 0xRRGGBB: green 160 is 0xA0 in the middle byte.
    EXPECT_EQ(shown[160 * 240 + 120], 0x00A000u);
    // The window manager was given a raw pointer, so it is taken back before the waiter is
    // destroyed at the end of the test.
    platform::setLoopWaiter(nullptr);
    DestroyWindow(window);
}

}  // namespace
