// Every template and menu bar of the built library, opened the way the program opens them:
// the dialog manager builds each template with all its controls, and the shell builds each
// soft-key bar with the popups the menu code looks up.
#include "platform/controls/controls.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "tests/plenwick/plenwick_ids.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the initial focus; FALSE for
// everything else leaves the message to default handling.
INT_PTR quietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

class PlenwickOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VUX_PLENWICK");
        // The variable cleared above can point this name at another file, as PlenwickCopyTest
        // does, so it has to be gone before the load.
        library = LoadLibraryW(u"Plenwick.dll");
        ASSERT_NE(library, nullptr) << vux::resource::lastLoadError();
        platform::useVirtualClock();
        platform::resetWindowSystem();
        // Registers the common control classes, such as the tree view that template 277 uses. This
        // has to happen before a template is built, since a dialog with an unknown class fails to
        // open.
        InitCommonControls();
        platform::installShell();
    }
    void TearDown() override {
        // Windows go first, while the shell and the library they were created from are still in
        // place.
        platform::resetWindowSystem();
        platform::removeShell();
        FreeLibrary(library);
    }

    // Returns null both when the template is missing and when the dialog cannot be built. The
    // caller destroys the window it gets.
    HWND open(WORD templateId) {
        HRSRC found = FindResourceW(library, MAKEINTRESOURCEW(templateId), RT_DIALOG);
        if (found == nullptr) return nullptr;
        // The pointer leads into the loaded library's own data, so it needs no freeing but is
        // valid only until FreeLibrary.
        auto* bytes = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(library, found)));
        return CreateDialogIndirectParamW(library, bytes, nullptr, quietDialog, 0);
    }

    HMODULE library = nullptr;
};

TEST_F(PlenwickOpenTest, EveryTemplateBuildsWithEveryControl) {
    for (const auto& [id, controls] : plenwick_ids::kTemplates) {
        SCOPED_TRACE(testing::Message() << "template " << id);
        HWND dialog = open(id);
        ASSERT_NE(dialog, nullptr);
        // A missing control does not stop the loop, so one run names all the gaps in a template.
        for (const plenwick_ids::Required& r : controls) EXPECT_NE(GetDlgItem(dialog, r.id), nullptr) << "control " << r.id;
        DestroyWindow(dialog);
    }
}

TEST_F(PlenwickOpenTest, EveryMenuBarBuildsWithThePopupsTheProgramLooksUp) {
    // This dialog only serves as parent for the bars; it is kept for the whole loop, while each
    // bar is destroyed at the end of its round.
    HWND dialog = open(285);
    ASSERT_NE(dialog, nullptr);
    for (WORD bar : {100, 124, 144, 185, 189, 198, 276, 284, 287, 288}) {
        SCOPED_TRACE(testing::Message() << "menu bar " << bar);
        SHMENUBARINFO info{};
        info.cbSize = 36;
        info.hwndParent = dialog;
        info.nToolBarId = bar;
        info.hInstRes = library;
        ASSERT_TRUE(SHCreateMenuBar(&info));
        ASSERT_NE(info.hwndMB, nullptr);
        if (bar == 100) {
            // The message finds a popup by the command id of its soft key, passed in lParam, and
            // not by position.
            auto menu = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, 40015));
            ASSERT_NE(menu, nullptr);
            const UINT firstFour[] = {40013, 40085, 40042, 40043};
            for (int p = 0; p < 4; ++p) EXPECT_EQ(GetMenuItemID(menu, p), firstFour[p]);
            auto status = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, 40004));
            ASSERT_NE(status, nullptr);
            const UINT onlineFirst[] = {40021, 40029, 40035, 40028, 40159, 40176};
            for (int s = 0; s < 6; ++s) {
                // Service submenus are looked up by position, so their order in the resource
                // matters: index 0 must start with 40021 and index 3 with 40028.
                HMENU service = GetSubMenu(status, s);
                ASSERT_NE(service, nullptr) << "service submenu " << s;
                EXPECT_EQ(GetMenuItemID(service, 0), onlineFirst[s]);
            }
            EXPECT_EQ(GetMenuItemID(GetSubMenu(status, 3), 1), 40186u) << "AOL away";
        }
        if (bar == 276) {
            auto actions = reinterpret_cast<HMENU>(SendMessageW(info.hwndMB, SHCMBM_GETSUBMENU, 0, 40234));
            ASSERT_NE(actions, nullptr);
            EXPECT_EQ(GetMenuItemID(actions, 0), 40235u);
            EXPECT_EQ(GetMenuItemID(actions, 1), 40236u);
            EXPECT_EQ(GetMenuItemID(actions, 2), 40237u);
        }
        DestroyWindow(info.hwndMB);
    }
    DestroyWindow(dialog);
}

}  // namespace
