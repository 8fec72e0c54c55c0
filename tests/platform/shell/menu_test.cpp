/*
 * Exercises the Win32 menu calls of the platform layer, first on bare menu handles and then by
 * tracking popups over an owner window. The bare tests build menus and read them back by position,
 * command id or item info. A tracking call returns only once the popup has ended, so those tests
 * install a modal idle hook beforehand that plays the person pressing keys or tapping. The owner's
 * window procedure records menu messages in a global list, which the fixture clears, and edits the
 * menu as it opens.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/clock.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

// A popup entry shows up as kNone, since GetMenuItemID has no command id to give for it. For a
// dead menu the count is -1, so the loop does not run.
std::vector<UINT> ids(HMENU menu) {
    std::vector<UINT> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
    return out;
}

std::u16string textAt(HMENU menu, UINT position) {
    WCHAR buffer[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE;
    info.dwTypeData = buffer;
    info.cch = 64;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) return u"<none>";
    return buffer;
}

// The all-ones answer of GetMenuItemID for a popup or a null menu, and of GetMenuState and
// CheckMenuItem for an item that is not there.
constexpr UINT kNone = 0xFFFFFFFFu;

TEST(Menus, InsertByPositionShiftsLaterItemsAndByCommandFindsSubmenus) {
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    AppendMenuW(menu, MF_STRING, 10, u"ten");
    AppendMenuW(menu, MF_STRING, 30, u"thirty");
    EXPECT_TRUE(InsertMenuW(menu, 1, MF_BYPOSITION | MF_STRING, 20, u"twenty"));
    EXPECT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 5, u"five"));
    // A position past the end appends.
    EXPECT_TRUE(InsertMenuW(menu, 99, MF_BYPOSITION | MF_STRING, 40, u"forty"));
    EXPECT_EQ(ids(menu), (std::vector<UINT>{5, 10, 20, 30, 40}));

    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 100, u"hundred");
    // With MF_POPUP the id argument carries the submenu's handle. Position 2 puts the popup
    // between 10 and 20, which makes six entries in the outer menu.
    EXPECT_TRUE(InsertMenuW(menu, 2, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More"));
    EXPECT_EQ(GetSubMenu(menu, 2), sub);
    EXPECT_EQ(GetMenuItemID(menu, 2), kNone);

    // By command: inserted before the item with that id, in the submenu that holds it.
    EXPECT_TRUE(InsertMenuW(menu, 100, MF_BYCOMMAND | MF_STRING, 99, u"ninety-nine"));
    EXPECT_EQ(ids(sub), (std::vector<UINT>{99, 100}));
    EXPECT_FALSE(InsertMenuW(menu, 12345, MF_BYCOMMAND | MF_STRING, 1, u"nowhere"));
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    // Destroying the outer menu also destroys the popup attached to it, so sub needs no call of
    // its own.
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(sub));
}

TEST(Menus, RemoveLeavesTheSubmenuAliveAndDeleteDestroysIt) {
    HMENU menu = CreatePopupMenu();
    HMENU kept = CreatePopupMenu();
    HMENU dropped = CreatePopupMenu();
    AppendMenuW(kept, MF_STRING, 1, u"a");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(kept), u"Kept");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(dropped), u"Dropped");
    AppendMenuW(menu, MF_STRING, 7, u"seven");

    // Removal shifts the later items down, so Dropped moves from position 1 to 0 and the
    // DeleteMenu below, also at 0, hits it.
    EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(kept));
    EXPECT_EQ(GetMenuItemCount(kept), 1);
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(dropped));
    EXPECT_TRUE(DeleteMenu(menu, 7, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    EXPECT_FALSE(RemoveMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(menu, 7, MF_BYCOMMAND));
    // RemoveMenu detached this popup, so destroying the outer menu would not reach it.
    DestroyMenu(kept);
    DestroyMenu(menu);
}

TEST(Menus, CheckAndEnableReturnThePreviousStateAndGetMenuStateReadsIt) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 1, u"a");
    AppendMenuW(sub, MF_STRING, 2, u"b");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 40013, u"Chat");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");

    EXPECT_EQ(EnableMenuItem(menu, 0, MF_BYPOSITION | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 40013, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 40013, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), MF_GRAYED);

    // Command 2 lives in the submenu, yet the call is made on the outer menu: a lookup by command
    // goes down into popups.
    EXPECT_EQ(CheckMenuItem(menu, 2, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 2, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // A popup tells it is one, with its item count in the high byte.
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_POPUP | (2u << 8));

    EXPECT_EQ(GetMenuState(menu, 5, MF_BYPOSITION), kNone);
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), kNone);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND), -1);
    DestroyMenu(menu);
}

TEST(Menus, ItemInfoCutsTheTextToTheBufferAndGivesTheSubmenu) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Away");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);

    // Filling with x makes a missing terminator show: only the call can put the zero after "Awa"
    // that ends the string below. cch is 4 on the way in, the buffer size with terminator, and 3
    // on the way out, the characters copied.
    WCHAR small[4] = {u'x', u'x', u'x', u'x'};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_TYPE | MIIM_SUBMENU;
    info.dwTypeData = small;
    info.cch = 4;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    EXPECT_EQ(std::u16string(small), u"Awa");
    EXPECT_EQ(info.cch, 3u);
    EXPECT_EQ(info.hSubMenu, sub);

    // Without a buffer the length comes back.
    info.dwTypeData = nullptr;
    info.cch = 0;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
    EXPECT_EQ(info.cch, 4u);

    // hSubMenu still holds the popup from the previous query, so the null below shows that the
    // call writes the field for an item without a submenu.
    ASSERT_TRUE(GetMenuItemInfoW(menu, 1, TRUE, &info));
    EXPECT_EQ(info.fType, MFT_SEPARATOR);
    EXPECT_EQ(info.hSubMenu, nullptr);
    // Asking whether an item exists at a position past the end.
    EXPECT_FALSE(GetMenuItemInfoW(menu, 2, TRUE, &info));

    MENUITEMINFOW change{};
    change.cbSize = sizeof(change);
    change.fMask = MIIM_STRING | MIIM_STATE;
    change.dwTypeData = const_cast<LPWSTR>(u"Out");
    change.fState = MFS_CHECKED;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &change));
    EXPECT_EQ(textAt(menu, 0), u"Out");
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    DestroyMenu(menu);
}

// The custom-status round trip the status menus make: a stock item becomes a popup whose
// first entry is the stock command, and goes back to a plain item when its last custom text
// is removed.
TEST(Menus, StockItemBecomesAPopupAndBackAgain) {
    HMENU service = CreatePopupMenu();
    AppendMenuW(service, MF_STRING, 40021, u"Online");
    AppendMenuW(service, MF_STRING, 40023, u"Away");
    AppendMenuW(service, MF_STRING, 40024, u"Not available");

    HMENU popup = CreatePopupMenu();
    ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 55555, u"At lunch && out"));
    // Inserting at 0 pushes 55555 to position 1, and the later insert of 55556 at 1 pushes it to
    // 2, which gives the order 40023, 55556, 55555.
    ASSERT_TRUE(InsertMenuW(popup, 0, MF_BYPOSITION | MF_STRING, 40023, u"Standard"));
    std::u16string stockText = textAt(service, 1);
    ASSERT_TRUE(RemoveMenu(service, 1, MF_BYPOSITION));
    ASSERT_TRUE(InsertMenuW(service, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), stockText.c_str()));
    ASSERT_TRUE(InsertMenuW(popup, 1, MF_BYPOSITION | MF_STRING, 55556, u"Meeting"));

    EXPECT_EQ(GetSubMenu(service, 1), popup);
    EXPECT_EQ(textAt(service, 1), u"Away");
    EXPECT_EQ(ids(popup), (std::vector<UINT>{40023, 55556, 55555}));
    EXPECT_EQ(ids(service), (std::vector<UINT>{40021, kNone, 40024}));
    EXPECT_EQ(platform::menuItems(popup)[2].text, u"At lunch & out");

    EXPECT_TRUE(RemoveMenu(popup, 55556, MF_BYCOMMAND));
    EXPECT_TRUE(RemoveMenu(popup, 55555, MF_BYCOMMAND));
    MENUITEMINFOW probe{};
    probe.cbSize = sizeof(probe);
    probe.fMask = MIIM_SUBMENU;
    // With both custom texts gone only the stock entry at position 0 is left, so a failed query
    // for position 1 is the sign to restore the plain item.
    EXPECT_FALSE(GetMenuItemInfoW(popup, 1, TRUE, &probe));
    ASSERT_TRUE(RemoveMenu(service, 1, MF_BYPOSITION));
    DestroyMenu(popup);
    ASSERT_TRUE(InsertMenuW(service, 1, MF_BYPOSITION | MF_STRING, 40023, stockText.c_str()));
    EXPECT_EQ(ids(service), (std::vector<UINT>{40021, 40023, 40024}));
    EXPECT_EQ(GetSubMenu(service, 1), nullptr);
    DestroyMenu(service);
}

TEST(Menus, HandlesAreNeverReusedAndDeadHandlesFailHarmlessly) {
    HMENU first = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(first));
    HMENU second = CreatePopupMenu();
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsMenu(first));
    EXPECT_FALSE(DestroyMenu(first));
    EXPECT_FALSE(AppendMenuW(first, MF_STRING, 1, u"x"));
    EXPECT_EQ(GetMenuItemCount(first), -1);
    EXPECT_EQ(GetSubMenu(first, 0), nullptr);
    EXPECT_EQ(GetMenuItemID(nullptr, 0), kNone);
    // A destroyed menu cannot be put into another as a popup.
    EXPECT_FALSE(AppendMenuW(second, MF_POPUP, reinterpret_cast<UINT_PTR>(first), u"dead"));
    DestroyMenu(second);
}

TEST(Menus, AMenuCannotHoldItselfAsASubmenu) {
    HMENU outer = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), u"inner"));
    // outer already contains inner, so this would close a loop through two levels, and a recursive
    // walk over such a loop would not end.
    EXPECT_FALSE(AppendMenuW(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), u"loop"));
    EXPECT_FALSE(AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(outer), u"self"));
    EXPECT_EQ(GetMenuItemCount(inner), 0);
    DestroyMenu(outer);
}

// --- tracking a popup ----------------------------------------------------------------------

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;
HMENU g_deleteOnOpen = nullptr;

LRESULT ownerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITMENUPOPUP || message == WM_COMMAND) g_seen.push_back({message, wParam, lParam});
    // The owner changes the menu before it shows, as the main window's menu rules do.
    if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == g_deleteOnOpen) {
        // These edits happen inside WM_INITMENUPOPUP, before the popup shows, so they decide what
        // appears. In a test that tracks the menu repeatedly, item 99 is already gone the second
        // time and DeleteMenu simply fails.
        EnableMenuItem(g_deleteOnOpen, 2, MF_BYCOMMAND | MF_GRAYED);
        DeleteMenu(g_deleteOnOpen, 99, MF_BYCOMMAND);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Builds an owner window and a menu of One, Two, a separator, the popup More with Inner in it, and
// item 99. By the time the menu shows, ownerProc has grayed Two and deleted 99, so More is the
// last entry.
class PopupTracking : public ::testing::Test {
protected:
    void SetUp() override {
        platform::useVirtualClock();
        platform::resetWindowSystem();
        g_seen.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = u"MenuTestOwner";
        RegisterClassW(&wc);
        // The window spans y 20 to 294 (20 + 274), and 294 is the y that track passes with
        // TPM_BOTTOMALIGN, so the popup stands on the owner's lower edge.
        owner = CreateWindowExW(0, u"MenuTestOwner", u"Owner", WS_VISIBLE, 0, 20, 240, 274, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, 21, u"Inner");
        AppendMenuW(menu, MF_STRING, 1, u"&One");
        AppendMenuW(menu, MF_STRING, 2, u"Two");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
        AppendMenuW(menu, MF_STRING, 99, u"Only until the owner looks");
        g_deleteOnOpen = menu;
    }
    void TearDown() override {
        // The hook captures locals of the test by reference and these are gone by now, so it must
        // be cleared before anything calls it again.
        platform::setModalIdleHook(nullptr);
        g_deleteOnOpen = nullptr;
        DestroyMenu(menu);
        platform::resetWindowSystem();
    }
    // Runs a popup with the keys a person presses once it shows; returns what it returned.
    BOOL track(std::vector<UINT> keys, UINT flags = TPM_BOTTOMALIGN) {
        // One key is sent per idle turn, so the popup can react before the next; turns without an
        // open popup use up no key.
        std::size_t next = 0;
        platform::setModalIdleHook([&](HWND) {
            if (platform::openMenus().empty()) return;
            if (next < keys.size()) {
                platform::menuKey(keys[next++]);
            } else {
                // When the keys run out the popup is cancelled; otherwise a refused key, such as
                // Enter on a grayed item, would leave TrackPopupMenuEx waiting for good.
                platform::cancelMenus();
            }
        });
        BOOL result = TrackPopupMenuEx(menu, flags, 0, 294, owner, nullptr);
        platform::setModalIdleHook(nullptr);
        // The chosen WM_COMMAND arrives through the queue, so it has to be pumped to ownerProc
        // before commands() is read.
        platform::runUntilIdle();
        return result;
    }
    std::vector<UINT> commands() const {
        std::vector<UINT> out;
        for (const Seen& s : g_seen) {
            if (s.message == WM_COMMAND) out.push_back(LOWORD(s.wParam));
        }
        return out;
    }
    HWND owner = nullptr;
    HMENU menu = nullptr;
    HMENU sub = nullptr;
};

TEST_F(PopupTracking, OwnerHearsOfThePopupBeforeItShowsAndGetsTheChosenCommand) {
    std::vector<platform::MenuItemView> shown;
    platform::setModalIdleHook([&](HWND) {
        if (shown.empty() && !platform::openMenus().empty()) {
            shown = platform::menuItems(platform::openMenus().back());
            platform::chooseMenuItem(0);
        }
    });
    EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_BOTTOMALIGN, 0, 294, owner, nullptr));
    platform::setModalIdleHook(nullptr);
    platform::runUntilIdle();
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(reinterpret_cast<HMENU>(g_seen[0].wParam), menu);
    // What showed was the menu as the owner left it: one item grayed, one deleted.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, u"One");
    EXPECT_TRUE(shown[1].grayed);
    EXPECT_TRUE(shown[3].submenu);
    EXPECT_EQ(commands(), (std::vector<UINT>{1}));
    EXPECT_TRUE(platform::openMenus().empty());
}

TEST_F(PopupTracking, KeysMoveOverSeparatorsAndGrayedItemsCannotBeChosen) {
    struct Case {
        const char* name;
        std::vector<UINT> keys;
        std::vector<UINT> commands;
    };
    // The highlight starts on One. Down goes to the grayed Two, and the next Down skips the
    // separator to More; Up from One wraps to More. In the fifth row, Up, Right and Left open and
    // close the submenu with More still highlighted, then two Ups pass Two to reach One.
    const std::vector<Case> cases = {
        {"enter on the first item", {VK_RETURN}, {1}},
        {"grayed item refuses enter", {VK_DOWN, VK_RETURN}, {}},
        {"down skips the separator into the submenu", {VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, {21}},
        {"up wraps to the last item", {VK_UP, VK_RIGHT, VK_RETURN}, {21}},
        {"left closes only the submenu", {VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_UP, VK_RETURN}, {1}},
        {"escape cancels", {VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        g_seen.clear();
        BOOL result = track(c.keys);
        EXPECT_EQ(commands(), c.commands) << c.name;
        EXPECT_EQ(result != FALSE, !c.commands.empty()) << c.name;
        EXPECT_TRUE(platform::openMenus().empty()) << c.name;
    }
}

TEST_F(PopupTracking, SubmenuOpeningIsAnnouncedAndReturnCommandPostsNothing) {
    // Up wraps to More, Enter opens it and the second Enter picks Inner. TPM_RETURNCMD makes the
    // result the command id, 21.
    BOOL result = track({VK_UP, VK_RETURN, VK_RETURN}, TPM_BOTTOMALIGN | TPM_RETURNCMD);
    EXPECT_EQ(result, 21);
    EXPECT_TRUE(commands().empty());
    std::vector<HMENU> announced;
    for (const Seen& s : g_seen) {
        if (s.message == WM_INITMENUPOPUP) announced.push_back(reinterpret_cast<HMENU>(s.wParam));
    }
    EXPECT_EQ(announced, (std::vector<HMENU>{menu, sub}));
}

TEST_F(PopupTracking, PopupStaysInsideTheWorkAreaAndTapsChooseOrCancel) {
    RECT seen{};
    platform::setModalIdleHook([&](HWND) {
        if (platform::openMenus().empty()) return;
        seen = platform::menuRect(menu);
        // The second row is grayed: a tap there keeps the popup open; then tap row one.
        if (platform::menuTap(seen.left + 5, seen.top + 1 + platform::kMenuItemHeight + 3)) {
            // The first tap skipped a one-pixel border and one full row and went three pixels into
            // Two; menuTap took it though nothing was chosen. Three pixels below the top is still
            // One.
            platform::menuTap(seen.left + 5, seen.top + 3);
        }
    });
    EXPECT_TRUE(TrackPopupMenuEx(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 500, 1000, owner, nullptr));
    platform::runUntilIdle();
    RECT area = platform::workArea();
    EXPECT_GE(seen.left, area.left);
    EXPECT_LE(seen.right, area.right);
    EXPECT_LE(seen.bottom, area.bottom);
    EXPECT_GE(seen.top, area.top);
    EXPECT_EQ(commands(), (std::vector<UINT>{1}));

    g_seen.clear();
    platform::setModalIdleHook([&](HWND) {
        if (!platform::openMenus().empty()) platform::menuTap(area.left, area.top);
    });
    EXPECT_FALSE(TrackPopupMenuEx(menu, TPM_BOTTOMALIGN, 200, 294, owner, nullptr));
    platform::runUntilIdle();
    EXPECT_TRUE(commands().empty());
}

TEST_F(PopupTracking, DestroyingTheOpenMenuEndsTheTracking) {
    platform::setModalIdleHook([&](HWND) {
        if (!platform::openMenus().empty()) {
            DestroyMenu(menu);
            // The fixture's pointer is cleared so that TearDown does not hand a destroyed handle
            // to DestroyMenu.
            menu = nullptr;
        }
    });
    EXPECT_FALSE(TrackPopupMenuEx(menu, TPM_BOTTOMALIGN, 0, 294, owner, nullptr));
    EXPECT_TRUE(platform::openMenus().empty());
    EXPECT_FALSE(platform::menuKey(VK_DOWN));
}

}  // namespace
