/*
 * Turns the history control's messages into calls on its renderer, while the display child keeps
 * the scroll offset and paints the visible slice. Added text is only gathered; DTM_ENDOFSOURCE
 * lays it out and then sends DTM_LAYOUTDONE, on which the display fits its offset to the new
 * height. The document height is read from the renderer each time, so the offset is the display's
 * only scroll state.
 */
#include "platform/controls/html_view.h"

#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace vux::controls {

int HtmlDisplay::viewHeight() const {
    RECT r = host_.clientRect();
    return std::max<int>(0, r.bottom - r.top);
}

bool HtmlDisplay::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (message == wm::kVScroll) {
        // Zero when the document is shorter than the window; a height of 1000 in a view of 300
        // gives 700.
        int maxTop = std::max(0, view_.renderer().height() - viewHeight());
        switch (LOWORD(wParam)) {
            case SB_BOTTOM: top_ = maxTop; break;
            case SB_TOP: top_ = 0; break;
            case SB_PAGEUP: top_ -= viewHeight(); break;
            case SB_PAGEDOWN: top_ += viewHeight(); break;
            default: break;
        }
        // A page step may overshoot: with a limit of 700, 600 + 300 is pulled back to 700.
        top_ = std::clamp(top_, 0, maxTop);
        host_.invalidate();
        return true;
    }
    if (message == DTM_LAYOUTDONE) {
        // The new document may be shorter than the old one, so the offset is limited again. It
        // doesn't follow new text to the end; that takes SB_BOTTOM.
        int maxTop = std::max(0, view_.renderer().height() - viewHeight());
        top_ = std::clamp(top_, 0, maxTop);
        host_.invalidate();
        return true;
    }
    if (message == wm::kKeyUp && wParam == VK_ESCAPE) {
        result = host_.sendToParent(message, wParam, lParam);
        return true;
    }
    return false;
}

void HtmlDisplay::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
    view_.renderer().draw(hdc, 0, 0, top_, viewHeight());
}

HtmlView::HtmlView(ControlHost& host, ControlHost& displayHost)
    : Control(host),
      renderer_([this](const std::string& name, DWORD cookie) { requestImage(name, cookie); }),
      displayHost_(displayHost),
      display_(displayHost, *this) {}

// The target string lives only for this call. The answer re-enters handle() while layout() is
// still running.
void HtmlView::requestImage(const std::string& name, DWORD cookie) {
    std::u16string target = gdi::fromUtf8(name);
    NM_HTMLVIEW nm{};
    nm.szTarget = target.c_str();
    nm.szData = u"";
    nm.dwCookie = cookie;
    // The parent answers with DTM_SETIMAGE before this returns, or not at all.
    notify(nm.hdr, NM_INLINE_IMAGE);
}

bool HtmlView::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
        case DTM_CLEAR:
            renderer_.clear();
            return true;
        case DTM_ADDTEXTW: {
            const auto* p = reinterpret_cast<const char16_t*>(lParam);
            if (!p) return true;
            std::u16string text;
            while (*p) text.push_back(*p++);
            renderer_.append(text);
            result = TRUE;
            return true;
        }
        case DTM_ENDOFSOURCE: {
            RECT r = displayHost_.clientRect();
            // A collapsed window would give a width of zero, hence the minimum of 1.
            renderer_.layout(std::max<int>(1, r.right - r.left));
            displayHost_.invalidate();
            displayHost_.sendTo(displayHost_.window(), DTM_LAYOUTDONE, 0, 0);
            result = TRUE;
            return true;
        }
        case DTM_SETIMAGE: {
            const auto* info = reinterpret_cast<const INLINEIMAGEINFO*>(lParam);
            if (!info) return true;
            renderer_.setImage(info->dwCookie, info->hbm, info->iOrigWidth, info->iOrigHeight);
            result = TRUE;
            return true;
        }
        case wm::kKeyUp:
            if (wParam == VK_ESCAPE) result = host_.sendToParent(message, wParam, lParam);
            return true;
        default: return false;
    }
}

void HtmlView::paint(HDC hdc) {
    RECT client = host_.clientRect();
    // Rectangle fills with the selected brush and outlines with the selected pen, so NULL_PEN
    // leaves the border out.
    SelectObject(hdc, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(hdc, (host_.style() & kStyleBorder) ? GetStockObject(BLACK_PEN) : GetStockObject(NULL_PEN));
    Rectangle(hdc, client.left, client.top, client.right, client.bottom);
}

}  // namespace vux::controls
