/*
 * Keeps one text, answers the set, get and length messages for it, and draws it wrapped on the
 * static face colour. A new text is stored and the host invalidated; border, alignment and
 * mnemonics follow the host's style, read at each paint.
 */
#include "platform/controls/static_control.h"

namespace vux::controls {

bool StaticControl::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (handleFont(message, wParam, result)) return true;
    result = 0;
    switch (message) {
        case wm::kSetText:
            text_ = textOf(lParam);
            host_.invalidate();
            result = TRUE;
            return true;
        case wm::kGetText: result = copyOut(text_, wParam, lParam); return true;
        case wm::kGetTextLength: result = static_cast<LRESULT>(text_.size()); return true;
        case wm::kKeyUp:
            // The release of Escape goes on to the parent, whose answer becomes the result; other
            // key releases end here with 0.
            if (wParam == VK_ESCAPE) result = host_.sendToParent(message, wParam, lParam);
            return true;
        default: return false;
    }
}

void StaticControl::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_STATIC));
    DWORD style = host_.style();
    if (style & kStyleBorder) {
        // The null brush keeps Rectangle from filling over the face just painted, so only the
        // black outline appears.
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        Rectangle(hdc, client.left, client.top, client.right, client.bottom);
    }
    HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(enabled() ? COLOR_STATICTEXT : COLOR_GRAYTEXT));
    UINT format = DT_WORDBREAK;
    // The low two bits hold one alignment value, not separate flags: 1 centres, 2 aligns right,
    // anything else stays left.
    if ((style & 0x3) == SS_CENTER) format |= DT_CENTER;
    else if ((style & 0x3) == SS_RIGHT) format |= DT_RIGHT;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    // Inside a border the text starts just within it, so a text measured to fit still does.
    RECT box = client;
    if (style & kStyleBorder) box = RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    DrawTextW(hdc, text_.c_str(), static_cast<int>(text_.size()), &box, format);
    if (oldFont) SelectObject(hdc, oldFont);
}

}  // namespace vux::controls
