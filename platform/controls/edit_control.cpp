/*
 * Holds a text with a caret and an anchor, and turns window messages into edits, caret moves and
 * repaints. Messages enter at handle(), which hands characters to character() and keys to key();
 * typing, pasting and erasing end in replaceSelection(), which applies the length limit and raises
 * EN_CHANGE. Setting the whole text takes its own path and raises nothing. Display lines are not
 * stored: lines() works them out from the text, the font and the width whenever a key, a click or
 * a paint needs them. Caret moves just invalidate the window, and paint() then scrolls the caret
 * into view.
 */
#include "platform/controls/edit_control.h"

#include <algorithm>

#include "platform/display/display.h"

namespace vux::controls {

namespace {

constexpr LRESULT kDlgCodeHasSetSel = 0x0008;
// Added to the dialog code just for a multi-line box, which needs Enter for itself instead of
// leaving it to the dialog's default button.
constexpr LRESULT kDlgCodeWantMessage = 0x0004;

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

EditControl::EditControl(ControlHost& host) : Control(host) {}

// Masks with one asterisk per code unit, so positions in the result match positions in text_ and
// widths measured on it give the right caret place in a password box. begin must not exceed end,
// as the difference is unsigned.
std::u16string EditControl::shown(std::size_t begin, std::size_t end) const {
    if (password()) return std::u16string(end - begin, u'*');
    return text_.substr(begin, end - begin);
}

// An empty selection makes this an insertion and an empty text makes it a deletion. It does not
// look at the read-only state; callers that stand for the user's typing test that first.
void EditControl::replaceSelection(std::u16string text) {
    if (!multiline()) {
        // One line only: what follows a line break is not taken.
        auto cut = std::find_if(text.begin(), text.end(), isBreak);
        text.erase(cut, text.end());
    }
    std::size_t start = selectionStart(), end = selectionEnd();
    // The selected text is about to go, so its length counts as free: with a limit of 10, 8 units
    // stored and 3 selected, 5 remain and 5 more fit. The comparison comes before the subtraction
    // because the sizes are unsigned and would wrap if the text is already longer than a limit set
    // later.
    std::size_t room = limit_ > text_.size() - (end - start) ? limit_ - (text_.size() - (end - start)) : 0;
    if (text.size() > room) {
        text.resize(room);
        // Never leave half of a surrogate pair.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
    }
    text_.replace(start, end - start, text);
    // Both ends land behind the new text, so nothing is selected and the next character follows
    // on.
    caret_ = anchor_ = start + text.size();
    host_.invalidate();
    command(EN_CHANGE);
}

// When extending, the anchor stays and the selection spans from it to the caret; otherwise the
// anchor follows and the selection is empty. A position past the end is clamped to it.
void EditControl::moveCaret(std::size_t to, bool extend) {
    caret_ = std::min(to, text_.size());
    if (!extend) anchor_ = caret_;
    host_.invalidate();
}

// Goes through character() one unit at a time, so the read-only, digits-only and length rules
// apply as they do to keys, and control codes act instead of being stored.
void EditControl::type(const std::u16string& text) {
    for (char16_t c : text) character(c);
}

void EditControl::copy() const {
    // A password box never hands its text on.
    if (password() || selectionStart() == selectionEnd()) return;
    display::setClipboardText(text_.substr(selectionStart(), selectionEnd() - selectionStart()));
}

// Takes WM_CHAR codes, in which Ctrl with a letter arrives as the letter's number (V is 22, 0x16).
// The cut and paste messages and the Backspace key are sent here under the same codes, so each
// action has one set of rules.
void EditControl::character(char16_t c) {
    switch (c) {
        case 0x01:  // Ctrl+A
            anchor_ = 0;
            moveCaret(text_.size(), true);
            return;
        case 0x03: copy(); return;                                                  // Ctrl+C
        case 0x16:                                                                  // Ctrl+V
            if (!readOnly()) replaceSelection(display::clipboardText());
            return;
        case 0x18:  // Ctrl+X
            copy();
            // A read-only box copies but keeps its text. A password box has copied nothing, so
            // removing the selection would lose it for good.
            if (!readOnly() && !password()) replaceSelection(u"");
            return;
        case 0x08:  // Backspace
            if (readOnly()) return;
            // With nothing selected, the anchor steps back over what precedes the caret, and that
            // selection is then removed. A CR LF or a surrogate pair goes whole: with the caret at
            // 5 and CR LF at 3 and 4, the anchor becomes 3.
            if (selectionStart() == selectionEnd() && caret_ > 0) {
                std::size_t from = caret_ - 1;
                if (from > 0 && text_[from] == u'\n' && text_[from - 1] == u'\r') --from;
                else if (from > 0 && text_[from] >= 0xDC00 && text_[from] <= 0xDFFF) --from;
                anchor_ = from;
            }
            replaceSelection(u"");
            return;
        case u'\r':
        case u'\n':
            // Either code is stored as CR LF, the pair that Backspace and the arrow keys treat as
            // one break.
            if (multiline() && !readOnly()) replaceSelection(u"\r\n");
            return;
        default:
            // Other control codes are dropped. A tab is stored, unless the digit test below
            // refuses it.
            if (c < 0x20 && c != u'\t') return;
            if (readOnly()) return;
            // Tests typed characters; pasted text goes straight to replaceSelection() without
            // passing here.
            if ((host_.style() & ES_NUMBER) && (c < u'0' || c > u'9')) return;
            replaceSelection(std::u16string(1, c));
    }
}

// Returns the display lines in order for a width in pixels. The result is never empty, which
// callers rely on when they index it: an empty text gives one line [0, 0). At a hard break a line
// ends before the break; at a wrap its end equals the next line's beginning.
std::vector<EditControl::Line> EditControl::lines(int width) const {
    std::vector<Line> out;
    if (!multiline()) {
        out.push_back({0, text_.size()});
        return out;
    }
    std::size_t i = 0;
    while (true) {
        std::size_t end = i;
        while (end < text_.size() && !isBreak(text_[end])) ++end;
        // Wrap the paragraph [i, end) at spaces where it is wider than the box.
        std::size_t begin = i;
        // Each pass takes the longest stretch that fits and cuts it after its last space. If five
        // characters of "one two" fit, fit stops at 5, the last space is at 3, and the lines are
        // [0, 4) and [4, 7).
        while (true) {
            std::size_t fit = begin;
            std::size_t lastSpace = std::u16string::npos;
            while (fit < end) {
                // The fit > begin test accepts one character even if it is wider than the box;
                // without it the line would be empty and the loop would not advance.
                if (gdi::measureText(font_, text_.substr(begin, fit - begin + 1)).cx > width && fit > begin) break;
                if (text_[fit] == u' ') lastSpace = fit;
                ++fit;
            }
            if (fit >= end) {
                out.push_back({begin, end});
                break;
            }
            // A word too long for the line has no usable space and is cut where it stops fitting.
            std::size_t cut = lastSpace != std::u16string::npos && lastSpace > begin ? lastSpace + 1 : fit;
            out.push_back({begin, cut});
            begin = cut;
        }
        if (end >= text_.size()) break;
        i = end + (text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n' ? 2 : 1);
        // Text that ends in a break has one more, empty line for the caret: "a" CR LF gives [0, 1)
        // and [3, 3).
        if (i >= text_.size()) {
            out.push_back({i, i});
            break;
        }
    }
    return out;
}

std::size_t EditControl::lineOf(const std::vector<Line>& ls, std::size_t pos) const {
    for (std::size_t k = 0; k < ls.size(); ++k)
        if (pos <= ls[k].end && (k + 1 == ls.size() || pos < ls[k + 1].begin)) return k;
    return ls.empty() ? 0 : ls.size() - 1;
}

// Returns true when the key is used up and false when it is left to others. With shift the anchor
// stays put, so the move extends the selection.
bool EditControl::key(UINT vk, bool shift) {
    RECT client = host_.clientRect();
    switch (vk) {
        case VK_LEFT:
            if (caret_ > 0) {
                std::size_t to = caret_ - 1;
                // Steps over CR LF as a whole, as the right arrow does, so the caret does not stop
                // between the two.
                if (to > 0 && text_[to] == u'\n' && text_[to - 1] == u'\r') --to;
                moveCaret(to, shift);
            } else if (!shift) {
                // The caret cannot go further, but a plain arrow still drops the selection.
                moveCaret(0, false);
            }
            return true;
        case VK_RIGHT: {
            std::size_t to = std::min(caret_ + 1, text_.size());
            if (caret_ < text_.size() && text_[caret_] == u'\r' && to < text_.size() && text_[to] == u'\n') ++to;
            moveCaret(to, shift);
            return true;
        }
        case VK_HOME:
        case VK_END: {
            // The 4 is the 2-pixel margin on both sides that paint() also takes off; another width
            // here would wrap the text at other places than on the screen.
            auto ls = lines(client.right - client.left - 4);
            const Line& l = ls[lineOf(ls, caret_)];
            moveCaret(vk == VK_HOME ? l.begin : l.end, shift);
            return true;
        }
        case VK_UP:
        case VK_DOWN: {
            if (!multiline()) return false;  // the dialog or a subclass may use them
            auto ls = lines(client.right - client.left - 4);
            std::size_t k = lineOf(ls, caret_);
            if ((vk == VK_UP && k == 0) || (vk == VK_DOWN && k + 1 >= ls.size())) return false;
            // Keeps the caret's place in pixels, not in characters. If x is 20 and the target
            // line's prefixes measure 8, 16 and 24, the caret lands after the second character.
            int x = gdi::measureText(font_, shown(ls[k].begin, caret_)).cx;
            const Line& target = ls[vk == VK_UP ? k - 1 : k + 1];
            std::size_t pos = target.begin;
            while (pos < target.end && gdi::measureText(font_, shown(target.begin, pos + 1)).cx <= x) ++pos;
            moveCaret(pos, shift);
            return true;
        }
        case VK_DELETE:
            if (readOnly()) return true;
            // The mirror of Backspace: the caret steps forward to make a selection, and
            // replaceSelection() puts it back at the start.
            if (selectionStart() == selectionEnd() && caret_ < text_.size()) {
                caret_ = std::min(caret_ + (text_[caret_] == u'\r' ? 2 : 1), text_.size());
            }
            replaceSelection(u"");
            return true;
        default: return false;
    }
}

// True means the message is dealt with and result holds its answer; false leaves it to the caller.
bool EditControl::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (handleFont(message, wParam, result)) return true;
    result = 0;
    switch (message) {
        case wm::kSetText: {
            std::u16string t = textOf(lParam);
            if (!multiline()) t.erase(std::find_if(t.begin(), t.end(), isBreak), t.end());
            if (t.size() > limit_) t.resize(limit_);
            text_ = std::move(t);
            // The old caret and scroll positions could lie beyond the new text.
            caret_ = anchor_ = 0;
            scrollX_ = 0;
            firstLine_ = 0;
            host_.invalidate();
            result = TRUE;
            return true;
        }
        case wm::kGetText: result = copyOut(text_, wParam, lParam); return true;
        case wm::kGetTextLength: result = static_cast<LRESULT>(text_.size()); return true;
        case EM_SETSEL: {
            auto start = static_cast<INT_PTR>(wParam);
            auto end = static_cast<INT_PTR>(lParam);
            if (start < 0) {
                anchor_ = caret_;  // a start of -1 takes the selection away
            } else {
                // Both ends are clamped, an end of -1 means the end of the text, and the caret
                // takes the larger one. With 10 units, (0, -1) selects them all and (7, 3) gives
                // anchor 3 and caret 7.
                std::size_t len = text_.size();
                std::size_t s = std::min<std::size_t>(static_cast<std::size_t>(start), len);
                std::size_t e = end < 0 ? len : std::min<std::size_t>(static_cast<std::size_t>(end), len);
                anchor_ = std::min(s, e);
                caret_ = std::max(s, e);
            }
            host_.invalidate();
            return true;
        }
        case EM_GETSEL: {
            if (auto* s = reinterpret_cast<DWORD*>(wParam)) *s = static_cast<DWORD>(selectionStart());
            if (auto* e = reinterpret_cast<DWORD*>(lParam)) *e = static_cast<DWORD>(selectionEnd());
            // The packed answer has 16 bits for each end, so larger positions read 65535; the
            // optional pointers get the wider values.
            result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<std::size_t>(selectionStart(), 0xFFFF)),
                                                   static_cast<WORD>(std::min<std::size_t>(selectionEnd(), 0xFFFF))));
            return true;
        }
        case EM_REPLACESEL: replaceSelection(textOf(lParam)); return true;
        // Zero asks for the largest limit. Text that is already longer stays; the limit is applied
        // when text is next inserted or set.
        case EM_LIMITTEXT: limit_ = wParam == 0 ? 0x7FFFFFFE : static_cast<std::size_t>(wParam); return true;
        case EM_SETREADONLY:
            readOnly_ = wParam != 0;
            host_.invalidate();
            result = TRUE;
            return true;
        case EM_SETINPUTMODE:
            // Predictive and number modes belong to a phone keypad; the mode is kept, typing
            // is not changed by it.
            inputMode_ = wParam;
            result = TRUE;
            return true;
        case EM_GETLINECOUNT: {
            RECT c = host_.clientRect();
            // Wrapped lines count too, so the answer depends on the width and the font.
            result = static_cast<LRESULT>(lines(c.right - c.left - 4).size());
            return true;
        }
        // Accepted without effect: masking follows the window style.
        case EM_SETPASSWORDCHAR: return true;
        case wm::kChar: character(static_cast<char16_t>(wParam)); return true;
        case wm::kKeyDown:
            // Keys come as they are (nothing turns them into characters), so Backspace is
            // taken here; a WM_CHAR 8 sent by code erases just the same.
            if (wParam == VK_BACK) {
                character(0x08);
                return true;
            }
            return key(static_cast<UINT>(wParam), false);
        case wm::kKeyUp:
            if (wParam == VK_ESCAPE) {
                result = host_.sendToParent(message, wParam, lParam);
                return true;
            }
            return false;
        case wm::kCopy: copy(); return true;
        case wm::kCut: character(0x18); return true;
        case wm::kPaste: character(0x16); return true;
        case wm::kClear:
            if (!readOnly()) replaceSelection(u"");
            return true;
        case wm::kGetDlgCode:
            result = wm::kDlgCodeWantArrows | wm::kDlgCodeWantChars | kDlgCodeHasSetSel |
                     (multiline() ? kDlgCodeWantMessage : 0);
            return true;
        case wm::kLButtonDown: {
            // The casts to SHORT keep the sign, so points left of or above the box stay negative.
            int x = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam)));
            int y = static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)));
            RECT c = host_.clientRect();
            auto ls = lines(c.right - c.left - 4);
            int h = gdi::measureText(font_, u"Ag").cy;
            // Counts rows from the first line on show, below the 2-pixel margin: with h 16, y 40
            // and firstLine_ 3 the row is 3 + 38 / 16 = 5. Clicks below the text take the last
            // line.
            std::size_t k = std::min<std::size_t>(ls.size() - 1, static_cast<std::size_t>(std::max(0, firstLine_ + (y - 2) / h)));
            std::size_t pos = ls[k].begin;
            while (pos < ls[k].end && gdi::measureText(font_, shown(ls[k].begin, pos + 1)).cx + 2 - scrollX_ <= x) ++pos;
            moveCaret(pos, false);
            return true;
        }
        case wm::kSetFocus:
        // The highlight and the caret show only with the focus, so both changes need a repaint.
        case wm::kKillFocus: host_.invalidate(); return true;
        default: return false;
    }
}

// Paints background, highlight, text and caret in that order, since each would cover the one
// before. It also updates firstLine_ and scrollX_.
void EditControl::paint(HDC hdc) {
    RECT client = host_.clientRect();
    bool grey = readOnly() || !enabled();
    FillRect(hdc, &client, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    if (host_.style() & kStyleBorder) {
        // Rectangle() fills as well as outlines; the null brush keeps the background just painted.
        SelectObject(hdc, GetStockObject(NULL_BRUSH));
        SelectObject(hdc, GetStockObject(BLACK_PEN));
        Rectangle(hdc, client.left, client.top, client.right, client.bottom);
    }
    HGDIOBJ oldFont = font_ ? SelectObject(hdc, font_) : nullptr;
    SetBkMode(hdc, TRANSPARENT);
    int width = client.right - client.left - 4;
    int h = gdi::measureText(font_, u"Ag").cy;
    auto ls = lines(width);
    std::size_t caretLine = lineOf(ls, caret_);
    int rowsShown = std::max(1, static_cast<int>((client.bottom - client.top - 4) / h));
    if (static_cast<int>(caretLine) < firstLine_) firstLine_ = static_cast<int>(caretLine);
    if (static_cast<int>(caretLine) >= firstLine_ + rowsShown) firstLine_ = static_cast<int>(caretLine) - rowsShown + 1;
    int caretX = gdi::measureText(font_, shown(ls[caretLine].begin, caret_)).cx;
    if (!multiline()) {
        // A single-line box does not wrap, so it scrolls sideways: with a width of 100 and the
        // caret at 130, scrollX_ becomes 30.
        if (caretX - scrollX_ > width) scrollX_ = caretX - width;
        if (caretX < scrollX_) scrollX_ = caretX;
    }
    for (int k = firstLine_; k < static_cast<int>(ls.size()) && k < firstLine_ + rowsShown; ++k) {
        const Line& l = ls[static_cast<std::size_t>(k)];
        int top = 2 + (k - firstLine_) * h;
        int left = 2 - scrollX_;
        // The selection is cut down to this line; a line outside it gets s equal to e and no
        // highlight.
        std::size_t s = std::clamp(selectionStart(), l.begin, l.end), e = std::clamp(selectionEnd(), l.begin, l.end);
        if (s < e && host_.focused()) {
            int x0 = left + gdi::measureText(font_, shown(l.begin, s)).cx;
            int x1 = left + gdi::measureText(font_, shown(l.begin, e)).cx;
            RECT sel{x0, top, x1, top + h};
            FillRect(hdc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(hdc, GetSysColor(enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        std::u16string t = shown(l.begin, l.end);
        ExtTextOutW(hdc, left, top, ETO_CLIPPED, &client, t.c_str(), static_cast<UINT>(t.size()), nullptr);
    }
    // A read-only box still has a caret position for selecting, but shows no bar.
    if (host_.focused() && !readOnly()) {
        int top = 2 + (static_cast<int>(caretLine) - firstLine_) * h;
        RECT caret{2 - scrollX_ + caretX, top, 3 - scrollX_ + caretX, top + h};
        FillRect(hdc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    if (oldFont) SelectObject(hdc, oldFont);
}

}  // namespace vux::controls
