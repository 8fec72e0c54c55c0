// The static control: text only, from the top left, CR LF breaking lines; "&" marks a
// mnemonic unless SS_NOPREFIX, so "&&" shows one "&". Long lines wrap at words.
#pragma once

#include "platform/controls/control.h"

namespace vux::controls {

class StaticControl : public Control {
public:
    explicit StaticControl(ControlHost& host) : Control(host) {}
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;
    const std::u16string& text() const { return text_; }

private:
    std::u16string text_;
};

}  // namespace vux::controls
