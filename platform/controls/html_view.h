// The HTML view control ("DISPLAYCLASS") and its first child, the display window that
// scrolls and draws. The control keeps the pending source; the end-of-source message lays
// it out at the display's width, repaints, and then tells the display window that the new
// content is laid out (DTM_LAYOUTDONE), so that whoever watches the display can scroll.
// Pictures are asked of the control's parent with NM_INLINE_IMAGE while the layout runs;
// the bitmaps given back stay the parent's.
#pragma once

#include "platform/controls/control.h"
#include "platform/controls/html_renderer.h"

namespace vux::controls {

class HtmlView;

class HtmlDisplay : public Control {
public:
    HtmlDisplay(ControlHost& host, HtmlView& view) : Control(host), view_(view) {}
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;
    int scrollTop() const { return top_; }

private:
    int viewHeight() const;
    HtmlView& view_;
    int top_ = 0;
};

class HtmlView : public Control {
public:
    // displayHost: the window of the display child, made by the control's creation.
    HtmlView(ControlHost& host, ControlHost& displayHost);
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;

    HtmlRenderer& renderer() { return renderer_; }
    HtmlDisplay& display() { return display_; }

private:
    void requestImage(const std::string& name, DWORD cookie);
    HtmlRenderer renderer_;
    ControlHost& displayHost_;
    HtmlDisplay display_;
};

}  // namespace vux::controls
