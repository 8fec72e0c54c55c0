// The edit control, single-line and multi-line: a caret and a selection, typing, Backspace
// and Delete, clipboard, read-only and password (shown masked) boxes, a length limit.
// Typing arrives as WM_CHAR; Backspace as its key (WM_KEYDOWN VK_BACK) or as WM_CHAR 8.
// Enter inserts a line break only in a multi-line box.
#pragma once

#include <vector>

#include "platform/controls/control.h"

namespace vux::controls {

class EditControl : public Control {
public:
    explicit EditControl(ControlHost& host);
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;

    const std::u16string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    std::size_t selectionStart() const { return std::min(anchor_, caret_); }
    std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
    WPARAM inputMode() const { return inputMode_; }
    // Text as a person types it (the automation interface's "type").
    void type(const std::u16string& text);

private:
    struct Line {
        std::size_t begin, end;  // [begin, end) of text_, without the line break
    };
    bool multiline() const { return (host_.style() & ES_MULTILINE) != 0; }
    bool readOnly() const { return readOnly_ || (host_.style() & ES_READONLY); }
    bool password() const { return !multiline() && (host_.style() & ES_PASSWORD); }
    std::u16string shown(std::size_t begin, std::size_t end) const;
    void replaceSelection(std::u16string text);
    void moveCaret(std::size_t to, bool extend);
    void character(char16_t c);
    bool key(UINT vk, bool shift);
    std::vector<Line> lines(int width) const;
    std::size_t lineOf(const std::vector<Line>& ls, std::size_t pos) const;
    void copy() const;

    std::u16string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::size_t limit_ = 30000;
    bool readOnly_ = false;
    WPARAM inputMode_ = 0;
    int scrollX_ = 0;
    int firstLine_ = 0;
};

}  // namespace vux::controls
