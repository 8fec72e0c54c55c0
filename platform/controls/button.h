// Push buttons and check boxes. Setting a check from code tells nobody; a person's click,
// Enter or Space sends WM_COMMAND BN_CLICKED to the parent (an automatic check box toggles
// first).
#pragma once

#include "platform/controls/control.h"

namespace vux::controls {

class Button : public Control {
public:
    explicit Button(ControlHost& host) : Control(host) {}
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;

    bool isCheckBox() const;
    WPARAM checked() const { return checked_; }
    const std::u16string& text() const { return text_; }
    void click();

private:
    std::u16string text_;
    WPARAM checked_ = BST_UNCHECKED;
};

}  // namespace vux::controls
