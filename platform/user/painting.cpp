// Invalidation, WM_PAINT and device contexts, and the composition of the phone screen.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/user_state.h"
#include "platform/user/window_manager.h"

using namespace platform::detail;

namespace {

// Tracks which windows need repainting and composes the screen from them. InvalidateRect only sets
// flags; the wait step of the message loop asks screenNeedsPaint and calls paintScreen, which
// sends WM_PAINT down each shown window tree through UpdateWindow. Window procedures answer with
// BeginPaint, which clears the flags and returns a device context clipped to the visible area, and
// finish with EndPaint. Invalidation is kept per window, not per rectangle.
platform::FramePainter g_framePainter;
bool g_screenDirty = true;

// The window's rectangle on the screen, cut to each ancestor's.
RECT visibleRect(Window* w) {
    RECT r{};
    GetWindowRect(w->handle, &r);
    for (Window* p = findWindow(w->parent); p != nullptr; p = findWindow(p->parent)) {
        RECT pr{};
        GetWindowRect(p->handle, &pr);
        r = RECT{std::max(r.left, pr.left), std::max(r.top, pr.top), std::min(r.right, pr.right), std::min(r.bottom, pr.bottom)};
    }
    // Rectangles that do not overlap give a right edge left of the left one: a child at 300 to 340
    // in a parent ending at 240 yields 300 to 240, made an empty 300 to 300 here.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

HDC screenDC(Window* w) {
    POINT origin = screenOrigin(w);
    // The origin stays unclipped, so a partly hidden window keeps its own coordinates and only its
    // output is cut.
    return vux::gdi::createScreenDC(w->handle, origin, visibleRect(w));
}

void paintTree(HWND handle) {
    Window* w = findWindow(handle);
    if (w == nullptr || !w->visible) return;
    // Marked by force, since UpdateWindow skips valid windows and the screen has just been
    // cleared.
    w->invalid = true;
    w->erase = true;
    UpdateWindow(handle);
    // The paint handler may have destroyed the window, so the old pointer cannot be reused.
    w = findWindow(handle);
    if (w == nullptr) return;
    // A copy, because painting a child may change the list. Children follow their parent and so
    // draw over it.
    std::vector<HWND> children = w->children;
    for (HWND child : children) paintTree(child);
}

bool anyInvalid(HWND handle) {
    Window* w = findWindow(handle);
    // A hidden window hides its whole subtree, so invalid children below it do not count.
    if (w == nullptr || !w->visible) return false;
    if (w->invalid) return true;
    return std::any_of(w->children.begin(), w->children.end(), [](HWND c) { return anyInvalid(c); });
}

bool coversWorkArea(Window* w) {
    RECT area = platform::workArea();
    RECT r{};
    GetWindowRect(w->handle, &r);
    return r.left <= area.left && r.top <= area.top && r.right >= area.right && r.bottom >= area.bottom;
}

// What shows: the topmost window that covers the work area and every visible window above it
// (message boxes and pop-ups over their dialog).
std::vector<HWND> shownWindows() {
    std::vector<HWND> visible;
    for (HWND h : ui().zOrder) {
        Window* w = findWindow(h);
        if (w != nullptr && w->visible && !w->destroying) visible.push_back(h);
    }
    std::size_t first = 0;
    // Searches from the top, which is the end of the list. With full-size A and B below a pop-up
    // C, the result is B and C; if no window covers the area, all visible ones are kept.
    for (std::size_t i = visible.size(); i-- > 0;) {
        if (coversWorkArea(findWindow(visible[i]))) {
            first = i;
            break;
        }
    }
    return std::vector<HWND>(visible.begin() + static_cast<std::ptrdiff_t>(first), visible.end());
}

}  // namespace

BOOL InvalidateRect(HWND handle, const RECT*, BOOL erase) {
    g_screenDirty = true;
    if (handle == nullptr) {
        // A null handle marks every window but leaves the erase flags as they are.
        for (auto& entry : ui().windows) entry.second->invalid = true;
        return TRUE;
    }
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    w->invalid = true;
    if (erase) w->erase = true;
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT*) {
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    w->invalid = false;
    w->erase = false;
    return TRUE;
}

BOOL UpdateWindow(HWND handle) {
    Window* w = findWindow(handle);
    if (w == nullptr) return FALSE;
    // A window that is not showing stays invalid, and the call still returns TRUE.
    if (w->invalid && isShowing(w)) {
        SendMessageW(handle, WM_PAINT, 0, 0);
        // A procedure that never validates is painted once per update, not forever.
        if (Window* after = findWindow(handle)) after->invalid = false;
        g_screenDirty = true;
    }
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    Window* w = findWindow(handle);
    if (w == nullptr || paint == nullptr) return nullptr;
    *paint = PAINTSTRUCT{};
    HDC hdc = screenDC(w);
    paint->hdc = hdc;
    GetClientRect(handle, &paint->rcPaint);
    // Saved before the flags are cleared, as it decides below whether to erase.
    bool erase = w->erase;
    w->invalid = false;
    w->erase = false;
    if (erase && SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0) {
        // Nobody erased: the class background does, as the default handling would.
        Window* again = findWindow(handle);
        auto cls = again != nullptr ? ui().classes.find(again->className) : ui().classes.end();
        if (cls != ui().classes.end() && cls->second.background != nullptr) {
            FillRect(hdc, &paint->rcPaint, cls->second.background);
        } else {
            // With no class brush to use, erasing is left to the caller through fErase.
            paint->fErase = TRUE;
        }
    }
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) return FALSE;
    vux::gdi::releaseDC(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND handle) {
    // Drawing may happen outside WM_PAINT, so the screen is marked for a new composition.
    g_screenDirty = true;
    if (handle == nullptr) {
        return vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, vux::gdi::kScreenWidth, vux::gdi::kScreenHeight});
    }
    Window* w = findWindow(handle);
    return w != nullptr ? screenDC(w) : nullptr;
}

HDC GetWindowDC(HWND handle) { return GetDC(handle); }

int ReleaseDC(HWND, HDC hdc) {
    if (hdc == nullptr) return 0;
    vux::gdi::releaseDC(hdc);
    return 1;
}

namespace platform {

RECT workArea() { return RECT{0, kTitleHeight, vux::gdi::kScreenWidth, vux::gdi::kScreenHeight - kSoftKeyBarHeight}; }

void setFramePainter(FramePainter painter) {
    g_framePainter = std::move(painter);
    g_screenDirty = true;
}

bool screenNeedsPaint() {
    if (g_screenDirty) return true;
    for (HWND h : shownWindows()) {
        if (anyInvalid(h)) return true;
    }
    return false;
}

void paintScreen() {
    vux::gdi::clearScreen(RGB(255, 255, 255));
    for (HWND h : shownWindows()) paintTree(h);
    // Runs after the windows so that the frame lies over them.
    if (g_framePainter) {
        FramePainter painter = g_framePainter;
        painter();
    }
    // Cleared last, because UpdateWindow sets the flag again during painting; clearing it earlier
    // would make the loop repaint before each wait.
    g_screenDirty = false;
}

}  // namespace platform
