// Reviewed pictures of the screen with the shell's frame: a full-screen dialog of the resource
// library under its title strip and soft-key bar, and a message box shown over it.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "plenwick/plenwick.h"

namespace {

constexpr WORD kAccountsTemplate = 123;
constexpr UINT kAccountsBar = 287;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

// The program's own resource library, written from its tables for this test alone.
HMODULE plenwick() {
    static HMODULE module = [] {
        vux::resource::Builder builder;
        std::string error;
        if (!vux::plenwick::addContents(builder, error)) return static_cast<HMODULE>(nullptr);
        std::string path = ::testing::TempDir() + "vux-plenwick-frame-" + std::to_string(::getpid()) + ".res";
        if (!builder.writeFile(path, error)) return static_cast<HMODULE>(nullptr);
        ::setenv("VUX_PLENWICK", path.c_str(), 1);
        HMODULE loaded = LoadLibraryW(u"Plenwick.dll");
        ::unsetenv("VUX_PLENWICK");
        std::remove(path.c_str());
        return loaded;
    }();
    return module;
}

// Pixels that differ from the reviewed picture by more than a glyph edge would; -1 when the
// picture cannot be read.
int differingPixels(const std::string& reference) {
    cairo_surface_t* ref = cairo_image_surface_create_from_png(reference.c_str());
    if (cairo_surface_status(ref) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(ref) != 240 ||
        cairo_image_surface_get_height(ref) != 320) {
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
            std::uint32_t b = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            int d = 0;
            for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            if (d > 48) ++differing;
        }
    }
    cairo_surface_destroy(ref);
    return differing;
}

HWND g_accounts = nullptr;

// The accounts page of a Jabber account, as the program fills it.
INT_PTR accountsProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message != WM_INITDIALOG) return FALSE;
    g_accounts = dialog;
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_SIZEDLGFULLSCREEN};
    SHMENUBARINFO bar{};
    bar.cbSize = 36;
    bar.hwndParent = dialog;
    bar.nToolBarId = kAccountsBar;
    bar.hInstRes = plenwick();
    if (!SHInitDialog(&init) || !SHCreateMenuBar(&bar)) {
        EndDialog(dialog, -1);
        return TRUE;
    }
    SetWindowTextW(dialog, u"Vux");
    HWND list = GetDlgItem(dialog, 1002);
    for (const char16_t* service : {u"ICQ", u"AOL", u"MSN", u"Yahoo!", u"Jabber", u"Google Talk"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(service));
    }
    SendMessageW(list, LB_SETCURSEL, 4, 0);
    SetDlgItemTextW(dialog, 1010, u"alice@localhost");
    SetDlgItemTextW(dialog, 1011, u"alicepw");
    SetDlgItemTextW(dialog, 1004, u"localhost");
    SetDlgItemTextW(dialog, 1007, u"5223");
    CheckDlgButton(dialog, 1061, BST_CHECKED);
    SetFocus(list);
    return FALSE;
}

class FrameScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(plenwick(), nullptr);
        platform::useVirtualClock();
        platform::resetWindowSystem();
        InitCommonControls();
        platform::installShell();
        vux::gdi::setImageFolder(env("VUX_BINARY_DIR") + "/images");
        vux::gdi::setDefaultFont("DejaVu Sans", 12);
        HRSRC found = FindResourceW(plenwick(), MAKEINTRESOURCEW(kAccountsTemplate), RT_DIALOG);
        ASSERT_NE(found, nullptr) << "the accounts template";
        accountsTemplate = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(plenwick(), found)));
        ASSERT_NE(accountsTemplate, nullptr);
    }
    void TearDown() override {
        platform::setModalIdleHook(nullptr);
        platform::resetWindowSystem();
        platform::removeShell();
    }

    // Runs the accounts dialog modally; `onIdle` runs each time a modal loop idles, with the
    // innermost modal window, until it answers true; the dialog then ends with 7.
    INT_PTR runAccounts(const std::function<bool(HWND)>& onIdle) {
        bool finished = false;
        platform::setModalIdleHook([&](HWND modal) {
            if (!finished) finished = onIdle(modal);
            if (finished && modal == g_accounts) EndDialog(modal, 7);
        });
        return DialogBoxIndirectParamW(plenwick(), accountsTemplate, nullptr, accountsProc, 0);
    }

    void expectMatches(const std::string& picture) {
        std::string shot = env("VUX_BINARY_DIR") + "/shell_" + picture;
        ASSERT_TRUE(vux::gdi::saveScreenPng(shot));
        int differing = differingPixels(env("VUX_SOURCE_DIR") + "/tests/platform/shell/reference/" + picture);
        ASSERT_GE(differing, 0) << "no reference picture " << picture << "; the screen is in " << shot;
        // Glyph edges may differ a little; a moved, missing or unframed control may not.
        EXPECT_LT(differing, 200) << "see " << shot;
    }

    LPCDLGTEMPLATEW accountsTemplate = nullptr;
};

TEST_F(FrameScreenshot, FullScreenDialogWithTitleStripAndSoftKeysMatchesTheReviewedReference) {
    INT_PTR result = runAccounts([&](HWND dialog) {
        RECT rect{};
        GetWindowRect(dialog, &rect);
        RECT area = platform::workArea();
        EXPECT_EQ(rect.top, area.top);
        EXPECT_EQ(rect.bottom, area.bottom);
        // The password is masked on the screen while the control keeps the text.
        WCHAR password[16] = {};
        GetDlgItemTextW(dialog, 1011, password, 16);
        EXPECT_EQ(std::u16string(password), u"alicepw");
        EXPECT_EQ(platform::softKeyLabel(1), u"Save");
        EXPECT_EQ(platform::softKeyLabel(2), u"Menu");
        platform::paintScreen();
        expectMatches("dialog_frame.png");
        return true;
    });
    EXPECT_EQ(result, 7);
}

TEST_F(FrameScreenshot, MessageBoxOverADialogMatchesTheReviewedReference) {
    int answer = 0;
    bool asked = false;
    bool shown = false;
    runAccounts([&](HWND modal) {
        if (!asked) {
            // A question without owner, as the program asks before it removes a contact; the
            // screen is taken from inside the box's own loop.
            asked = true;
            answer = MessageBoxW(nullptr, u"Do you really want to remove Bob from your contact list?", u"Vux",
                                 MB_YESNO | MB_ICONQUESTION);
            return true;
        }
        if (modal == platform::currentMessageBox() && !shown) {
            shown = true;
            // The soft-key bar names the keys that answer the box (F1 Yes, F2 No).
            EXPECT_EQ(platform::softKeyLabel(1), u"Yes");
            EXPECT_EQ(platform::softKeyLabel(2), u"No");
            platform::paintScreen();
            expectMatches("message_box.png");
            EXPECT_TRUE(platform::answerMessageBox(IDNO));
        }
        return false;
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer, IDNO);
    bool logged = false;
    for (const auto& e : platform::takeEvents()) {
        if (e.kind == "messageBox" && e.answer == IDNO && e.style == (MB_YESNO | MB_ICONQUESTION)) logged = true;
    }
    EXPECT_TRUE(logged);
}

}  // namespace
