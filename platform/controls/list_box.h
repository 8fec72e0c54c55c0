// The list box: texts with item data, one selected. Code that sets the selection is not
// told about it; a person's choice (keys, taps) sends LBN_SELCHANGE to the parent.
#pragma once

#include <vector>

#include "platform/controls/control.h"

namespace vux::controls {

class ListBox : public Control {
public:
    explicit ListBox(ControlHost& host) : Control(host) {}

    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void paint(HDC hdc) override;

    int itemHeight() const;
    struct Entry {
        std::u16string text;
        LPARAM data = 0;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    int selection() const { return selected_; }
    // A person's choice of a row, as keys or a tap make it.
    void choose(int index);

private:
    LRESULT insert(int index, const std::u16string& text);
    void ensureVisible();
    int visibleRows() const;

    std::vector<Entry> entries_;
    int selected_ = -1;
    int top_ = 0;
};

}  // namespace vux::controls
