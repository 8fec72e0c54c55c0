// Showing, enabling, geometry, the window tree, focus and the foreground window.
#include <algorithm>

#include "platform/user/user_state.h"
#include "platform/user/window_manager.h"

using namespace platform::detail;

namespace {

// Keeps the visible, enabled, position, focus and foreground state of the windows held in ui(),
// and sends the messages that report changes to it. Showing a top-level window runs raise and then
// activate; hiding or forgetting the foreground window hands that role to the topmost one still
// showing. A window procedure may destroy windows or move the focus while it handles a message, so
// state is looked up or compared again where it is needed after a send. The z-order vector runs
// from bottom to top, so its last entry is in front.
void setVisible(Window* w, bool visible) {
    w->visible = visible;
    if (visible) {
        w->style |= WS_VISIBLE;
    } else {
        w->style &= ~WS_VISIBLE;
    }
}

// Raises a top-level window in the z-order and, above it, the windows it owns.
void raise(HWND handle, int depth = 0) {
    auto& z = ui().zOrder;
    auto it = std::find(z.begin(), z.end(), handle);
    // The depth limit bounds the recursion should the owner links ever form a loop.
    if (it == z.end() || depth > 16) return;
    z.erase(it);
    z.push_back(handle);
    // The owned handles are collected first because each nested raise erases from and appends to
    // the vector walked here. With z = [A, B, C] and B owned by A, raising A gives [B, C, A], then
    // raising B gives [C, A, B].
    std::vector<HWND> owned;
    for (HWND other : z) {
        Window* o = findWindow(other);
        if (o != nullptr && o->owner == handle && other != handle) owned.push_back(other);
    }
    for (HWND o : owned) raise(o, depth + 1);
}

// The topmost visible top-level window, skipping one that is going.
HWND topmostShowing(HWND skip) {
    auto& z = ui().zOrder;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
        Window* w = findWindow(*it);
        // A window being destroyed stays in the z-order until forgetWindow, so its flag has to be
        // tested or it could become the foreground again.
        if (w != nullptr && *it != skip && !w->destroying && w->visible) return *it;
    }
    return nullptr;
}

// Makes a window the foreground one; the focus moves to it unless it already holds it.
void activate(HWND handle) {
    HWND old = ui().foreground;
    if (old == handle) return;
    // Stored before the messages go out, so a procedure that asks for the foreground window sees
    // the new one, and a nested activate of the same handle returns at once.
    ui().foreground = handle;
    if (Window* o = findWindow(old)) {
        if (!o->destroying) SendMessageW(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(handle));
    }
    if (handle == nullptr) return;
    InvalidateRect(handle, nullptr, TRUE);
    SendMessageW(handle, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
    // The WM_ACTIVATE handler may have brought another window forward; the focus then belongs to
    // that one and is left alone.
    if (ui().foreground != handle) return;
    HWND focus = ui().focus;
    bool inside = false;
    // Climbs from the focus through its parents. If a control inside this window already has the
    // focus, perhaps set by the WM_ACTIVATE handler, it keeps it.
    for (Window* f = findWindow(focus); f != nullptr; f = findWindow(f->parent)) {
        if (f->handle == handle) inside = true;
    }
    if (!inside) SetFocus(handle);
}

// Does nothing unless the window held the foreground. It is skipped by name because it may still
// be in the z-order; when nothing else shows, the foreground becomes null.
void foregroundLost(HWND handle) {
    if (ui().foreground != handle) return;
    activate(topmostShowing(handle));
}

HWND topLevel(HWND handle) {
    Window* w = findWindow(handle);
    while (w != nullptr && w->parent != nullptr) w = findWindow(w->parent);
    return w != nullptr ? w->handle : nullptr;
}

}  // namespace

namespace platform::detail {

// Each rect is relative to its parent, so the offsets add up along the chain: a child at (10, 5)
// in a top-level window at (0, 20) gives (10, 25).
POINT screenOrigin(Window* w) {
    POINT p{0, 0};
    for (; w != nullptr; w = findWindow(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

// A child whose own flag is set still counts as hidden while an ancestor is hidden.
bool isShowing(Window* w) {
    if (w == nullptr) return false;
    for (; w != nullptr; w = findWindow(w->parent)) {
        if (!w->visible) return false;
    }
    return true;
}

void forgetWindow(HWND handle) {
    auto& z = ui().zOrder;
    z.erase(std::remove(z.begin(), z.end(), handle), z.end());
    auto& modal = ui().modal;
    modal.erase(std::remove(modal.begin(), modal.end(), handle), modal.end());
    if (ui().focus == handle) ui().focus = nullptr;
    if (ui().foreground == handle) {
        // Cleared first so that activate finds no old window and sends no WM_ACTIVATE to the one
        // going away.
        ui().foreground = nullptr;
        activate(topmostShowing(handle));
    }
}

}  // namespace platform::detail

BOOL ShowWindow(HWND handle, int command) {
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    // The result reports the window's own flag before the call, which may be true even when a
    // hidden parent kept it off the screen.
    bool was = w->visible;
    bool show = command != SW_HIDE;
    setVisible(w, show);
    if (show != was) SendMessageW(handle, WM_SHOWWINDOW, show ? 1 : 0, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, so the old pointer must not be used
    // past this point.
    w = findWindow(handle);
    if (w == nullptr) return was ? TRUE : FALSE;
    if (w->parent == nullptr) {
        if (show) {
            // Showing a top-level window brings it forward, as on the phone.
            raise(handle);
            activate(handle);
        } else {
            foregroundLost(handle);
        }
    } else {
        // The parent is repainted because hiding a child uncovers the area behind it.
        InvalidateRect(w->parent, nullptr, TRUE);
        if (!show) {
            // The focus must not stay on a hidden child or on anything inside it, so the climb
            // looks for this window among the focus and its ancestors.
            for (Window* f = findWindow(ui().focus); f != nullptr; f = findWindow(f->parent)) {
                if (f->handle == handle) {
                    ui().focus = nullptr;
                    break;
                }
            }
        }
    }
    if (show) InvalidateRect(handle, nullptr, TRUE);
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND handle) { return isShowing(findWindow(handle)) ? TRUE : FALSE; }

BOOL EnableWindow(HWND handle, BOOL enable) {
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    bool wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (w->enabled) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
    }
    // True exactly when the state changed: disabled before and enabled now (true == true), or
    // enabled before and disabled now (false == false).
    if (wasDisabled == w->enabled) {
        w->invalid = true;
        SendMessageW(handle, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
    Window* w = findWindow(handle);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    RECT r = w->rect;
    if ((flags & SWP_NOMOVE) == 0) {
        // A move keeps the size. The size step below then measures from the new corner, so {10,
        // 10, 50, 30} moved to (0, 0) with size 100 by 40 becomes {0, 0, 100, 40}.
        r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }
    if ((flags & SWP_NOSIZE) == 0) {
        r.right = r.left + std::max(0, width);
        r.bottom = r.top + std::max(0, height);
    }
    // Compared before the new rect is stored; a pure move sends no WM_SIZE.
    bool resized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                   (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
    w->rect = r;
    if (w->parent != nullptr) InvalidateRect(w->parent, nullptr, TRUE);
    InvalidateRect(handle, nullptr, TRUE);
    if (resized) {
        SendMessageW(handle, WM_SIZE, 0,
                     static_cast<LPARAM>(MAKELONG(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top))));
    }
    // These go by handle, since the WM_SIZE handler may have destroyed the window. With both flags
    // set the window ends up hidden.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(handle, SW_SHOW);
    if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(handle, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(handle, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    Window* w = findWindow(handle);
    if (w == nullptr || rect == nullptr) return FALSE;
    POINT p = screenOrigin(w);
    *rect = RECT{p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// The client area is the whole window rect moved to (0, 0); no border is taken off, which is why
// the point conversions use the window's own origin.
BOOL GetClientRect(HWND handle, RECT* rect) {
    Window* w = findWindow(handle);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    Window* w = findWindow(handle);
    if (w == nullptr || point == nullptr) return FALSE;
    POINT p = screenOrigin(w);
    point->x -= p.x;
    point->y -= p.y;
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    Window* w = findWindow(handle);
    if (w == nullptr || point == nullptr) return FALSE;
    POINT p = screenOrigin(w);
    point->x += p.x;
    point->y += p.y;
    return TRUE;
}

HWND GetWindow(HWND handle, UINT relation) {
    Window* w = findWindow(handle);
    if (w == nullptr) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation != GW_HWNDNEXT) return nullptr;
    if (Window* parent = findWindow(w->parent)) {
        auto& siblings = parent->children;
        auto it = std::find(siblings.begin(), siblings.end(), handle);
        if (it == siblings.end() || ++it == siblings.end()) return nullptr;
        return *it;
    }
    // Top-level windows: the next one below in the z-order.
    auto& z = ui().zOrder;
    auto it = std::find(z.begin(), z.end(), handle);
    // The list runs bottom first, so the next one below is the entry before: in [A, B, C], C gives
    // B and A gives null.
    return it == z.end() || it == z.begin() ? nullptr : *(it - 1);
}

// Returns the full number of children even when fewer fit: five children with room for three fills
// three and returns 5, so a caller can size its array with a null first call.
int GetChildWindows(HWND handle, HWND* out, int room) {
    Window* w = findWindow(handle);
    if (w == nullptr) return 0;
    int n = 0;
    for (HWND child : w->children) {
        if (out != nullptr && n < room) out[n] = child;
        ++n;
    }
    return n;
}

HWND SetFocus(HWND handle) {
    if (handle != nullptr && !IsWindow(handle)) return nullptr;
    HWND old = ui().focus;
    if (old == handle) return old;
    ui().focus = handle;
    if (old != nullptr && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS is then not sent
    // for a focus already lost.
    if (handle != nullptr && ui().focus == handle) SendMessageW(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return ui().focus; }

// Handles start at 0x10000 and grow by 4, so bit 0 is not part of a handle and can be stripped.
BOOL SetForegroundWindow(HWND handle) {
    // The low bit asks for the window's owned windows too (an open dialog); they come along
    // either way, as owned windows stay above their owner.
    handle = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(handle) & ~std::uintptr_t{1});
    HWND top = topLevel(handle);
    Window* w = findWindow(top);
    if (w == nullptr || w->destroying) return FALSE;
    raise(top);
    // Raising a window puts its owned windows above it. If dialog D belongs to A, the front is D,
    // the climb from D reaches A, and D is activated instead of A.
    HWND front = topmostShowing(nullptr);
    // The window itself, or the topmost window it owns that shows above it.
    for (Window* f = findWindow(front); f != nullptr; f = findWindow(f->owner)) {
        if (f->handle == top) {
            activate(front);
            return TRUE;
        }
    }
    // A hidden window is raised in the list but does not become the foreground; the call still
    // returns TRUE.
    if (w->visible) activate(top);
    return TRUE;
}

HWND GetForegroundWindow() { return ui().foreground; }

HWND GetActiveWindow() { return ui().foreground; }

// A null argument matches anything, while an empty string matches only an empty name. The search
// covers top-level windows, from the bottom up.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::u16string cls = className != nullptr ? std::u16string(className) : std::u16string();
    std::u16string name = windowName != nullptr ? std::u16string(windowName) : std::u16string();
    for (HWND h : ui().zOrder) {
        Window* w = findWindow(h);
        if (w == nullptr || w->destroying) continue;
        if (className != nullptr && w->className != cls) continue;
        if (windowName != nullptr && w->text != name) continue;
        return h;
    }
    return nullptr;
}
