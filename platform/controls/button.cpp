/*
 * Keeps the caption and check mark of a button window and turns keys, mouse releases and BM_CLICK
 * into one click path. Whether it acts as a push button or a check box is read from the host's
 * style bits each time, not stored. Changes of state only invalidate the host; paint later draws
 * everything from the caption, mark, style, focus and font. Messages that handle declines with
 * false go on to the default window procedure.
 */
#include "platform/controls/button.h"

namespace vux::controls {

// Any other type under the mask is treated as a push button: BM_SETCHECK is ignored and
// BM_GETCHECK answers 0.
bool Button::isCheckBox() const {
    DWORD type = host_.style() & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

void Button::click() {
    if (!enabled()) return;
    // Only the automatic type toggles itself; a plain BS_CHECKBOX keeps its mark until someone
    // sends BM_SETCHECK. The toggle precedes the command so that a parent asking for the state
    // sees the new one.
    if ((host_.style() & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        checked_ = checked_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        host_.invalidate();
    }
    command(BN_CLICKED);
}

bool Button::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (handleFont(message, wParam, result)) return true;
    // The answer for every case below that sets none.
    result = 0;
    switch (message) {
        case wm::kSetText:
            text_ = textOf(lParam);
            host_.invalidate();
            result = TRUE;
            return true;
        case wm::kGetText: result = copyOut(text_, wParam, lParam); return true;
        case wm::kGetTextLength: result = static_cast<LRESULT>(text_.size()); return true;
        case BM_GETCHECK: result = isCheckBox() ? static_cast<LRESULT>(checked_) : 0; return true;
        case BM_SETCHECK:
            if (isCheckBox()) {
                // Anything but BST_CHECKED clears the mark, since only two states are kept.
                checked_ = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
                host_.invalidate();
            }
            return true;
        case BM_CLICK: click(); return true;
        case wm::kKeyDown:
            if (wParam == VK_SPACE || wParam == VK_RETURN) click();
            return true;
        case wm::kKeyUp:
            if (wParam == VK_ESCAPE) result = host_.sendToParent(message, wParam, lParam);
            return true;
        case wm::kLButtonUp: {
            RECT r = host_.clientRect();
            // The halves are signed: 0xFFFF means -1, a release left of the control, not 65535.
            int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            // Right and bottom are exclusive: at a width of 80, x = 79 clicks and x = 80 doesn't.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) click();
            return true;
        }
        case wm::kLButtonDown: return true;
        case wm::kSetFocus:
        case wm::kKillFocus: host_.invalidate(); return true;
        default: return false;
    }
}

void Button::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_STATIC));
    HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    int h = client.bottom - client.top;
    if (isCheckBox()) {
        // Centres the box: a height of 20 gives y = 4, and the tick below runs through (4, 10),
        // (6, 13) and (11, 7).
        int box = 12, y = (h - box) / 2;
        SelectObject(hdc, GetStockObject(WHITE_BRUSH));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        Rectangle(hdc, 2, y, 2 + box, y + box);
        if (checked_ == BST_CHECKED) {
            POINT tick[] = {{4, y + 6}, {6, y + 9}, {11, y + 3}};
            HPEN pen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ old = SelectObject(hdc, pen);
            Polyline(hdc, tick, 3);
            // A pen must be out of the device context before it is deleted.
            SelectObject(hdc, old);
            DeleteObject(pen);
        }
        RECT text{2 + box + 5, client.top, client.right, client.bottom};
        DrawTextW(hdc, text_.c_str(), static_cast<int>(text_.size()), &text, DT_WORDBREAK | DT_VCENTER | DT_SINGLELINE);
        if (host_.focused()) {
            // Focus shows as two one-pixel lines, above and below the text, starting at x = 17 (2
            // + 12 + 5 - 2).
            RECT mark{text.left - 2, client.top, client.right, client.top + 1};
            RECT under{text.left - 2, client.bottom - 1, client.right, client.bottom};
            FillRect(hdc, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
            FillRect(hdc, &under, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
    } else {
        SelectObject(hdc, GetSysColorBrush(host_.focused() ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        Rectangle(hdc, client.left, client.top, client.right, client.bottom);
        if (host_.focused()) SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawTextW(hdc, text_.c_str(), static_cast<int>(text_.size()), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The font belongs to whoever sent WM_SETFONT, so it isn't left selected.
    if (oldFont) SelectObject(hdc, oldFont);
}

}  // namespace vux::controls
