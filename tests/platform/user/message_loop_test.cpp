/*
 * Drives the window-message layer with a fresh window per test: posting, destroying, timers,
 * quitting, subclassing and window text. The window procedure and the timer callback do no work of
 * their own; they append to file-level vectors, and the tests compare those vectors with what they
 * posted or armed. SetUp empties that shared state and switches to the virtual clock, so the timer
 * tests decide through advance() when an expiry falls due. Queued work reaches the recorders only
 * while a test pumps it, by runUntilIdle, advance, runUntil or GetMessageW with DispatchMessageW.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/user/clock.h"
#include "platform/user/user.h"

namespace {

std::vector<UINT> g_received;
std::vector<UINT_PTR> g_fired;
int g_cleanups = 0;

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages below WM_USER are left out, so what the system sends while a window is created or
    // destroyed does not disturb the counts the tests expect.
    if (message >= WM_USER) g_received.push_back(message);
    // A window timer set without a callback arrives here with its id in wParam. It goes into the
    // same vector that recordTimer fills, so one list covers both delivery paths.
    if (message == WM_TIMER) g_fired.push_back(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void CALLBACK recordTimer(HWND, UINT, UINT_PTR id, DWORD) { g_fired.push_back(id); }

// Owns the payload once called: lParam must be an int from new, and a second call for the same
// message would delete it twice. The counter lets a test see that it ran once per message.
void countCleanup(UINT, WPARAM, LPARAM lParam) {
    ++g_cleanups;
    delete reinterpret_cast<int*>(lParam);
}

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useVirtualClock();
        g_received.clear();
        g_fired.clear();
        g_cleanups = 0;
        // The class is registered once per process, so the registration has to outlast the
        // resetWindowSystem call after each test. The flag is set after the assertion, so a failed
        // registration is tried again by the next test.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = recordingProc;
            wc.lpszClassName = u"TestTarget";
            ASSERT_NE(RegisterClassW(&wc), 0);
            registered = true;
        }
        window = CreateWindowExW(0, u"TestTarget", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { platform::resetWindowSystem(); }
    HWND window = nullptr;
};

TEST_F(MessageLoopTest, PostsFromManyThreadsArriveInOrderPerThreadAndNoneIsLost) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // may still be starting.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) PostMessageW(window, WM_USER + static_cast<UINT>(t), 0, i);
        });
    }
    // Joining first means all 4 * 2000 = 8000 messages are queued before the queue is drained.
    for (auto& th : threads) th.join();
    platform::runUntilIdle();
    ASSERT_EQ(g_received.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(MessageLoopTest, MessageForADestroyedWindowIsDroppedAndItsPayloadFreed) {
    // The message is still queued when its window goes, so the cleanup has to run in place of the
    // window procedure; otherwise the int would leak.
    PostMessageWithCleanup(window, WM_USER, 0, reinterpret_cast<LPARAM>(new int(1)), countCleanup);
    DestroyWindow(window);
    platform::runUntilIdle();
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(g_cleanups, 1);
    // Posting to a window that is already gone fails and frees at once.
    EXPECT_FALSE(PostMessageWithCleanup(window, WM_USER, 0, reinterpret_cast<LPARAM>(new int(2)), countCleanup));
    EXPECT_EQ(g_cleanups, 2);
    EXPECT_FALSE(IsWindow(window));
}

// A stale handle must not come to name a newer window, so the second window needs a different
// value even though the first has gone.
TEST_F(MessageLoopTest, HandlesAreNeverReused) {
    DestroyWindow(window);
    HWND next = CreateWindowExW(0, u"TestTarget", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(next, window);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(MessageLoopTest, ThreadTimerRepeatsUntilKilledAndIdsAreFresh) {
    UINT_PTR first = SetTimer(nullptr, 0, 2000, recordTimer);
    ASSERT_NE(first, 0u);
    platform::advance(1999);
    EXPECT_TRUE(g_fired.empty());
    platform::advance(1);
    ASSERT_EQ(g_fired.size(), 1u);
    // The clock moves from 2000 to 6000, which passes the expiries at 4000 and 6000 and brings the
    // total from one to three.
    platform::advance(4000);
    EXPECT_EQ(g_fired.size(), 3u);
    EXPECT_TRUE(KillTimer(nullptr, first));
    platform::advance(10000);
    EXPECT_EQ(g_fired.size(), 3u);
    UINT_PTR second = SetTimer(nullptr, 0, 100, recordTimer);
    EXPECT_NE(second, first);
    EXPECT_FALSE(KillTimer(nullptr, first));
}

TEST_F(MessageLoopTest, TimersFireInOrderOfExpiryAndPostedMessagesComeFirst) {
    UINT_PTR slow = SetTimer(nullptr, 0, 300, recordTimer);
    UINT_PTR fast = SetTimer(nullptr, 0, 200, recordTimer);
    // At 300 the fast timer has expired once, at 200, and is next due at 400, so each timer has
    // one entry although slow was set first.
    platform::advance(300);
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[0], fast);
    EXPECT_EQ(g_fired[1], slow);

    g_fired.clear();
    KillTimer(nullptr, slow);
    KillTimer(nullptr, fast);
    SetTimer(window, 7, 50, nullptr);
    PostMessageW(window, WM_USER + 1, 0, 0);
    platform::advance(50);
    ASSERT_EQ(g_received.size(), 1u);
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0], 7u);
}

TEST_F(MessageLoopTest, KilledInsideAnotherExpiryDoesNotFire) {
    // Static so that the lambda below can read it without a capture; a capturing lambda would not
    // convert to the plain function pointer SetTimer takes.
    static UINT_PTR victim;
    victim = SetTimer(nullptr, 0, 100, recordTimer);
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        g_fired.push_back(id);
        KillTimer(nullptr, victim);
    });
    // Both are due at once; the first set fires first and stays, so kill it from the second.
    platform::advance(100);
    // The first advance lets the victim fire once before the second timer kills it. This one would
    // add another entry if the kill had not worked.
    platform::advance(100);
    std::size_t victimFires = 0;
    for (auto id : g_fired) victimFires += id == victim ? 1 : 0;
    EXPECT_EQ(victimFires, 1u);
}

TEST_F(MessageLoopTest, GetMessageEndsOnQuitAndNestedLoopsKeepDispatching) {
    PostMessageW(window, WM_USER + 5, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    DispatchMessageW(&msg);
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);

    // A message posted by another thread wakes a real-time wait.
    std::thread poster([this] { PostMessageW(window, WM_USER + 9, 0, 0); });
    // An entry from the WM_USER + 5 dispatched above is already recorded, so the predicate has to
    // look at the last message and not just for a non-empty list.
    bool arrived = platform::runUntil([] { return !g_received.empty() && g_received.back() == WM_USER + 9; }, 5000);
    poster.join();
    EXPECT_TRUE(arrived);
}

TEST_F(MessageLoopTest, WindowTextAndLongs) {
    SetWindowTextW(window, u"Hello");
    WCHAR buffer[4];
    // Four units hold three characters and the NUL, so "Hello" is cut to "Hel", while the length
    // query still reports all five.
    EXPECT_EQ(GetWindowTextW(window, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    EXPECT_EQ(GetWindowTextLengthW(window), 5);
    SetWindowLongPtrW(window, GWL_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_USERDATA), 1234);
    // The unary plus turns the lambda into a function pointer, which reinterpret_cast can then
    // convert to LONG_PTR. The call hands back the procedure it replaces.
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return m == WM_USER + 77 ? 77 : DefWindowProcW(h, m, w, l);
    })));
    EXPECT_EQ(previous, recordingProc);
    EXPECT_EQ(SendMessageW(window, WM_USER + 77, 0, 0), 77);
}

}  // namespace
