/*
 * Stores one text and paints a face strip with a one-pixel shadow line along its top, then the
 * text, if there is one, on a single line below that.
 */
#include "platform/controls/status_bar.h"

#include <algorithm>

namespace vux::controls {

// The sample text's height plus 6, but at least 20: a height of 13 gives 19 and so 20, while 16
// gives 22.
int StatusBar::height() { return std::max<int>(20, gdi::measureText(nullptr, u"Ag").cy + 6); }

bool StatusBar::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
        case wm::kSetText:
            text_ = textOf(lParam);
            host_.invalidate();
            result = TRUE;
            return true;
        case wm::kGetText: result = copyOut(text_, wParam, lParam); return true;
        case wm::kGetTextLength: result = static_cast<LRESULT>(text_.size()); return true;
        default: return false;
    }
}

void StatusBar::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT line{client.left, client.top, client.right, client.top + 1};
    FillRect(hdc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    if (!text_.empty()) {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        // Starting one pixel down keeps the shadow line out of the area the text is centred in.
        RECT box{client.left + 4, client.top + 1, client.right - 4, client.bottom};
        DrawTextW(hdc, text_.c_str(), static_cast<int>(text_.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
}

}  // namespace vux::controls
