// A window for one control without a window manager: it records what the control sends its
// parent and how often it asked to be repainted.
#pragma once

#include <functional>
#include <vector>

#include "platform/controls/control.h"

namespace vux::controls::testing {

// One message as the control sent it. The raw lParam often points to a structure that lives only
// during the call, so tests should read the copied fields below instead of following it.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT code = 0;            // WM_NOTIFY: the header's code
    // The two items and the action are filled in for selection and expand notifications only.
    HTREEITEM itemNew = nullptr;
    HTREEITEM itemOld = nullptr;
    UINT action = 0;
    WORD key = 0;
    // Set for messages recorded by sendTo and null for those to the parent.
    HWND target = nullptr;
};

// Its members are public so that a test can change style, focus or answers between two messages.
class FakeHost : public ControlHost {
public:
    explicit FakeHost(DWORD style = 0, UINT id = 40054, RECT client = RECT{0, 0, 240, 200})
        : style_(style), id_(id), client_(client) {}
    // An invented handle, used only to tell hosts apart, for example in the paint log: id 1011
    // gives 0xC3F3. Two hosts with the same id share it.
    HWND window() const override { return reinterpret_cast<HWND>(0xC000 + id_); }
    UINT controlId() const override { return id_; }
    DWORD style() const override { return style_; }
    bool focused() const override { return focused_; }
    RECT clientRect() const override { return client_; }
    LRESULT sendToParent(UINT message, WPARAM wParam, LPARAM lParam) override {
        Sent s{message, wParam, lParam};
        if (message == wm::kNotify) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            s.code = header->code;
            if (header->code == TVN_SELCHANGEDW || header->code == TVN_ITEMEXPANDEDW) {
                const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
                s.itemNew = nm->itemNew.hItem;
                s.itemOld = nm->itemOld.hItem;
                s.action = nm->action;
            } else if (header->code == TVN_KEYDOWN) {
                s.key = reinterpret_cast<const NMTVKEYDOWN*>(lParam)->wVKey;
            }
            // With a handler set, its reply is returned and the notification is not added to sent,
            // so codes() does not show it either.
            if (onNotify) return onNotify(lParam);
        }
        sent.push_back(s);
        return answer;
    }
    // Only counts; a test that wants pixels calls paint itself.
    void invalidate() override { ++invalidations; }
    LRESULT sendTo(HWND target, UINT message, WPARAM wParam, LPARAM lParam) override {
        Sent s{message, wParam, lParam};
        s.target = target;
        sentTo.push_back(s);
        return 0;
    }

    // The notification codes in the order sent, without the other messages.
    std::vector<UINT> codes() const {
        std::vector<UINT> out;
        for (const auto& s : sent)
            if (s.message == wm::kNotify) out.push_back(s.code);
        return out;
    }

    DWORD style_;
    UINT id_;
    RECT client_;
    bool focused_ = true;
    std::vector<Sent> sent;
    std::vector<Sent> sentTo;
    int invalidations = 0;
    // Returned for each message that onNotify does not take over.
    LRESULT answer = 0;
    std::function<LRESULT(LPARAM)> onNotify;
};

}  // namespace vux::controls::testing
