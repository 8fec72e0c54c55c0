// The status bar: a plain strip along the bottom of its parent. Its owner draws over it
// (the status icons); it only paints its own face and, when given one, a text.
#pragma once

#include "platform/controls/control.h"

namespace vux::controls {

class StatusBar : public Control {
public:
    explicit StatusBar(ControlHost& host) : Control(host) {}
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;
    // The height it takes at the bottom of its parent.
    static int height();

private:
    std::u16string text_;
};

}  // namespace vux::controls
