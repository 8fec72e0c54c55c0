// Message boxes: a modal window drawn inside the screen, answered with Enter (the first
// button), Escape (the last), F1 and F2 (first and second), or a tap on a button.
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/window_manager.h"
#include "platform/user/user_state.h"

using namespace platform::detail;

namespace {

// Runs a message box as a nested modal loop: MessageBoxW keeps the state on its own stack, lists
// it in g_boxes and waits until answer is no longer 0. The window procedure and answerMessageBox
// only record an answer; closing the window and restoring the owner and focus is left to
// MessageBoxW. Boxes can nest, and the functions in the platform namespace speak to the innermost
// one.
struct MessageBoxState {
    HWND window = nullptr;
    std::u16string text;
    std::u16string caption;
    UINT style = 0;
    // Button ids and labels from left to right. The order matters: Enter takes the first and
    // Escape the last. buttonsFor gives at least one, so front, back and the width division are
    // valid.
    std::vector<std::pair<int, std::u16string>> buttons;
    // 0 means not answered yet, which works because no button id is 0.
    int answer = 0;
};

// Pointers to locals of the MessageBoxW calls now running, innermost last. Each call must remove
// its own entry before it returns.
std::vector<MessageBoxState*> g_boxes;

// Null while the window is still being created, since its handle is not stored yet; the window
// procedure then falls back to default handling.
MessageBoxState* stateOf(HWND window) {
    for (MessageBoxState* s : g_boxes) {
        if (s->window == window) return s;
    }
    return nullptr;
}

std::vector<std::pair<int, std::u16string>> buttonsFor(UINT style) {
    // The low four bits hold the button set, so icon and other flags do not disturb the choice. A
    // set not listed here gets a single OK button.
    switch (style & 0x0F) {
        case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNOCANCEL: return {{IDYES, u"Yes"}, {IDNO, u"No"}, {IDCANCEL, u"Cancel"}};
        case MB_YESNO: return {{IDYES, u"Yes"}, {IDNO, u"No"}};
        default: return {{IDOK, u"OK"}};
    }
}

// The button soft key n answers: F1 the first, F2 the second; the soft-key bar shows their labels.
const std::pair<int, std::u16string>* softKeyButton(const MessageBoxState& s, int n) {
    // Null when the box has no such button: with OK alone, F2 does nothing. A third button has no
    // soft key.
    if (n < 1 || n > 2 || static_cast<std::size_t>(n) > s.buttons.size()) return nullptr;
    return &s.buttons[static_cast<std::size_t>(n - 1)];
}

constexpr int kButtonHeight = 24;

RECT buttonRect(const MessageBoxState& s, std::size_t index, const RECT& client) {
    int n = static_cast<int>(s.buttons.size());
    // The width is shared equally inside a 4-pixel margin. For a client 224 wide with three
    // buttons, each gets (224 - 8) / 3 = 72; the second starts at 4 + 72 = 76 and, less 2 pixels a
    // side, covers 78 to 146. Painting and tap tests both use this, so they agree.
    int width = (client.right - client.left - 8) / n;
    int left = client.left + 4 + static_cast<int>(index) * width;
    return RECT{left + 2, client.bottom - kButtonHeight - 6, left + width - 2, client.bottom - 6};
}

void paintBox(HWND window, MessageBoxState& s) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // A dark one-pixel border keeps the box apart from a white dialog under it; everything
    // else is drawn inside it.
    HBRUSH border = CreateSolidBrush(RGB(20, 32, 56));
    FillRect(hdc, &client, border);
    DeleteObject(border);
    RECT inside{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FillRect(hdc, &inside, GetSysColorBrush(COLOR_WINDOW));
    HBRUSH frame = CreateSolidBrush(RGB(40, 70, 140));
    RECT band{inside.left, inside.top, inside.right, inside.top + 22};
    FillRect(hdc, &band, frame);
    DeleteObject(frame);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(255, 255, 255));
    RECT captionRect{band.left + 6, band.top + 3, band.right - 6, band.bottom};
    DrawTextW(hdc, s.caption.c_str(), static_cast<int>(s.caption.size()), &captionRect, DT_LEFT | DT_SINGLELINE);
    SetTextColor(hdc, RGB(0, 0, 0));
    RECT textRect{client.left + 8, band.bottom + 8, client.right - 8, client.bottom - kButtonHeight - 12};
    DrawTextW(hdc, s.text.c_str(), static_cast<int>(s.text.size()), &textRect, DT_LEFT | DT_WORDBREAK);
    for (std::size_t i = 0; i < s.buttons.size(); ++i) {
        RECT b = buttonRect(s, i, client);
        // The first button is tinted to show which one Enter takes.
        HBRUSH face = CreateSolidBrush(i == 0 ? RGB(210, 222, 245) : RGB(230, 230, 230));
        FillRect(hdc, &b, face);
        DeleteObject(face);
        const std::u16string& label = s.buttons[i].second;
        DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK messageBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageBoxState* s = stateOf(window);
    if (s == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_PAINT:
            paintBox(window, *s);
            return 0;
        // Reports the background as erased, since paintBox fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        case WM_KEYDOWN:
            switch (wParam) {
                case 0x0D: /* VK_RETURN */ s->answer = s->buttons.front().first; break;
                case 0x70: /* VK_F1 */
                case 0x71: /* VK_F2 */ {
                    // Null for a missing second button, so F2 on a one-button box leaves the
                    // answer at 0 and the box open.
                    const auto* button = softKeyButton(*s, wParam == 0x70 ? 1 : 2);
                    if (button != nullptr) s->answer = button->first;
                    break;
                }
                case 0x1B: /* VK_ESCAPE */ s->answer = s->buttons.back().first; break;
                default: break;
            }
            return 0;
        case WM_LBUTTONDOWN: {
            RECT client;
            GetClientRect(window, &client);
            // The coordinates are signed 16-bit halves; without the SHORT casts a negative one
            // would become a large positive number.
            POINT p{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))), static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
            for (std::size_t i = 0; i < s->buttons.size(); ++i) {
                RECT b = buttonRect(*s, i, client);
                // A tap between or outside the buttons leaves the box open.
                if (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom) s->answer = s->buttons[i].first;
            }
            return 0;
        }
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    static bool registered = false;
    // The class is registered once. A failed attempt leaves the flag false, so the next box tries
    // again.
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = messageBoxProc;
        wc.lpszClassName = u"VuxMessageBox";
        registered = RegisterClassW(&wc) != 0;
    }
    MessageBoxState state;
    state.text = text != nullptr ? text : u"";
    // Only a null caption becomes "Error"; an empty one stays empty.
    state.caption = caption != nullptr ? caption : u"Error";
    state.style = type;
    state.buttons = buttonsFor(type);
    g_boxes.push_back(&state);

    HWND previousFocus = GetFocus();
    HWND previousForeground = GetForegroundWindow();
    RECT area = platform::workArea();
    HWND window = CreateWindowExW(0, u"VuxMessageBox", state.caption.c_str(), WS_POPUP, area.left + 8,
                                  area.top + 50, (area.right - area.left) - 16, 150, owner, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        // The pointer to the local state must not stay in the list. 0 tells the caller that no box
        // was shown.
        g_boxes.pop_back();
        return 0;
    }
    state.window = window;
    // Remembered so that an owner that was already disabled, for instance by an outer modal
    // window, is not enabled by mistake afterwards.
    bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ui().modal.push_back(window);
    ShowWindow(window, SW_SHOW);
    SetFocus(window);
    // Also stops when the window is destroyed from elsewhere, which would otherwise leave the loop
    // waiting for good.
    platform::runModalLoop(window, [&state] { return state.answer != 0 || !IsWindow(state.window); });
    // A box that went away unanswered counts as its last button, the same as Escape.
    if (state.answer == 0) state.answer = state.buttons.back().first;
    platform::logEvent(platform::PlatformEvent{"messageBox", state.text, state.caption, type, state.answer, 0});
    // Enabled again before the box is destroyed, so the owner is able to become active when the
    // box goes.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
    // Removed before the window is destroyed, so messages sent during destruction get default
    // handling and no longer reach this state.
    g_boxes.pop_back();
    DestroyWindow(window);
    // Focus is restored after the foreground window, because activating a window can move the
    // focus. Either window may have been destroyed while the box was up, hence the checks.
    if (previousForeground != nullptr && IsWindow(previousForeground)) SetForegroundWindow(previousForeground);
    if (previousFocus != nullptr && IsWindow(previousFocus)) SetFocus(previousFocus);
    return state.answer;
}

namespace platform {

HWND currentMessageBox() { return g_boxes.empty() ? nullptr : g_boxes.back()->window; }

// Answers the innermost box from code. An id that is not among its buttons is refused and the box
// stays open; an accepted one takes effect when the modal loop next checks.
bool answerMessageBox(int button) {
    if (g_boxes.empty()) return false;
    MessageBoxState* s = g_boxes.back();
    for (const auto& b : s->buttons) {
        if (b.first == button) {
            s->answer = button;
            return true;
        }
    }
    return false;
}

bool currentMessageBoxView(MessageBoxView& view) {
    // On false the caller's view is left untouched.
    if (g_boxes.empty()) return false;
    const MessageBoxState* s = g_boxes.back();
    view = MessageBoxView{s->text, s->caption, s->style};
    return true;
}

std::u16string messageBoxSoftKeyLabel(int n) {
    // Empty text when no box is open, and also when the open one has no button for this key.
    if (g_boxes.empty()) return {};
    const auto* button = softKeyButton(*g_boxes.back(), n);
    return button != nullptr ? button->second : std::u16string();
}

}  // namespace platform
