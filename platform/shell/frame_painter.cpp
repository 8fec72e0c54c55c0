// The frame around the foreground window: the title strip with its caption at the top, the
// soft-key bar with the two labels at the bottom, and any open popup over everything.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_state.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

void paintFrame() {
    HDC dc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, vux::gdi::kScreenWidth, vux::gdi::kScreenHeight});
    if (dc == nullptr) return;
    RECT area = platform::workArea();
    HBRUSH strip = CreateSolidBrush(RGB(32, 56, 96));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));

    RECT title{0, 0, vux::gdi::kScreenWidth, area.top};
    FillRect(dc, &title, strip);
    HWND fg = GetForegroundWindow();
    if (fg != nullptr) {
        WCHAR caption[128] = {};
        GetWindowTextW(fg, caption, 128);
        RECT text{6, 0, vux::gdi::kScreenWidth - 6, area.top};
        DrawTextW(dc, caption, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    }

    RECT bar{0, area.bottom, vux::gdi::kScreenWidth, vux::gdi::kScreenHeight};
    FillRect(dc, &bar, strip);
    int middle = vux::gdi::kScreenWidth / 2;
    RECT divider{middle, area.bottom + 4, middle + 1, vux::gdi::kScreenHeight - 4};
    HBRUSH rule = CreateSolidBrush(RGB(110, 130, 160));
    FillRect(dc, &divider, rule);
    // While a message box is open the labels are its answers, never the bar's grayed keys.
    platform::shell::MenuBar* softKeys =
        platform::currentMessageBox() == nullptr ? platform::shell::foregroundBar() : nullptr;
    for (int n = 1; n <= 2; ++n) {
        std::u16string label = platform::softKeyLabel(n);
        if (label.empty()) continue;
        bool grayed = softKeys != nullptr && static_cast<std::size_t>(n) <= softKeys->keys.size() &&
                      softKeys->keys[static_cast<std::size_t>(n - 1)].grayed;
        SetTextColor(dc, grayed ? RGB(150, 160, 180) : RGB(255, 255, 255));
        RECT r = n == 1 ? RECT{4, area.bottom, middle - 2, vux::gdi::kScreenHeight}
                        : RECT{middle + 2, area.bottom, vux::gdi::kScreenWidth - 4, vux::gdi::kScreenHeight};
        DrawTextW(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    DeleteObject(strip);
    DeleteObject(rule);
    vux::gdi::releaseDC(dc);
    platform::paintOpenMenus();
}

}  // namespace

namespace platform {

void installShell() {
    setKeyFilter(shell::keyFilter());
    // The soft-key bar and open popups act on a tap as it goes down.
    setTapFilter([](int x, int y, bool down) { return down ? shellTap(x, y) : false; });
    setFramePainter(paintFrame);
    InvalidateRect(nullptr, nullptr, TRUE);
}

void removeShell() {
    setKeyFilter(nullptr);
    setTapFilter(nullptr);
    setFramePainter(nullptr);
}

}  // namespace platform
