// The platform side of the window services: how presenters, the shell and tests meet the
// loop. System code does not use this header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"

namespace platform {

// Something that shows the screen and reads a person's input (a presenter). The loop calls
// beforeWait() when it has nothing to do (after painting), then wait() for at most timeoutMs;
// wake() may be called from any thread to end that wait.
class LoopWaiter {
public:
    virtual ~LoopWaiter() = default;
    virtual void beforeWait() = 0;
    virtual void wait(int timeoutMs) = 0;
    virtual void wake() = 0;
};
void setLoopWaiter(LoopWaiter* waiter);

// Called by every modal loop (dialog, message box, popup menu) whenever it has nothing to do,
// with the modal window; tests answer modal windows from here. Null removes the hook.
using ModalIdleHook = std::function<void(HWND modalWindow)>;
void setModalIdleHook(ModalIdleHook hook);
// Runs the loop until ended() holds or a quit arrives (which is posted again for the outer
// loop). Posted messages and timers keep being dispatched.
void runModalLoop(HWND modalWindow, const std::function<bool()>& ended);

// A person's input. Keys go to the focus window (WM_KEYDOWN/WM_KEYUP, text as WM_CHAR),
// after the key filter (the soft keys and Back) has had its say; a tap goes to the deepest
// visible, enabled window of the foreground window under the point.
void deliverKey(UINT virtualKey, bool down);
void deliverText(const std::u16string& text);
void deliverTap(int x, int y, bool down);
// Returns true when it consumed the key message (WM_KEYDOWN or WM_KEYUP).
using KeyFilter = std::function<bool(UINT message, UINT virtualKey)>;
void setKeyFilter(KeyFilter filter);
// Sees a tap before any window does (the soft-key bar and open popups); true when it took it.
using TapFilter = std::function<bool(int x, int y, bool down)>;
void setTapFilter(TapFilter filter);

// What happened that a person would notice without a window: message boxes, dialogs opened,
// sounds, vibration, web pages opened. Tests and the automation interface read it.
struct PlatformEvent {
    std::string kind;      // "messageBox", "dialog", "sound", "vibrate", "open"
    std::u16string text;   // message box text, sound file, web address
    std::u16string caption;
    UINT style = 0;
    int answer = 0;        // message box: the button chosen
    int templateId = 0;    // dialog: its resource template
};
void logEvent(const PlatformEvent& event);
std::vector<PlatformEvent> takeEvents();

// The message box open now, if any, and answering it as a person would.
HWND currentMessageBox();
bool answerMessageBox(int button);
// What the innermost open message box shows; false when none is open.
struct MessageBoxView {
    std::u16string text;
    std::u16string caption;
    UINT style = 0;
};
bool currentMessageBoxView(MessageBoxView& view);
// The button soft key n (1 or 2, F1 or F2) answers in the open message box; empty when none is
// open or the key answers nothing there.
std::u16string messageBoxSoftKeyLabel(int n);

// Paints every invalid window of the foreground window's tree now.
void paintScreen();
bool screenNeedsPaint();
// Draws the frame around the foreground window (the title strip and the soft-key bar); set by
// the shell. Called after the windows are painted.
using FramePainter = std::function<void()>;
void setFramePainter(FramePainter painter);

// The area a full-screen window covers: the screen between the title strip and the soft-key bar.
RECT workArea();
inline constexpr int kTitleHeight = 20;
inline constexpr int kSoftKeyBarHeight = 26;

}  // namespace platform
