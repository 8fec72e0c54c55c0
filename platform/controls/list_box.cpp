/*
 * Keeps a list of texts with one selected row and a first visible row, and answers the list box
 * messages on them. Keyboard and mouse go through choose(), which scrolls the row into view and
 * reports a change, while LB_SETCURSEL moves the selection silently. Inserting and deleting shift
 * the selected index so that it stays on the same entry. Row height is measured from the current
 * font whenever it is needed, so scrolling, hit testing and painting agree.
 */
#include "platform/controls/list_box.h"

#include <algorithm>

namespace vux::controls {

namespace {

// A peer can fill a list (groups, contacts); the list stays bounded.
constexpr std::size_t kMaxEntries = 32767;

// Folds only A to Z; other characters compare by their UTF-16 value. "anna" sorts before "Zoe",
// but an accented capital and its small letter stay different.
bool lessIgnoringCase(const std::u16string& a, const std::u16string& b) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

}  // namespace

// Text height plus 4 pixels, so a text 13 high gives rows of 17.
int ListBox::itemHeight() const { return gdi::measureText(font_, u"Ag").cy + 4; }

// Counts whole rows only: 100 pixels at 17 a row give 5. At least 1, so that paging still moves in
// a very low window.
int ListBox::visibleRows() const {
    RECT r = host_.clientRect();
    return std::max(1, static_cast<int>((r.bottom - r.top) / itemHeight()));
}

// Scrolls no further than needed. With 5 rows shown from 0, selecting 7 sets the top to 3, which
// puts 7 on the last full row.
void ListBox::ensureVisible() {
    if (selected_ < 0) return;
    int shown = visibleRows();
    if (selected_ < top_) top_ = selected_;
    else if (selected_ >= top_ + shown) top_ = selected_ - shown + 1;
}

// Returns the index where the text landed, which under LBS_SORT need not be the one asked for.
// Unsorted, -1 appends and any other index out of range is refused.
LRESULT ListBox::insert(int index, const std::u16string& text) {
    if (entries_.size() >= kMaxEntries) return LB_ERRSPACE;
    if (host_.style() & LBS_SORT) {
        // The upper bound places a text after those equal to it, so duplicates keep their order of
        // arrival.
        auto at = std::upper_bound(entries_.begin(), entries_.end(), text,
                                   [](const std::u16string& t, const Entry& e) { return lessIgnoringCase(t, e.text); });
        index = static_cast<int>(at - entries_.begin());
    } else if (index < 0 || index > static_cast<int>(entries_.size())) {
        if (index != -1) return LB_ERR;
        index = static_cast<int>(entries_.size());
    }
    entries_.insert(entries_.begin() + index, Entry{text, 0});
    // With row 3 selected, an insert at 2 or 3 moves the selection to 4. No selection (-1) is
    // never shifted, as the index is at least 0.
    if (selected_ >= index) ++selected_;
    host_.invalidate();
    return index;
}

// Reports LBN_SELCHANGE only when the index really changes; choosing the same row again just
// scrolls and repaints.
void ListBox::choose(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    bool changed = index != selected_;
    selected_ = index;
    ensureVisible();
    host_.invalidate();
    if (changed) command(LBN_SELCHANGE);
}

bool ListBox::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (handleFont(message, wParam, result)) return true;
    int count = static_cast<int>(entries_.size());
    // The signed cast makes a wParam of -1 negative, so it is refused. The count was taken before
    // the message ran, so code that changes the entries must ask for the size again.
    auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < count; };
    result = 0;
    switch (message) {
        case LB_ADDSTRING: result = insert(-1, textOf(lParam)); return true;
        case LB_INSERTSTRING: result = insert(static_cast<int>(static_cast<INT_PTR>(wParam)), textOf(lParam)); return true;
        case LB_DELETESTRING: {
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            int i = static_cast<int>(wParam);
            entries_.erase(entries_.begin() + i);
            // Deleting the selected row leaves nothing selected; deleting one above it moves the
            // index down by one.
            if (selected_ == i) selected_ = -1;
            else if (selected_ > i) --selected_;
            top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(entries_.size()) - 1));
            host_.invalidate();
            result = static_cast<LRESULT>(entries_.size());
            return true;
        }
        case LB_RESETCONTENT:
            entries_.clear();
            selected_ = -1;
            top_ = 0;
            host_.invalidate();
            return true;
        case LB_SETCURSEL:
            if (!valid(wParam)) {
                // An index of -1 is the way to clear the selection, and it answers LB_ERR as well.
                selected_ = -1;
                result = LB_ERR;
            } else {
                selected_ = static_cast<int>(wParam);
                ensureVisible();
                result = selected_;
            }
            host_.invalidate();
            return true;
        case LB_GETCURSEL: result = selected_ < 0 ? LB_ERR : selected_; return true;
        case LB_GETTEXT: {
            // The caller sizes the buffer with LB_GETTEXTLEN, as the platform asks.
            if (!valid(wParam) || !lParam) {
                result = LB_ERR;
                return true;
            }
            const auto& t = entries_[wParam].text;
            auto* out = reinterpret_cast<char16_t*>(lParam);
            t.copy(out, t.size());
            // Writes one unit more than LB_GETTEXTLEN reports, for the closing zero.
            out[t.size()] = 0;
            result = static_cast<LRESULT>(t.size());
            return true;
        }
        case LB_GETTEXTLEN: result = valid(wParam) ? static_cast<LRESULT>(entries_[wParam].text.size()) : LB_ERR; return true;
        case LB_GETCOUNT: result = count; return true;
        // LB_ERR is -1, so stored data of -1 looks the same as a bad index.
        case LB_GETITEMDATA: result = valid(wParam) ? entries_[wParam].data : LB_ERR; return true;
        case LB_SETITEMDATA:
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            entries_[wParam].data = lParam;
            result = TRUE;
            return true;
        case LB_GETTOPINDEX: result = top_; return true;
        case LB_SETTOPINDEX:
            if (!valid(wParam)) {
                result = LB_ERR;
                return true;
            }
            top_ = static_cast<int>(wParam);
            host_.invalidate();
            return true;
        case LB_GETITEMHEIGHT: result = itemHeight(); return true;
        // Without this answer a dialog would take the arrow keys to move the focus between its
        // controls.
        case wm::kGetDlgCode: result = wm::kDlgCodeWantArrows; return true;
        case wm::kKeyDown: {
            if (!enabled() || entries_.empty()) return true;
            // With nothing selected, Up and Down both pick the first row. The page keys count from
            // -1, so with 5 visible rows Page Down lands on 4.
            int target = selected_;
            switch (wParam) {
                case VK_UP: target = selected_ < 0 ? 0 : selected_ - 1; break;
                case VK_DOWN: target = selected_ < 0 ? 0 : selected_ + 1; break;
                case VK_HOME: target = 0; break;
                case VK_END: target = count - 1; break;
                case VK_PRIOR: target = selected_ - visibleRows(); break;
                case VK_NEXT: target = selected_ + visibleRows(); break;
                default: return true;
            }
            // At either end the target falls back to the same row, so choose() sends no report.
            choose(std::clamp(target, 0, count - 1));
            return true;
        }
        case wm::kKeyUp:
            if (wParam == VK_ESCAPE) result = host_.sendToParent(message, wParam, lParam);
            return true;
        case wm::kLButtonDown:
        case wm::kLButtonDblClk: {
            if (!enabled()) return true;
            // The coordinate is signed. A y of -5 divided by a height of 17 gives 0 and would hit
            // the top row, hence the test for y >= 0 below.
            int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            int row = top_ + y / itemHeight();
            if (y >= 0 && row < count) {
                // The selection change goes out before LBN_DBLCLK, so the row is already selected
                // when the double click is reported. A click below the last row keeps the old
                // selection.
                choose(row);
                if (message == wm::kLButtonDblClk) command(LBN_DBLCLK);
            }
            return true;
        }
        case wm::kSetFocus:
        // The selected row's colours depend on the focus, so both changes need a repaint.
        case wm::kKillFocus: host_.invalidate(); return true;
        default: return false;
    }
}

void ListBox::paint(HDC hdc) {
    RECT client = host_.clientRect();
    FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    int h = itemHeight();
    // Runs until a row would start at or below the bottom edge, so a partly visible last row is
    // drawn too, though visibleRows() doesn't count it.
    for (int i = top_; i < static_cast<int>(entries_.size()) && (i - top_) * h < client.bottom; ++i) {
        RECT row{0, (i - top_) * h, client.right, (i - top_ + 1) * h};
        bool selected = i == selected_;
        if (selected) FillRect(hdc, &row, GetSysColorBrush(host_.focused() ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(!enabled() ? COLOR_GRAYTEXT
                                                 : selected && host_.focused() ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text{row.left + 3, row.top, row.right - 2, row.bottom};
        const auto& t = entries_[static_cast<std::size_t>(i)].text;
        // DT_NOPREFIX shows an ampersand as it is instead of underlining the next letter.
        DrawTextW(hdc, t.c_str(), static_cast<int>(t.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

}  // namespace vux::controls
