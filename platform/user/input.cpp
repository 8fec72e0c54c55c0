// A person's input: keys and text to the focus window, taps to the window under the point.
#include "platform/user/window_manager.h"
#include "platform/user/user_state.h"

using namespace platform::detail;

namespace {

platform::KeyFilter g_keyFilter;
platform::TapFilter g_tapFilter;

// The window that takes keys: the focus when it lies in the foreground window's tree,
// else the foreground window itself.
HWND keyTarget() {
    HWND fg = ui().foreground;
    HWND focus = ui().focus;
    if (!ui().modal.empty()) fg = ui().modal.back();
    for (Window* w = findWindow(focus); w != nullptr; w = findWindow(w->parent)) {
        if (w->handle == fg) return focus;
    }
    return fg;
}

HWND hitTest(HWND handle, POINT screen) {
    Window* w = findWindow(handle);
    if (w == nullptr || !w->visible) return nullptr;
    RECT r;
    GetWindowRect(handle, &r);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return nullptr;
    // Later children lie on top of earlier ones.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        if (HWND inner = hitTest(*it, screen)) return inner;
    }
    return w->enabled ? handle : nullptr;
}

}  // namespace

namespace platform {

void setKeyFilter(KeyFilter filter) { g_keyFilter = std::move(filter); }

void setTapFilter(TapFilter filter) { g_tapFilter = std::move(filter); }

void deliverKey(UINT virtualKey, bool down) {
    UINT message = down ? WM_KEYDOWN : WM_KEYUP;
    if (g_keyFilter && currentMessageBox() == nullptr && g_keyFilter(message, virtualKey)) return;
    HWND target = keyTarget();
    if (target == nullptr) return;
    SendMessageW(target, message, virtualKey, down ? 1 : static_cast<LPARAM>(0xC0000001u));
}

void deliverText(const std::u16string& text) {
    for (char16_t unit : text) {
        HWND target = keyTarget();
        if (target == nullptr) return;
        SendMessageW(target, WM_CHAR, unit, 1);
    }
}

void deliverTap(int x, int y, bool down) {
    if (HWND box = currentMessageBox()) {
        // The soft-key bar names the box's answers then; a tap on a label answers as its key.
        RECT area = workArea();
        if (y >= area.bottom) {
            if (down) SendMessageW(box, WM_KEYDOWN, x < (area.left + area.right) / 2 ? VK_F1 : VK_F2, 1);
            return;
        }
    } else if (g_tapFilter && g_tapFilter(x, y, down)) {
        return;
    }
    HWND top = ui().modal.empty() ? ui().foreground : ui().modal.back();
    POINT screen{x, y};
    HWND target = hitTest(top, screen);
    if (target == nullptr) {
        // Owned pop-ups over the foreground window.
        for (auto it = ui().zOrder.rbegin(); it != ui().zOrder.rend() && target == nullptr; ++it) {
            Window* w = findWindow(*it);
            if (w != nullptr && w->owner == top) target = hitTest(*it, screen);
        }
    }
    if (target == nullptr) return;
    POINT client = screen;
    ScreenToClient(target, &client);
    LPARAM position = static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    SendMessageW(target, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? 1 : 0, position);
}

}  // namespace platform
