// The shell's keys: F1 and F2 press the soft keys, Escape is Back, and while a popup is open
// the keys that move in it go to the popup. Back goes to the foreground window's bar owner as
// WM_HOTKEY when the bar's override asks for it, and is otherwise left to the focused window.
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_state.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

constexpr LPARAM backParam(bool down) {
    return static_cast<LPARAM>((static_cast<std::uintptr_t>(VK_ESCAPE) << 16) | (down ? 0u : MOD_KEYUP));
}

bool isEdit(HWND window) {
    LPCWSTR name = GetWindowClassName(window);
    if (name == nullptr) return false;
    std::u16string cls(name);
    for (auto& c : cls) c = static_cast<char16_t>(c >= u'a' && c <= u'z' ? c - 32 : c);
    return cls == u"EDIT";
}

// Keys whose press a popup took: their release goes nowhere either (an Escape that closed a
// popup must not then reach the dialog as Back).
std::vector<UINT>& swallowedReleases() {
    static std::vector<UINT> keys;
    return keys;
}

bool takeSwallowedRelease(UINT virtualKey) {
    auto& keys = swallowedReleases();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (*it == virtualKey) {
            keys.erase(it);
            return true;
        }
    }
    return false;
}

// True when the key was taken.
bool filterKey(UINT message, UINT virtualKey) {
    bool down = message == WM_KEYDOWN;
    if (!down && takeSwallowedRelease(virtualKey)) return true;
    if (!platform::openMenus().empty()) {
        if (!down) return true;
        if (swallowedReleases().size() < 16) swallowedReleases().push_back(virtualKey);
        if (virtualKey == VK_F1 || virtualKey == VK_F2) {
            platform::cancelMenus();
            return true;
        }
        platform::menuKey(virtualKey);
        return true;
    }
    if (virtualKey == VK_F1 || virtualKey == VK_F2) {
        if (down) {
            platform::pressSoftKey(virtualKey == VK_F1 ? 1 : 2);
            if (swallowedReleases().size() < 16) swallowedReleases().push_back(virtualKey);
        }
        return true;
    }
    if (virtualKey == VK_ESCAPE) {
        platform::shell::MenuBar* bar = platform::shell::foregroundBar();
        if (bar == nullptr || (bar->backFlags & (SHMBOF_NODEFAULT | SHMBOF_NOTIFY)) == 0) return false;
        if (bar->backFlags & SHMBOF_NOTIFY) SendMessageW(bar->owner, WM_HOTKEY, 0, backParam(down));
        return true;
    }
    return false;
}

}  // namespace

void SHSendBackToFocusWindow(UINT, WPARAM, LPARAM lParam) {
    bool down = (LOWORD(static_cast<std::uintptr_t>(lParam)) & MOD_KEYUP) == 0;
    HWND focus = GetFocus();
    if (focus == nullptr) focus = GetForegroundWindow();
    if (focus == nullptr) return;
    if (isEdit(focus)) {
        // Back erases the character before the caret (or the selection), once per press.
        if (down) SendMessageW(focus, WM_CHAR, 0x08, 1);
        return;
    }
    SendMessageW(focus, down ? WM_KEYDOWN : WM_KEYUP, VK_ESCAPE, down ? 1 : static_cast<LPARAM>(0xC0000001u));
}

namespace platform {

void pressBack(bool down) { deliverKey(VK_ESCAPE, down); }

bool shellTap(int x, int y) {
    if (!openMenus().empty()) return menuTap(x, y);
    RECT area = workArea();
    if (y < area.bottom || y >= vux::gdi::kScreenHeight) return false;
    pressSoftKey(x < (area.left + area.right) / 2 ? 1 : 2);
    return true;
}

namespace shell {
std::function<bool(UINT, UINT)> keyFilter() { return filterKey; }
}  // namespace shell

}  // namespace platform
