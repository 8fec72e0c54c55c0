/*
 * Drives the platform's shell layer, mostly through a real dialog: full-screen sizing, soft-key
 * menu bars, the Back key, message-box soft keys, painting and vibration. The dialog tests share a
 * resource library built once, whose bars dialogProc attaches while it handles WM_INITDIALOG. Keys
 * and taps then go in through the platform's delivery calls, the loop is run until idle, and the
 * messages that reached dialogProc are read from a global list. Where a popup or message box holds
 * the loop, a modal idle hook installed beforehand supplies the input.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

using vux::resource::MenuNode;

constexpr UINT kYesNoBar = 185;
constexpr UINT kMainBar = 100;
constexpr UINT kBrokenBar = 77;
constexpr int kEditId = 1001;
constexpr int kCheckId = 1061;
constexpr DWORD kAutoCheckBox = 0x0003;

// A resource library of our own with the menu bars the tests use.
HMODULE testLibrary() {
    // The library is built on first use and kept for the process; a null result means the file
    // could not be written or loaded, and SetUp stops the test on it.
    static HMODULE module = [] {
        vux::resource::Builder builder;
        builder.add(kResourceTypeMenuBar, kYesNoBar,
                    vux::resource::encodeMenuBar({MenuNode{u"&Yes", 40075, 0, {}}, MenuNode{u"No", 40078, 0, {}}}));
        // The nodes read text, id, flags, children. More sits at position 2 of Status, and the
        // separator takes position 2 of Menu, which puts Exit at 3; later tests count on these
        // places.
        MenuNode status{u"Status", 40004, kMenuItemPopup,
                        {MenuNode{u"Online", 40021, 0, {}},
                         MenuNode{u"Away", 40023, 0, {}},
                         MenuNode{u"More", 40086, kMenuItemPopup, {MenuNode{u"Busy", 40025, 0, {}}}}}};
        MenuNode menu{u"Menu", 40015, kMenuItemPopup,
                      {MenuNode{u"Chat window", 40013, 0, {}},
                       MenuNode{u"Add contact", 40085, 0, {}},
                       MenuNode{u"", 0, kMenuItemSeparator, {}},
                       MenuNode{u"Exit", 40007, 0, {}}}};
        builder.add(kResourceTypeMenuBar, kMainBar, vux::resource::encodeMenuBar({status, menu}));
        builder.add(kResourceTypeMenuBar, kBrokenBar, std::vector<std::uint8_t>{1, 2, 3});
        // A library of its own name, found beside the test program, so the program's own
        // Plenwick stays free for the tests that load it.
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        // The file ends in .res while the library is asked for as .dll: for process 42 it is
        // VuxShellTest42.res, loaded as VuxShellTest42.dll. The id keeps test processes running
        // side by side apart.
        std::string path = self.substr(0, self.rfind('/')) + "/VuxShellTest" + std::to_string(::getpid()) + ".res";
        std::string error;
        if (!builder.writeFile(path, error)) return static_cast<HMODULE>(nullptr);
        std::u16string name = u"VuxShellTest";
        for (char c : std::to_string(::getpid())) name += static_cast<char16_t>(c);
        name += u".dll";
        HMODULE loaded = LoadLibraryW(name.c_str());
        std::remove(path.c_str());
        return loaded;
    }();
    return module;
}

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

// Key messages count only for Escape, so the F1, Enter and arrow presses that the tests send do
// not clutter the list, and count(WM_KEYUP) lists Escape releases alone.
bool interesting(UINT message, WPARAM wParam) {
    return message == WM_COMMAND || message == WM_INITMENUPOPUP || message == WM_HOTKEY ||
           ((message == WM_KEYDOWN || message == WM_KEYUP) && wParam == VK_ESCAPE);
}

// How the program's dialogs set themselves up: full screen, a menu bar, Back taken over or not.
struct DialogSetup {
    UINT menuBar;
    bool overrideBack;
    int focusId;
    // dialogProc writes the new bar back here, so the struct has to stay alive until the dialog is
    // initialized, and tests read the handle from it.
    HWND bar = nullptr;
};

INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (interesting(message, wParam)) g_seen.push_back({message, wParam, lParam});
    switch (message) {
        case WM_INITDIALOG: {
            auto* setup = reinterpret_cast<DialogSetup*>(lParam);
            SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
            SHMENUBARINFO info{};
            info.cbSize = 36;
            info.hwndParent = dialog;
            info.nToolBarId = setup->menuBar;
            info.hInstRes = testLibrary();
            if (!SHInitDialog(&init) || !SHCreateMenuBar(&info)) {
                EndDialog(dialog, -1);
                return TRUE;
            }
            setup->bar = info.hwndMB;
            if (setup->overrideBack) {
                // The two low bits are set in both the mask word and the value word: bit 0 takes
                // away the key's default action and bit 1 asks for WM_HOTKEY. A test below sends
                // 0x00010001 to set the first without the second.
                SendMessageW(info.hwndMB, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                             static_cast<LPARAM>(0x00030003));
            }
            SetFocus(GetDlgItem(dialog, setup->focusId));
            // FALSE tells the dialog manager that the focus has been placed; TRUE would let it
            // move the focus to the default control and undo SetFocus.
            return FALSE;
        }
        case WM_HOTKEY:
            // The high word of a hot key's lParam is the key. Back is handed on to the focused
            // window, which is how an edit gets to erase and how another control's dialog gets to
            // see Escape.
            if (HIWORD(static_cast<std::uintptr_t>(lParam)) == VK_ESCAPE) {
                SHSendBackToFocusWindow(message, wParam, lParam);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

std::vector<std::uint8_t> dialogTemplate() {
    vux::resource::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.width = 100;
    t.height = 80;
    t.caption = u"Shell test";
    t.items.push_back({WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 4, 200, 20, kEditId, u"EDIT", u"abc"});
    t.items.push_back({WS_VISIBLE | WS_TABSTOP | kAutoCheckBox, 0, 4, 30, 200, 20, kCheckId, u"BUTTON", u"Tick"});
    return vux::resource::encodeDialogTemplate(t);
}

class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(testLibrary(), nullptr);
        platform::useVirtualClock();
        platform::resetWindowSystem();
        InitCommonControls();
        platform::installShell();
        platform::takeEvents();
        g_seen.clear();
        bytes = dialogTemplate();
    }
    void TearDown() override {
        platform::setModalIdleHook(nullptr);
        platform::resetWindowSystem();
        platform::removeShell();
    }
    HWND open(DialogSetup& setup) {
        HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                                 dialogProc, reinterpret_cast<LPARAM>(&setup));
        platform::runUntilIdle();
        return dialog;
    }
    // A full press and release, followed by a drain of the queue, so posted commands have arrived
    // when it returns. It is also called from idle hooks, where it runs the loop nested inside the
    // popup's own.
    static void press(UINT key) {
        platform::deliverKey(key, true);
        platform::deliverKey(key, false);
        platform::runUntilIdle();
    }
    // Gives the wParam of each match rather than a number: command ids for WM_COMMAND, the key for
    // WM_KEYUP. Tests that want a number take size().
    static std::vector<UINT> count(UINT message) {
        std::vector<UINT> out;
        for (const Seen& s : g_seen) {
            if (s.message == message) out.push_back(static_cast<UINT>(s.wParam));
        }
        return out;
    }
    static std::u16string editText(HWND dialog) {
        WCHAR buffer[32] = {};
        GetDlgItemTextW(dialog, kEditId, buffer, 32);
        return buffer;
    }
    std::vector<std::uint8_t> bytes;
};

TEST_F(Shell, FullScreenDialogCoversTheWorkArea) {
    DialogSetup setup{kYesNoBar, true, kEditId};
    HWND dialog = open(setup);
    ASSERT_NE(dialog, nullptr);
    RECT rect{};
    GetWindowRect(dialog, &rect);
    RECT area = platform::workArea();
    EXPECT_EQ(rect.left, area.left);
    EXPECT_EQ(rect.top, area.top);
    EXPECT_EQ(rect.right, area.right);
    EXPECT_EQ(rect.bottom, area.bottom);

    SHINITDLGINFO bad{SHIDIM_FLAGS, reinterpret_cast<HWND>(0x7777), SHIDIF_SIZEDLGFULLSCREEN};
    EXPECT_FALSE(SHInitDialog(&bad));
    EXPECT_FALSE(SHInitDialog(nullptr));
}

TEST_F(Shell, MenuBarCreationFailsCleanly) {
    DialogSetup setup{kYesNoBar, false, kEditId};
    HWND dialog = open(setup);
    struct Case {
        const char* name;
        DWORD size;
        HWND parent;
        UINT id;
        HINSTANCE library;
    };
    // Each row spoils one argument and leaves the rest valid, so a failure points at that one
    // check.
    const std::vector<Case> cases = {
        {"missing resource", 36, dialog, 999, testLibrary()},
        {"malformed resource", 36, dialog, kBrokenBar, testLibrary()},
        {"no library", 36, dialog, kYesNoBar, nullptr},
        {"wrong size", 12, dialog, kYesNoBar, testLibrary()},
        {"no parent", 36, reinterpret_cast<HWND>(0x7777), kYesNoBar, testLibrary()},
    };
    for (const Case& c : cases) {
        SHMENUBARINFO info{};
        info.cbSize = c.size;
        info.hwndParent = c.parent;
        info.nToolBarId = c.id;
        info.hInstRes = c.library;
        // The field starts as a non-null value, so the null expected below proves that a failed
        // call cleared it.
        info.hwndMB = reinterpret_cast<HWND>(0x1);
        EXPECT_FALSE(SHCreateMenuBar(&info)) << c.name;
        EXPECT_EQ(info.hwndMB, nullptr) << c.name;
    }
    // The dialog's own bar is still there.
    EXPECT_EQ(platform::menuBarOf(dialog), setup.bar);
    EXPECT_EQ(platform::softKeyLabel(1), u"Yes");
    EXPECT_EQ(platform::softKeyLabel(2), u"No");
}

TEST_F(Shell, CommandSoftKeysSendTheirCommandToTheOwner) {
    DialogSetup setup{kYesNoBar, true, kCheckId};
    open(setup);
    // VK_F1 stands for the left key, and pressSoftKey counts from 1, so 2 is the right key and 3
    // names none.
    press(VK_F1);
    EXPECT_TRUE(platform::pressSoftKey(2));
    platform::runUntilIdle();
    EXPECT_EQ(count(WM_COMMAND), (std::vector<UINT>{40075, 40078}));
    EXPECT_FALSE(platform::pressSoftKey(3));
}

TEST_F(Shell, ReplacingTheBarDropsTheOldOneAndItsMenus) {
    DialogSetup setup{kMainBar, false, kCheckId};
    HWND dialog = open(setup);
    HWND oldBar = setup.bar;
    HMENU oldMenu = reinterpret_cast<HMENU>(SendMessageW(oldBar, SHCMBM_GETSUBMENU, 0, 40015));
    ASSERT_TRUE(IsMenu(oldMenu));
    SHMENUBARINFO info{};
    info.cbSize = 36;
    info.hwndParent = dialog;
    info.nToolBarId = kYesNoBar;
    info.hInstRes = testLibrary();
    ASSERT_TRUE(SHCreateMenuBar(&info));
    EXPECT_FALSE(IsWindow(oldBar));
    EXPECT_FALSE(IsMenu(oldMenu));
    EXPECT_EQ(platform::menuBarOf(dialog), info.hwndMB);
    EXPECT_EQ(platform::softKeyLabel(1), u"Yes");
}

TEST_F(Shell, SubmenuQueryFindsASoftKeysPopupByItsId) {
    DialogSetup setup{kMainBar, true, kCheckId};
    open(setup);
    auto status = reinterpret_cast<HMENU>(SendMessageW(setup.bar, SHCMBM_GETSUBMENU, 0, 40004));
    auto menu = reinterpret_cast<HMENU>(SendMessageW(setup.bar, SHCMBM_GETSUBMENU, 0, 40015));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(status, menu);
    EXPECT_EQ(GetMenuItemID(menu, 0), 40013u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 40007u);
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // Position 2 of Status is More, and its one item is Busy, 40025. The next line asks for 40021,
    // an item inside Status: the query matches soft keys alone, so it answers 0.
    EXPECT_EQ(GetMenuItemID(GetSubMenu(status, 2), 0), 40025u);
    EXPECT_EQ(SendMessageW(setup.bar, SHCMBM_GETSUBMENU, 0, 40021), 0);
    EXPECT_EQ(SendMessageW(setup.bar, SHCMBM_GETSUBMENU, 0, 12345), 0);
    EXPECT_EQ(platform::softKeyLabel(1), u"Status");
}

TEST_F(Shell, PopupSoftKeyAnnouncesItsMenuThenOpensItAndSendsTheChoice) {
    DialogSetup setup{kMainBar, true, kCheckId};
    open(setup);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(setup.bar, SHCMBM_GETSUBMENU, 0, 40015));
    std::vector<Seen> seenWhenOpen;
    bool sawOpen = false;
    platform::setModalIdleHook([&](HWND) {
        if (platform::openMenus().empty() || sawOpen) return;
        // Set before the presses because press runs the loop, which can call this hook again while
        // the popup is still open.
        sawOpen = true;
        // This copy shows what the owner had heard before a choice was made: the opening notice
        // and no command.
        seenWhenOpen = g_seen;
        EXPECT_EQ(platform::openMenus().front(), menu);
        // A person moves down once and presses Enter.
        press(VK_DOWN);
        press(VK_RETURN);
    });
    platform::deliverKey(VK_F2, true);
    // The press returns before the popup opens: it opens from the loop.
    EXPECT_TRUE(platform::openMenus().empty());
    platform::deliverKey(VK_F2, false);
    platform::runUntilIdle();
    ASSERT_TRUE(sawOpen);
    ASSERT_EQ(seenWhenOpen.size(), 1u);
    EXPECT_EQ(seenWhenOpen[0].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(reinterpret_cast<HMENU>(seenWhenOpen[0].wParam), menu);
    EXPECT_EQ(count(WM_COMMAND), (std::vector<UINT>{40085}));
    EXPECT_TRUE(platform::openMenus().empty());
}

TEST_F(Shell, BackWithTheOverrideArrivesAsHotKeyPressAndRelease) {
    DialogSetup setup{kYesNoBar, true, kCheckId};
    open(setup);
    press(VK_ESCAPE);
    std::vector<LPARAM> hotKeys;
    for (const Seen& s : g_seen) {
        if (s.message == WM_HOTKEY) hotKeys.push_back(s.lParam);
    }
    ASSERT_EQ(hotKeys.size(), 2u);
    // Both hot keys carry VK_ESCAPE in the high word; the low word tells them apart, 0 for the
    // press and MOD_KEYUP for the release.
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(hotKeys[0])), VK_ESCAPE);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(hotKeys[0])), 0);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(hotKeys[1])), VK_ESCAPE);
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(hotKeys[1])), MOD_KEYUP);
}

TEST_F(Shell, BackErasesOneCharacterInAnEdit) {
    DialogSetup setup{kYesNoBar, true, kEditId};
    HWND dialog = open(setup);
    HWND edit = GetDlgItem(dialog, kEditId);
    ASSERT_EQ(GetFocus(), edit);
    // An empty selection just places the caret; with text selected, an erase would take the whole
    // selection. With "abc", Back at 3 leaves "ab", and at 1 it removes the a and leaves "b".
    SendMessageW(edit, EM_SETSEL, 3, 3);
    press(VK_ESCAPE);
    EXPECT_EQ(editText(dialog), u"ab");
    SendMessageW(edit, EM_SETSEL, 1, 1);
    press(VK_ESCAPE);
    EXPECT_EQ(editText(dialog), u"b");
    // The edit keeps the key: the dialog never sees Escape.
    EXPECT_TRUE(count(WM_KEYUP).empty());
}

TEST_F(Shell, BackOnAnotherControlReachesTheDialogAsEscapeRelease) {
    struct Case {
        const char* name;
        LPARAM flags;  // 0: no override
        std::size_t hotKeys;
        std::size_t releases;
    };
    // With notification, the press and release arrive as two hot keys, which dialogProc hands back
    // to the check box, and one Escape release reaches the dialog. Without an override the key
    // comes through as one release. With its default taken away and no notice asked for, it
    // vanishes.
    const std::vector<Case> cases = {
        {"override with notification", 0x00030003, 2, 1},
        {"no override", 0, 0, 1},
        {"default taken away, no notification", 0x00010001, 0, 0},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        // overrideBack is false so that the row's own flags are the only override in force.
        DialogSetup setup{kYesNoBar, false, kCheckId};
        HWND dialog = open(setup);
        if (c.flags != 0) SendMessageW(setup.bar, SHCMBM_OVERRIDEKEY, VK_ESCAPE, c.flags);
        ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kCheckId));
        press(VK_ESCAPE);
        EXPECT_EQ(count(WM_HOTKEY).size(), c.hotKeys) << c.name;
        EXPECT_EQ(count(WM_KEYUP).size(), c.releases) << c.name;
        if (c.releases > 0) {
            EXPECT_EQ(count(WM_KEYUP)[0], VK_ESCAPE) << c.name;
        }
        EXPECT_EQ(editText(dialog), u"abc");
        DestroyWindow(dialog);
    }
}

TEST_F(Shell, TapsOnTheSoftKeyBarPressTheKeyUnderThem) {
    DialogSetup setup{kYesNoBar, true, kCheckId};
    open(setup);
    RECT area = platform::workArea();
    // area.bottom + 5 is just under the work area, on the bar. On the 240-pixel screen x 200 falls
    // in the right half, No, and x 10 in the left, Yes; five pixels above the edge the tap is not
    // the shell's.
    EXPECT_TRUE(platform::shellTap(200, area.bottom + 5));
    EXPECT_TRUE(platform::shellTap(10, area.bottom + 5));
    EXPECT_FALSE(platform::shellTap(10, area.bottom - 5));
    platform::runUntilIdle();
    EXPECT_EQ(count(WM_COMMAND), (std::vector<UINT>{40078, 40075}));
    // A person's tap reaches the bar the same way, ahead of the windows under the point.
    platform::deliverTap(200, area.bottom + 5, true);
    platform::deliverTap(200, area.bottom + 5, false);
    platform::runUntilIdle();
    EXPECT_EQ(count(WM_COMMAND), (std::vector<UINT>{40078, 40075, 40078}));
}

// While a message box is open over a dialog with a bar, the soft keys are the box's: the
// bar names the buttons F1 and F2 answer, and a key or a tap on a label answers with that
// button, never with the dialog's own keys.
TEST_F(Shell, MessageBoxSoftKeysNameAndAnswerTheBoxsButtons) {
    enum class Input { F1, F2, TapLeft, TapRight };
    struct Case {
        UINT style;
        const char16_t* left;
        const char16_t* right;
        Input input;
        int answer;  // 0: the input answers nothing, the box stays open
    };
    const Case cases[] = {
        {MB_OK, u"OK", u"", Input::F1, IDOK},
        {MB_OK, u"OK", u"", Input::F2, 0},
        {MB_OK, u"OK", u"", Input::TapRight, 0},
        {MB_OKCANCEL, u"OK", u"Cancel", Input::TapRight, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, u"Yes", u"No", Input::F2, IDNO},
        {MB_YESNO, u"Yes", u"No", Input::TapLeft, IDYES},
        {MB_YESNOCANCEL, u"Yes", u"No", Input::F2, IDNO},
    };
    // Both keys of this bar open popups, so a key that leaked through to the dialog would show up
    // as WM_INITMENUPOPUP in the checks below.
    DialogSetup setup{kMainBar, true, kCheckId};
    HWND dialog = open(setup);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(platform::softKeyLabel(1), u"Status");
    RECT area = platform::workArea();
    for (const Case& c : cases) {
        // The last digit is the input and the rest the style: MB_YESNO is 4 and TapLeft is 2, so
        // that row traces as 42.
        SCOPED_TRACE(static_cast<int>(c.style) * 10 + static_cast<int>(c.input));
        g_seen.clear();
        int idles = 0;
        platform::setModalIdleHook([&](HWND modal) {
            if (modal != platform::currentMessageBox()) return;
            // The first idle sends the row's input. A second idle comes only when the box is still
            // waiting, so the count tells whether that input answered it.
            if (++idles == 1) {
                EXPECT_EQ(platform::softKeyLabel(1), c.left);
                EXPECT_EQ(platform::softKeyLabel(2), c.right);
                switch (c.input) {
                    case Input::F1: platform::deliverKey(VK_F1, true); break;
                    case Input::F2: platform::deliverKey(VK_F2, true); break;
                    case Input::TapLeft: platform::deliverTap(20, area.bottom + 5, true); break;
                    case Input::TapRight: platform::deliverTap(220, area.bottom + 5, true); break;
                }
            } else {
                // Still open: the input answered nothing. End it with Escape (the last button).
                platform::deliverKey(VK_ESCAPE, true);
            }
        });
        int answer = MessageBoxW(dialog, u"Remove Bob?", u"Vux", c.style);
        platform::setModalIdleHook(nullptr);
        if (c.answer != 0) {
            EXPECT_EQ(answer, c.answer);
            EXPECT_EQ(idles, 1);
        } else {
            EXPECT_GE(idles, 2) << "the box stayed open";
            // The rows that expect no answer use MB_OK, and Escape then gives its one button.
            EXPECT_EQ(answer, IDOK);
        }
        EXPECT_TRUE(count(WM_INITMENUPOPUP).empty()) << "the dialog's own soft keys stay untouched";
        EXPECT_TRUE(count(WM_COMMAND).empty());
        EXPECT_TRUE(platform::openMenus().empty());
    }
    // Once the box is answered the bar is the dialog's again.
    EXPECT_EQ(platform::softKeyLabel(1), u"Status");
    EXPECT_EQ(platform::softKeyLabel(2), u"Menu");
}

TEST_F(Shell, BackThatClosesAPopupGoesNoFurther) {
    DialogSetup setup{kMainBar, true, kCheckId};
    open(setup);
    bool closed = false;
    platform::setModalIdleHook([&](HWND) {
        if (platform::openMenus().empty()) return;
        // This covers both halves of Back: the press closes the popup, and the release must not
        // reach the dialog as a stray WM_KEYUP either.
        press(VK_ESCAPE);
        closed = platform::openMenus().empty();
    });
    press(VK_F1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(count(WM_HOTKEY).empty());
    EXPECT_TRUE(count(WM_KEYUP).empty());
    EXPECT_TRUE(count(WM_COMMAND).empty());
    // The next Back is an ordinary one again.
    platform::setModalIdleHook(nullptr);
    press(VK_ESCAPE);
    EXPECT_EQ(count(WM_HOTKEY).size(), 2u);
}

TEST_F(Shell, FrameShowsTheCaptionStripSoftKeysAndTheOpenPopup) {
    DialogSetup setup{kMainBar, true, kCheckId};
    open(setup);
    platform::paintScreen();
    RECT area = platform::workArea();
    auto pixel = [](int x, int y) { return vux::gdi::screenPixels()[static_cast<std::size_t>(y) * 240 + x]; };
    // The pixel at (1, 1) lies in the caption strip and serves as its plain color; the soft-key
    // bar must match it, and the dialog's area must not.
    std::uint32_t strip = pixel(1, 1);
    EXPECT_EQ(pixel(1, area.bottom + 1), strip);
    EXPECT_NE(pixel(1, area.top + 60), strip);
    // Some label text is drawn in the bar's left half.
    bool text = false;
    for (int y = area.bottom; y < 320 && !text; ++y) {
        for (int x = 0; x < 120 && !text; ++x) text = pixel(x, y) != strip && x != 120;
    }
    EXPECT_TRUE(text);

    RECT popup{};
    std::uint32_t inside = 0;
    platform::setModalIdleHook([&](HWND) {
        if (platform::openMenus().empty()) return;
        popup = platform::menuRect(platform::openMenus().back());
        platform::paintScreen();
        // The point lies in the second row, Away, near its right edge: clear of the label, and not
        // in the first row, which is highlighted on opening.
        inside = pixel(popup.right - 4, popup.top + 1 + platform::kMenuItemHeight + 5);
        platform::cancelMenus();
    });
    press(VK_F1);
    EXPECT_LT(popup.left, popup.right);
    EXPECT_LE(popup.bottom, area.bottom);
    EXPECT_EQ(inside, 0x00FAFAFAu);
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Pixels that differ by more than a glyph edge would from the reviewed picture.
int differingPixels(const std::string& reference) {
    cairo_surface_t* ref = cairo_image_surface_create_from_png(reference.c_str());
    // Cairo hands back a surface even when the file cannot be read, with the error in its status,
    // so that one is destroyed too. -1 cannot be mistaken for a count.
    if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(ref);
        return -1;
    }
    cairo_surface_flush(ref);
    auto pixels = vux::gdi::screenPixels();
    const unsigned char* data = cairo_image_surface_get_data(ref);
    int stride = cairo_image_surface_get_stride(ref);
    int differing = 0;
    for (int y = 0; y < 320; ++y) {
        for (int x = 0; x < 240; ++x) {
            std::uint32_t a = pixels[static_cast<std::size_t>(y) * 240 + x];
            // The top byte is masked off because only the three color channels are compared. The
            // stride is in bytes, hence the addition before the cast.
            std::uint32_t b = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            int d = 0;
            // The pixel's distance is that of its worst channel: 0xFAFAFA against 0xFAFAC0 differs
            // by 58 in the lowest one, more than 48, so it counts.
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (d > 48) ++differing;
        }
    }
    cairo_surface_destroy(ref);
    return differing;
}

TEST_F(Shell, OpenSoftKeyMenuMatchesTheReviewedReference) {
    // Glyph shapes depend on the font, so a fixed font and size are needed for the comparison with
    // a stored picture.
    vux::gdi::setDefaultFont("DejaVu Sans", 12);
    DialogSetup setup{kMainBar, true, kCheckId};
    open(setup);
    std::string shot = env("VUX_BINARY_DIR") + "/shell_soft_key_menu.png";
    bool saved = false;
    platform::setModalIdleHook([&](HWND) {
        std::vector<HMENU> open = platform::openMenus();
        if (open.empty()) return;
        // Into the submenu at the bottom of the status menu, then the picture.
        if (open.size() == 1) {
            // Up wraps from Online to More, the last entry, and Right opens it. With two menus
            // open, a later idle takes the picture.
            press(VK_UP);
            press(VK_RIGHT);
            return;
        }
        platform::paintScreen();
        saved = vux::gdi::saveScreenPng(shot);
        platform::cancelMenus();
    });
    press(VK_F1);
    ASSERT_TRUE(saved);
    int differing = differingPixels(env("VUX_SOURCE_DIR") + "/tests/platform/shell/reference/soft_key_menu.png");
    ASSERT_GE(differing, 0) << "no reference picture";
    // Small differences in glyph edges are allowed; a moved or missing popup or label is not.
    EXPECT_LT(differing, 200) << "see " << shot;
}

TEST(Vibration, StartAndStopAreRecorded) {
    platform::takeEvents();
    EXPECT_EQ(VibrateGetDeviceCaps(VDC_AMPLITUDE), 1);
    EXPECT_EQ(VibrateGetDeviceCaps(VDC_LAST), 0);
    EXPECT_EQ(VibrateStop(), S_OK);  // nothing to stop: nothing recorded
    EXPECT_EQ(Vibrate(0, nullptr, FALSE, 0xFFFFFFFFu), S_OK);
    EXPECT_TRUE(platform::isVibrating());
    EXPECT_EQ(VibrateStop(), S_OK);
    EXPECT_FALSE(platform::isVibrating());
    // A count of two with no note array is refused and leaves no event, so the list below has just
    // the one start and stop.
    EXPECT_EQ(Vibrate(2, nullptr, FALSE, 0xFFFFFFFFu), E_INVALIDARG);
    std::vector<std::u16string> seen;
    for (const auto& e : platform::takeEvents()) {
        if (e.kind == "vibrate") seen.push_back(e.text);
    }
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"start", u"stop"}));
}

}  // namespace
