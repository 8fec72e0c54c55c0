// The presenter as the message loop's waiter: before the loop waits the screen is shown,
// and a person's input met while waiting goes to the window services.
#include "platform/display/display.h"
#include "platform/user/window_manager.h"

namespace vux::display {

namespace {

class PresenterWaiter : public platform::LoopWaiter {
public:
    explicit PresenterWaiter(Presenter& presenter) : presenter_(presenter) {}
    void beforeWait() override { presenter_.present(); }
    void wait(int timeoutMs) override {
        std::vector<InputEvent> events;
        presenter_.waitInput(timeoutMs < 0 ? 0 : timeoutMs, events);
        for (const InputEvent& e : events) deliver(e);
    }
    void wake() override { presenter_.wake(); }

private:
    static void deliver(const InputEvent& e) {
        switch (e.kind) {
            case InputEvent::Kind::KeyDown: platform::deliverKey(e.virtualKey, true); break;
            case InputEvent::Kind::KeyUp: platform::deliverKey(e.virtualKey, false); break;
            case InputEvent::Kind::Text: platform::deliverText(e.text); break;
            case InputEvent::Kind::MouseDown: platform::deliverTap(e.x, e.y, true); break;
            case InputEvent::Kind::MouseUp: platform::deliverTap(e.x, e.y, false); break;
            case InputEvent::Kind::MouseMove: break;
            // Closing the desktop window ends the program as its exit command would.
            case InputEvent::Kind::Quit: PostQuitMessage(0); break;
        }
    }
    Presenter& presenter_;
};

}  // namespace

std::unique_ptr<platform::LoopWaiter> makeLoopWaiter(Presenter& presenter) {
    return std::make_unique<PresenterWaiter>(presenter);
}

}  // namespace vux::display
