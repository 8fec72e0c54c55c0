/*
 * Checks that the menu bars of the Plenwick resource library carry the expected popups and command
 * ids, many of them at fixed positions. The library is written once from its tables to a temporary
 * file, loaded, and shared by the tests through a function-local static. The fixture makes an
 * owner window over a reset window system, creates a bar from that library on it, and asks the bar
 * for a soft key's popup, whose items are then compared by position or gathered recursively.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "plenwick/plenwick.h"

namespace {

// The program's own resource library, written from its tables.
HMODULE plenwick() {
    // The lambda runs once per process; on failure it leaves a null module, which SetUp then
    // reports for each test.
    static HMODULE module = [] {
        vux::resource::Builder builder;
        std::string error;
        if (!vux::plenwick::addContents(builder, error)) return static_cast<HMODULE>(nullptr);
        std::string path = ::testing::TempDir() + "vux-plenwick-menus-" + std::to_string(::getpid()) + ".res";
        if (!builder.writeFile(path, error)) return static_cast<HMODULE>(nullptr);
        const char* before = std::getenv("VUX_PLENWICK");
        // The value is copied because setenv may invalidate the pointer that getenv returned. The
        // variable points at the temporary file just for the load and is put back afterwards, so
        // later tests see the environment they started with.
        std::string saved = before != nullptr ? before : "";
        ::setenv("VUX_PLENWICK", path.c_str(), 1);
        HMODULE loaded = LoadLibraryW(u"Plenwick.dll");
        if (before != nullptr) {
            ::setenv("VUX_PLENWICK", saved.c_str(), 1);
        } else {
            ::unsetenv("VUX_PLENWICK");
        }
        std::remove(path.c_str());
        return loaded;
    }();
    return module;
}

// A popup adds only its contents, not an id of its own. Being a set, the result tells that a
// command is present but not how often, so count(id) is 1 even for one listed twice.
void collect(HMENU menu, std::set<UINT>& ids, int depth = 0) {
    for (int i = 0; i < GetMenuItemCount(menu) && depth < 8; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            collect(sub, ids, depth + 1);
        } else {
            ids.insert(GetMenuItemID(menu, i));
        }
    }
}

class PlenwickMenuBars : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plenwick(), nullptr);
        platform::useVirtualClock();
        platform::resetWindowSystem();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"PlenwickBarOwner";
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, u"PlenwickBarOwner", u"Vux", WS_VISIBLE, 0, 20, 240, 274, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override { platform::resetWindowSystem(); }
    HWND bar(UINT id) {
        SHMENUBARINFO info{};
        info.cbSize = 36;
        info.hwndParent = owner;
        info.nToolBarId = id;
        info.hInstRes = plenwick();
        return SHCreateMenuBar(&info) ? info.hwndMB : nullptr;
    }
    // A soft key that sends a plain command has no popup, and the bar's answer of 0 becomes a null
    // handle here.
    static HMENU submenu(HWND bar, UINT id) {
        return reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, static_cast<LPARAM>(id)));
    }
    HWND owner = nullptr;
};

TEST_F(PlenwickMenuBars, EveryMenuBarMakesASoftKeyBarWithItsPopups) {
    // The bars are made on the same owner, so a new one replaces the last, and softKeyLabel reads
    // the bar just created.
    for (const auto& entry : vux::plenwick::menuBars()) {
        HWND made = bar(entry.id);
        ASSERT_NE(made, nullptr) << "menu bar " << entry.id;
        EXPECT_FALSE(platform::softKeyLabel(1).empty()) << "menu bar " << entry.id;
        for (const auto& key : entry.softKeys) {
            bool popup = (key.flags & kMenuItemPopup) != 0;
            EXPECT_EQ(submenu(made, key.commandId) != nullptr, popup) << "menu bar " << entry.id << " key " << key.commandId;
        }
    }
}

TEST_F(PlenwickMenuBars, MainBarHoldsTheStatusMenuAtItsRequiredPositions) {
    HWND made = bar(100);
    ASSERT_NE(made, nullptr);
    HMENU status = submenu(made, 40004);
    ASSERT_NE(status, nullptr);
    struct Stock {
        int submenu;
        int position;
        UINT id;
    };
    // Each row is submenu, position and command id. The ids do not rise with the position (40032
    // stands before 40031 in submenu 1), so an id cannot be worked out from its place.
    const std::vector<Stock> stock = {
        {0, 0, 40021}, {0, 1, 40023}, {0, 2, 40024}, {0, 3, 40025}, {0, 4, 40026},  // MSN
        {1, 0, 40029}, {1, 1, 40030}, {1, 2, 40032}, {1, 3, 40031}, {1, 4, 40033},  // Yahoo!
        {3, 1, 40186},                                                              // AOL away
        {4, 0, 40159}, {4, 1, 40160}, {4, 2, 40161}, {4, 3, 40162}, {4, 4, 40163},  // Jabber
        {5, 0, 40176}, {5, 1, 40177}, {5, 2, 40178},                                // Google Talk
    };
    for (const Stock& s : stock) {
        HMENU service = GetSubMenu(status, s.submenu);
        ASSERT_NE(service, nullptr) << "submenu " << s.submenu;
        EXPECT_EQ(GetMenuItemID(service, s.position), s.id) << "submenu " << s.submenu << " position " << s.position;
    }
    const std::vector<std::pair<int, UINT>> offline = {{0, 40022}, {1, 40034}, {3, 40027}, {4, 40164}, {5, 40179}};
    for (const auto& [position, id] : offline) {
        // Only presence matters for the offline items: collect finds them at whatever position
        // they have in their service's submenu.
        std::set<UINT> ids;
        collect(GetSubMenu(status, position), ids);
        EXPECT_EQ(ids.count(id), 1u) << "offline item " << id;
    }

    HMENU menu = submenu(made, 40015);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemID(menu, 0), 40013u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 40085u);
    EXPECT_EQ(GetMenuItemID(menu, 2), 40042u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 40043u);
}

TEST_F(PlenwickMenuBars, MainBarReachesEveryCommandOfTheMainWindow) {
    HWND made = bar(100);
    ASSERT_NE(made, nullptr);
    std::set<UINT> ids;
    collect(submenu(made, 40004), ids);
    collect(submenu(made, 40015), ids);
    const std::vector<UINT> commands = {40089, 40091, 40092, 40093, 40094, 40090, 40013, 40085, 40042, 40043,
                                        40046, 40047, 40049, 40051, 40165, 40180, 40238, 40239, 40241, 40242,
                                        40243, 40240, 40248, 40249, 40250, 40256, 40053, 40007};
    for (UINT id : commands) EXPECT_EQ(ids.count(id), 1u) << "command " << id;
}

TEST_F(PlenwickMenuBars, CustomStatusBarHoldsItsActionsAtPositionsZeroToTwo) {
    HWND made = bar(276);
    ASSERT_NE(made, nullptr);
    HMENU actions = submenu(made, 40234);
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(GetMenuItemID(actions, 0), 40235u);
    EXPECT_EQ(GetMenuItemID(actions, 1), 40236u);
    EXPECT_EQ(GetMenuItemID(actions, 2), 40237u);
}

}  // namespace
