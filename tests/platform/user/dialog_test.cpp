/*
 * Exercises dialogs, message boxes, focus and the modal message loop without a user. SetUp
 * registers two window classes, loads a dialog template from a resource library and creates a sink
 * window to act as owner. Modal calls block, so a test first installs an idle hook, which runs
 * inside the loop and posts messages, moves the clock, presses keys or ends the dialog. Window
 * procedures and timer callbacks report through globals, which SetUp clears. TearDown resets the
 * window system for the next test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/resource/resource.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

std::vector<std::uint8_t> makeTemplate() {
    vux::resource::DialogTemplate t;
    t.width = 240;
    t.height = 274;
    t.caption = u"Test";
    vux::resource::DialogItem a;
    a.id = 1001;
    a.className = u"TestItem";
    a.text = u"first";
    a.style = WS_VISIBLE | WS_TABSTOP;
    a.width = 100;
    a.height = 20;
    // The second item keeps the class, style and size of the first. Only the id, text and position
    // differ; y = 30 puts it clear of the first, which is 20 high.
    vux::resource::DialogItem b = a;
    b.id = 1002;
    b.text = u"second";
    b.y = 30;
    t.items = {a, b};
    return vux::resource::encodeDialogTemplate(t);
}

// Window procedures and timer callbacks are plain function pointers and cannot capture, so what
// they see is passed to the tests through these globals.
std::vector<UINT> g_log;
int g_timerFires = 0;
// Serves only as a switch: any non-null value makes endOnCommand set the focus itself, and the
// handle is never used as a window.
HWND g_focusInInit = nullptr;

LRESULT CALLBACK itemProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

LRESULT CALLBACK sinkProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Messages below WM_USER come from the window system itself and would make the log depend on
    // its details, so only the tests' own are kept.
    if (m >= WM_USER) g_log.push_back(m);
    return DefWindowProcW(w, m, wp, lp);
}

INT_PTR CALLBACK endOnCommand(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        // The answer to WM_INITDIALOG decides the focus. FALSE keeps the focus set here on item
        // 1002; TRUE lets the dialog give it to its first tab stop, item 1001.
        if (g_focusInInit != nullptr) {
            SetFocus(GetDlgItem(dialog, 1002));
            return FALSE;
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // The command id becomes the result of the modal call, so a posted WM_COMMAND with 42
        // makes DialogBoxIndirectParamW return 42.
        EndDialog(dialog, static_cast<INT_PTR>(LOWORD(wParam)));
        return TRUE;
    }
    return FALSE;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Time moves only when a test calls platform::advance, so timer counts do not depend on
        // the speed of the machine.
        platform::useVirtualClock();
        // Classes and library are set up once per process, while TearDown runs after every test.
        // The code relies on both outliving resetWindowSystem.
        static bool registered = false;
        if (!registered) {
            WNDCLASSW wc{};
            wc.lpfnWndProc = itemProc;
            wc.lpszClassName = u"TestItem";
            RegisterClassW(&wc);
            wc.lpfnWndProc = sinkProc;
            wc.lpszClassName = u"TestSink";
            RegisterClassW(&wc);
            registered = true;
        }
        static HMODULE library = nullptr;
        if (library == nullptr) {
            vux::resource::Builder builder;
            builder.add(kResourceTypeDialog, 300, makeTemplate());
            // One file per process: the tests run in parallel processes.
            std::string path = std::string(std::getenv("VUX_BINARY_DIR")) + "/dialog_test_" + std::to_string(getpid()) + ".res";
            std::string error;
            ASSERT_TRUE(builder.writeFile(path, error)) << error;
            // LoadLibraryW finds the file for Plenwick.dll through this variable, so it must be
            // set before the load.
            setenv("VUX_PLENWICK", path.c_str(), 1);
            library = LoadLibraryW(u"Plenwick.dll");
            // The library is read whole when it loads.
            unlink(path.c_str());
            ASSERT_NE(library, nullptr) << vux::resource::lastLoadError();
        }
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(300), RT_DIALOG);
        ASSERT_NE(found, nullptr);
        // Points into the loaded library and is not freed here. It stays valid because the library
        // is never unloaded.
        templateBytes = LockResource(LoadResource(library, found));
        sink = CreateWindowExW(0, u"TestSink", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        g_log.clear();
        g_timerFires = 0;
        g_focusInInit = nullptr;
        platform::takeEvents();
    }
    void TearDown() override {
        // The hooks capture locals of the test by reference, so the hook must be gone once the
        // test body has returned.
        platform::setModalIdleHook(nullptr);
        platform::resetWindowSystem();
    }
    LPCDLGTEMPLATEW tpl() const { return static_cast<LPCDLGTEMPLATEW>(templateBytes); }
    const void* templateBytes = nullptr;
    HWND sink = nullptr;
};

TEST_F(DialogTest, ModalDialogKeepsDispatchingPostsAndTimersUntilEnded) {
    SetTimer(nullptr, 0, 500, [](HWND, UINT, UINT_PTR, DWORD) { ++g_timerFires; });
    int idleCalls = 0;
    // The hook runs whenever the loop has nothing left to dispatch. The first call posts to the
    // sink and moves the clock, the next one ends the dialog. The loop must therefore have handled
    // the post and the timers in between.
    platform::setModalIdleHook([&](HWND dialog) {
        ++idleCalls;
        if (idleCalls == 1) {
            EXPECT_NE(GetDlgItem(dialog, 1001), nullptr);
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1001));
            PostMessageW(sink, WM_USER + 1, 0, 0);
            platform::advance(1000);
        } else {
            PostMessageW(dialog, WM_COMMAND, 42, 0);
        }
    });
    INT_PTR result = DialogBoxIndirectParamW(nullptr, tpl(), sink, endOnCommand, 0);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(g_log, std::vector<UINT>{WM_USER + 1});
    // The clock moved by 1000 ms and the timer period is 500 ms, which gives two calls.
    EXPECT_EQ(g_timerFires, 2);
    // A modal dialog disables its owner while it runs, so the owner must be enabled again
    // afterwards.
    EXPECT_TRUE(IsWindowEnabled(sink));
    auto events = platform::takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, "dialog");
}

TEST_F(DialogTest, FocusSetDuringInitWins) {
    g_focusInInit = sink;
    HWND focusSeen = nullptr;
    platform::setModalIdleHook([&](HWND dialog) {
        focusSeen = GetFocus();
        EXPECT_EQ(focusSeen, GetDlgItem(dialog, 1002));
        EndDialog(dialog, 7);
    });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tpl(), sink, endOnCommand, 0), 7);
    // Guards the comparison in the hook, which would also hold if both the focus and the item were
    // null.
    EXPECT_NE(focusSeen, nullptr);
}

TEST_F(DialogTest, QuitInsideANestedLoopEndsItAndReachesTheOuterLoop) {
    // The nested loop ends with -1 because no EndDialog gave a result. It must pass the quit on,
    // so the GetMessageW below returns FALSE and still sees exit code 5.
    platform::setModalIdleHook([](HWND) { PostQuitMessage(5); });
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, tpl(), sink, endOnCommand, 0), -1);
    MSG msg;
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(DialogTest, ModelessDialogAndItsItems) {
    HWND dialog = CreateDialogIndirectParamW(nullptr, tpl(), sink, endOnCommand, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetForegroundWindow(), dialog);
    EXPECT_TRUE(SetDlgItemTextW(dialog, 1002, u"changed"));
    WCHAR text[16];
    // The returned length leaves out the terminator: 7 for "changed".
    EXPECT_EQ(GetDlgItemTextW(dialog, 1002, text, 16), 7u);
    EXPECT_EQ(std::u16string(text), u"changed");
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 1001)), 1001);
    EXPECT_EQ(GetDlgItem(dialog, 9999), nullptr);
    DestroyWindow(dialog);
    EXPECT_FALSE(IsWindow(dialog));
    // A template built in memory works too; one whose item class does not exist makes no dialog.
    std::vector<std::uint8_t> copy = makeTemplate();
    HWND second = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()), sink, endOnCommand, 0);
    EXPECT_NE(second, nullptr);
    vux::resource::DialogTemplate bad;
    bad.caption = u"Bad";
    vux::resource::DialogItem item;
    item.className = u"NoSuchClass";
    bad.items = {item};
    std::vector<std::uint8_t> badBytes = vux::resource::encodeDialogTemplate(bad);
    // The item cannot be created, so the modal call returns -1 without entering its loop. That is
    // why no idle hook is needed here.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(badBytes.data()), sink, endOnCommand, 0), -1);
}

TEST_F(DialogTest, MessageBoxIsAnsweredByKeysOrTestsAndLogged) {
    struct Case {
        UINT style;
        UINT key;
        int expected;
    };
    const std::vector<Case> cases = {
        {MB_OK, 0x0D, IDOK},
        {MB_YESNO | MB_ICONQUESTION, 0x0D, IDYES},
        {MB_YESNO | MB_ICONQUESTION, 0x1B, IDNO},
        {MB_YESNO, 0x71, IDNO},
    };
    for (const auto& c : cases) {
        // A new hook is installed for each case because it captures the loop variable by
        // reference.
        platform::setModalIdleHook([&](HWND box) {
            EXPECT_EQ(platform::currentMessageBox(), box);
            platform::deliverKey(c.key, true);
        });
        EXPECT_EQ(MessageBoxW(nullptr, u"Remove?", u"Question", c.style), c.expected);
    }
    // Answers the box directly, without a key, and must lead to the same result and log entry.
    platform::setModalIdleHook([](HWND) { EXPECT_TRUE(platform::answerMessageBox(IDNO)); });
    EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Question", MB_YESNO), IDNO);
    auto events = platform::takeEvents();
    // Each box records one event: four from the table and one answered directly.
    ASSERT_EQ(events.size(), cases.size() + 1);
    EXPECT_EQ(events.back().kind, "messageBox");
    EXPECT_EQ(events.back().text, u"Again?");
    EXPECT_EQ(events.back().answer, IDNO);
    EXPECT_EQ(platform::currentMessageBox(), nullptr);
}

TEST_F(DialogTest, ForegroundAndFocusFollowShowingAndDestroying) {
    HWND main = CreateWindowExW(0, u"TestSink", u"Main", 0, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(main, SW_SHOW);
    EXPECT_EQ(GetForegroundWindow(), main);
    HWND child = CreateWindowExW(0, u"TestItem", u"", WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, main, nullptr, nullptr, nullptr);
    SetFocus(child);
    EXPECT_EQ(GetFocus(), child);
    RECT r;
    GetWindowRect(child, &r);
    // The child's position is relative to its parent. The main window is at 0,0, so the screen
    // position equals the 10,20 passed at creation.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    HWND dialog = CreateDialogIndirectParamW(nullptr, tpl(), main, endOnCommand, 0);
    EXPECT_EQ(GetForegroundWindow(), dialog);
    DestroyWindow(dialog);
    // Destroying the active dialog hands the foreground back to its owner.
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_EQ(FindWindowW(u"TestSink", u"Main"), main);
    DestroyWindow(main);
    // Destroying the parent takes the child with it, and the focus the child may hold must not be
    // left pointing at a dead window.
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(GetFocus(), nullptr);
}

}  // namespace
