// Presenters of the phone screen: "sdl" shows it in a desktop window at a scale and reads the
// keyboard, text input and mouse; "headless" shows nothing and takes input that tests or the
// automation interface inject. VUX_DISPLAY chooses (sdl by default), VUX_SCALE sets the
// scale (default 2). Without a display the sdl presenter refuses to start and says why: the
// program must never run invisibly.
//
// Every call is for the UI thread, except wake(), which any thread may call to end a wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {
class LoopWaiter;
}

namespace vux::display {

struct InputEvent {
    enum class Kind { KeyDown, KeyUp, Text, MouseDown, MouseUp, MouseMove, Quit };
    Kind kind = Kind::KeyDown;
    UINT virtualKey = 0;    // keys; letters and digits as their upper-case character
    bool shift = false;     // keys and mouse
    bool control = false;
    std::u16string text;    // Text: what was typed
    int x = 0, y = 0;       // mouse: screen coordinates (240 x 320), after the scale
};

class Presenter {
public:
    virtual ~Presenter() = default;
    virtual std::string name() const = 0;
    virtual int scale() const = 0;
    // Shows the screen when it changed since it was last shown.
    virtual void present() = 0;
    // Appends waiting input to `out`; when none waits, waits up to timeoutMs (0: does not
    // wait) for input or a wake(). Returns true when something was appended.
    virtual bool waitInput(int timeoutMs, std::vector<InputEvent>& out) = 0;
    // Ends a waitInput from any thread (a message was posted).
    virtual void wake() = 0;
    // Input as if the person had given it (tests, automation).
    virtual void inject(const InputEvent& event) = 0;
    // What the presenter shows now, 240 x 320 pixels of 0x00RRGGBB (read back from the
    // window for sdl), so tests can tell that the screen reaches the person.
    virtual std::vector<std::uint32_t> shown() = 0;
};

// The presenter VUX_DISPLAY names. Null with `error` set when it cannot start.
std::unique_ptr<Presenter> createPresenter(std::string& error);
std::unique_ptr<Presenter> createHeadlessPresenter();
std::unique_ptr<Presenter> createSdlPresenter(int scale, std::string& error);
// VUX_SCALE when it is a whole number from 1 to 8, otherwise 2.
int scaleFromEnvironment();

// The clipboard the edit controls use: the desktop's while an sdl presenter runs, else the
// process's own.
void setClipboardText(const std::u16string& text);
std::u16string clipboardText();

// The presenter as the message loops' waiter: the screen is shown before each wait, and
// the input met while waiting goes to the window services (keys, text and taps).
std::unique_ptr<platform::LoopWaiter> makeLoopWaiter(Presenter& presenter);

// The presenter that is running, if any (set by the create functions, cleared when it goes).
Presenter* currentPresenter();

}  // namespace vux::display
