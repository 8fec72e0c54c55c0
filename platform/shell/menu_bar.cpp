// SHCreateMenuBar: the soft-key bar, made from a menu bar resource, as a hidden child window
// of its owner that answers the bar messages and opens the soft keys' popups.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/resource/resource.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_state.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace platform::shell {
namespace {

// Keeps each soft-key bar's state in a table keyed by the handle of a zero-sized child window.
// SHCreateMenuBar decodes the resource, creates the window and files the state; barProc looks it
// up for each message, and WM_DESTROY ends its life. Labels and key presses start at the
// foreground window and climb its parents to the nearest bar. A command key posts WM_COMMAND to
// the owner, while a popup key posts kOpenSoftKey to the bar, so the menu opens from the message
// loop and not inside the caller.
constexpr const char16_t* kBarClass = u"VuxSoftKeyBar";
// Posted to the bar: open the popup of soft key wParam (0 left, 1 right).
constexpr UINT kOpenSoftKey = WM_USER + 1;

// The table is never freed, so it outlives static destruction. Entries own their MenuBar through a
// unique_ptr, so a MenuBar pointer survives rehashing but dies when WM_DESTROY erases the entry.
std::unordered_map<std::uintptr_t, std::unique_ptr<MenuBar>>& bars() {
    static auto* table = new std::unordered_map<std::uintptr_t, std::unique_ptr<MenuBar>>();
    return *table;
}

// Null until SHCreateMenuBar files the bar, which happens after CreateWindowExW has returned, so
// barProc's branches must test for it.
MenuBar* findBar(HWND bar) {
    auto it = bars().find(reinterpret_cast<std::uintptr_t>(bar));
    return it == bars().end() ? nullptr : it->second.get();
}

// Recursively turns decoded nodes into a menu. The root handle passes to the caller, who keeps it
// in SoftKey::popup until barProc destroys it.
HMENU buildPopup(const std::vector<vux::resource::MenuNode>& nodes, int depth) {
    HMENU menu = CreatePopupMenu();
    for (const auto& node : nodes) {
        if (node.flags & kMenuItemSeparator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT state = (node.flags & kMenuItemGrayed) ? MF_GRAYED : 0;
        // Bounds the recursion: a popup node met at depth 8 becomes a plain item with its command
        // id, and its children are dropped.
        if ((node.flags & kMenuItemPopup) && depth < 8) {
            HMENU sub = buildPopup(node.children, depth + 1);
            AppendMenuW(menu, MF_POPUP | state, reinterpret_cast<UINT_PTR>(sub), node.text.c_str());
        } else {
            AppendMenuW(menu, MF_STRING | state, node.commandId, node.text.c_str());
        }
    }
    return menu;
}

void openSoftKey(MenuBar* bar, std::size_t index) {
    if (index >= bar->keys.size() || bar->keys[index].popup == nullptr || !IsWindow(bar->owner)) return;
    RECT area = workArea();
    bool right = index == 1;
    int x = right ? area.right : area.left;
    // Bottom alignment at the work area's lower edge makes the menu grow upward, from the left or
    // right side to match the key. The owner, not the bar, is the window that tracks the menu.
    TrackPopupMenuEx(bar->keys[index].popup, (right ? TPM_RIGHTALIGN : TPM_LEFTALIGN) | TPM_BOTTOMALIGN, x,
                     area.bottom, bar->owner, nullptr);
}

LRESULT barProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MenuBar* bar = findBar(window);
    switch (message) {
        case SHCMBM_GETSUBMENU:
            if (bar == nullptr) return 0;
            for (const SoftKey& key : bar->keys) {
                if (key.commandId == static_cast<UINT>(lParam) && key.popup != nullptr) {
                    return reinterpret_cast<LRESULT>(key.popup);
                }
            }
            return 0;
        case SHCMBM_OVERRIDEKEY: {
            if (bar == nullptr || wParam != VK_ESCAPE) return FALSE;
            UINT mask = LOWORD(static_cast<std::uintptr_t>(lParam));
            UINT values = HIWORD(static_cast<std::uintptr_t>(lParam));
            // Only bits in the mask change. With backFlags 1, mask 3 and values 2, the old bit is
            // cleared and the result is 2; a value bit outside the mask is ignored.
            bar->backFlags = (bar->backFlags & ~mask) | (values & mask);
            return TRUE;
        }
        case kOpenSoftKey:
            if (bar != nullptr) openSoftKey(bar, wParam);
            return 0;
        case WM_DESTROY:
            if (bar != nullptr) {
                for (SoftKey& key : bar->keys) {
                    // SoftKey holds a bare handle with no destructor, so the popups must be
                    // destroyed before the entry is erased.
                    if (key.popup != nullptr) DestroyMenu(key.popup);
                }
                // This frees the MenuBar, so bar must not be used after it.
                bars().erase(reinterpret_cast<std::uintptr_t>(window));
                InvalidateRect(nullptr, nullptr, TRUE);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool registerBarClass() {
    WNDCLASSW existing{};
    // Later bars reuse the class, since registering the same name twice would fail.
    if (GetClassInfoW(nullptr, kBarClass, &existing)) return true;
    WNDCLASSW cls{};
    cls.lpfnWndProc = barProc;
    cls.lpszClassName = kBarClass;
    return RegisterClassW(&cls) != 0;
}

}  // namespace

MenuBar* barOf(HWND owner) {
    if (owner == nullptr) return nullptr;
    for (auto& entry : bars()) {
        if (entry.second->owner == owner && IsWindow(entry.second->window)) return entry.second.get();
    }
    return nullptr;
}

MenuBar* foregroundBar() {
    HWND fg = GetForegroundWindow();
    // A modal popup shows over its owner, which keeps its bar.
    for (HWND w = fg; w != nullptr; w = GetParent(w)) {
        // The nearest bar wins: a dialog with a bar of its own hides the one of its owner.
        if (MenuBar* bar = barOf(w)) return bar;
    }
    return nullptr;
}

bool postOpenSoftKey(MenuBar* bar, std::size_t index) {
    return PostMessageW(bar->window, kOpenSoftKey, index, 0) != FALSE;
}

}  // namespace platform::shell

using namespace platform::shell;

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (info == nullptr) return FALSE;
    // Cleared before the remaining checks, so a later failure leaves a null handle.
    info->hwndMB = nullptr;
    if ((info->cbSize != kMenuBarInfoPhoneSize && info->cbSize != sizeof(SHMENUBARINFO)) ||
        !IsWindow(info->hwndParent)) {
        return FALSE;
    }
    std::vector<vux::resource::MenuNode> keys;
    // With SHCMBF_EMPTYBAR no resource is read and keys stays empty: the bar exists, but it has no
    // labels and pressSoftKey returns false.
    if ((info->dwFlags & SHCMBF_EMPTYBAR) == 0) {
        HRSRC found = FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), RT_MENUBAR);
        if (found == nullptr) return FALSE;
        HGLOBAL data = LoadResource(info->hInstRes, found);
        const void* bytes = LockResource(data);
        DWORD size = SizeofResource(info->hInstRes, found);
        std::string error;
        if (bytes == nullptr || !vux::resource::decodeMenuBar(bytes, size, keys, error)) return FALSE;
    }
    // Reached only once the resource has decoded, so a missing or malformed one leaves the
    // window's present bar in place.
    if (!registerBarClass()) return FALSE;
    // One bar per window: a new bar replaces the old one.
    if (MenuBar* old = barOf(info->hwndParent)) DestroyWindow(old->window);
    HWND window = CreateWindowExW(0, kBarClass, u"", WS_CHILD, 0, 0, 0, 0, info->hwndParent, nullptr, nullptr, nullptr);
    if (window == nullptr) return FALSE;
    auto bar = std::make_unique<MenuBar>();
    bar->window = window;
    bar->owner = info->hwndParent;
    // Keys past the second are ignored. Index 0 is the left key and 1 the right, as openSoftKey
    // expects.
    for (std::size_t i = 0; i < keys.size() && i < 2; ++i) {
        SoftKey key;
        key.text = keys[i].text;
        key.commandId = keys[i].commandId;
        key.grayed = (keys[i].flags & kMenuItemGrayed) != 0;
        if (keys[i].flags & kMenuItemPopup) key.popup = buildPopup(keys[i].children, 0);
        bar->keys.push_back(std::move(key));
    }
    bars()[reinterpret_cast<std::uintptr_t>(window)] = std::move(bar);
    info->hwndMB = window;
    InvalidateRect(nullptr, nullptr, TRUE);
    return TRUE;
}

namespace platform {

HWND menuBarOf(HWND owner) {
    MenuBar* bar = barOf(owner);
    return bar == nullptr ? nullptr : bar->window;
}

std::u16string softKeyLabel(int n) {
    // An open message box takes F1 and F2 for its own buttons, so the bar names those.
    if (currentMessageBox() != nullptr) return messageBoxSoftKeyLabel(n);
    MenuBar* bar = foregroundBar();
    // The test for n < 1 matters for 0, which would pass the size comparison and then index with n
    // - 1 = -1.
    if (bar == nullptr || n < 1 || static_cast<std::size_t>(n) > bar->keys.size()) return {};
    return menuDisplayText(bar->keys[static_cast<std::size_t>(n - 1)].text);
}

bool pressSoftKey(int n) {
    MenuBar* bar = foregroundBar();
    if (bar == nullptr || n < 1 || static_cast<std::size_t>(n) > bar->keys.size()) return false;
    const SoftKey& key = bar->keys[static_cast<std::size_t>(n - 1)];
    if (key.grayed) return false;
    if (key.popup != nullptr) return shell::postOpenSoftKey(bar, static_cast<std::size_t>(n - 1));
    // The mask leaves the high word of wParam zero, as for a menu command: id 0x12345 arrives as
    // 0x2345. True means only that the message was queued.
    return PostMessageW(bar->owner, WM_COMMAND, key.commandId & 0xFFFF, reinterpret_cast<LPARAM>(bar->window)) != FALSE;
}

}  // namespace platform
