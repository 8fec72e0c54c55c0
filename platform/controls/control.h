// The base of every control: the control keeps its own state and answers its messages; the
// window it lives in is reached through a ControlHost, so that the same control runs in the
// window manager and, in tests, on its own.
#pragma once

#include <string>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"

namespace vux::controls {

// Window messages the controls answer or send (the platform's values).
namespace wm {
inline constexpr UINT kSetFocus = 0x0007;
inline constexpr UINT kKillFocus = 0x0008;
inline constexpr UINT kEnable = 0x000A;
inline constexpr UINT kSetText = 0x000C;
inline constexpr UINT kGetText = 0x000D;
inline constexpr UINT kGetTextLength = 0x000E;
inline constexpr UINT kPaint = 0x000F;
inline constexpr UINT kSetFont = 0x0030;
inline constexpr UINT kGetFont = 0x0031;
inline constexpr UINT kNotify = 0x004E;
inline constexpr UINT kGetDlgCode = 0x0087;
inline constexpr UINT kKeyDown = 0x0100;
inline constexpr UINT kKeyUp = 0x0101;
inline constexpr UINT kChar = 0x0102;
inline constexpr UINT kCommand = 0x0111;
inline constexpr UINT kVScroll = 0x0115;
inline constexpr UINT kLButtonDown = 0x0201;
inline constexpr UINT kLButtonUp = 0x0202;
inline constexpr UINT kLButtonDblClk = 0x0203;
inline constexpr UINT kCut = 0x0300;
inline constexpr UINT kCopy = 0x0301;
inline constexpr UINT kPaste = 0x0302;
inline constexpr UINT kClear = 0x0303;
inline constexpr LRESULT kDlgCodeWantArrows = 0x0001;
inline constexpr LRESULT kDlgCodeWantChars = 0x0080;
}  // namespace wm

inline constexpr DWORD kStyleDisabled = 0x08000000;
inline constexpr DWORD kStyleVScroll = 0x00200000;
inline constexpr DWORD kStyleBorder = 0x00800000;

class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual HWND window() const = 0;
    virtual UINT controlId() const = 0;
    virtual DWORD style() const = 0;
    virtual bool focused() const = 0;
    virtual RECT clientRect() const = 0;
    // Sends a message to the parent window (notifications, keys the control leaves alone).
    virtual LRESULT sendToParent(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Marks the control for repainting; painting happens later, once.
    virtual void invalidate() = 0;
    // Sends a message to another window through its procedure (a subclass sees it).
    virtual LRESULT sendTo(HWND target, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

class Control {
public:
    explicit Control(ControlHost& host) : host_(host) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Answers a message; false leaves it to the default window procedure.
    virtual bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    // Draws the whole control; hdc's (0, 0) is the client area's top left.
    virtual void paint(HDC hdc) = 0;

    ControlHost& host() { return host_; }

protected:
    // WM_COMMAND to the parent with the control's id and a notification code.
    void command(WORD code) {
        host_.sendToParent(wm::kCommand, (static_cast<WPARAM>(code) << 16) | (host_.controlId() & 0xFFFF),
                           reinterpret_cast<LPARAM>(host_.window()));
    }
    LRESULT notify(NMHDR& header, UINT code) {
        header.hwndFrom = host_.window();
        header.idFrom = host_.controlId();
        header.code = code;
        return host_.sendToParent(wm::kNotify, host_.controlId(), reinterpret_cast<LPARAM>(&header));
    }
    bool enabled() const { return !(host_.style() & kStyleDisabled); }
    HFONT font() const { return font_; }

    // Text given by WM_SETTEXT and read by WM_GETTEXT (count -1: up to the NUL).
    static std::u16string textOf(LPARAM text) {
        const auto* p = reinterpret_cast<const char16_t*>(text);
        if (!p) return {};
        std::u16string s;
        while (*p && s.size() < 1u << 20) s.push_back(*p++);
        return s;
    }
    // Copies at most capacity - 1 units and a NUL; returns the units copied.
    static LRESULT copyOut(const std::u16string& text, WPARAM capacity, LPARAM buffer) {
        auto* out = reinterpret_cast<char16_t*>(buffer);
        if (!out || capacity == 0) return 0;
        std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
        text.copy(out, n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    bool handleFont(UINT message, WPARAM wParam, LRESULT& result) {
        if (message == wm::kSetFont) {
            font_ = reinterpret_cast<HFONT>(wParam);
            host_.invalidate();
            result = 0;
            return true;
        }
        if (message == wm::kGetFont) {
            result = reinterpret_cast<LRESULT>(font_);
            return true;
        }
        return false;
    }

    ControlHost& host_;
    HFONT font_ = nullptr;
};

}  // namespace vux::controls
