// The headless presenter: no window; input comes only from inject().
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"

namespace vux::display {

namespace {

// Keeps the process's own clipboard text and a pointer to the running presenter, picks a presenter
// from the environment, and supplies one without a window. Its inject and wake set state under a
// mutex and signal a condition variable; waitInput sleeps on that and hands the queue over in
// order. This lock guards the clipboard text alone.
std::mutex clipboardLock;
// Hands out a reference, so callers hold clipboardLock for as long as they use it.
std::u16string& ownClipboard() {
    static std::u16string text;
    return text;
}

Presenter*& running() {
    static Presenter* p = nullptr;
    return p;
}

class HeadlessPresenter : public Presenter {
public:
    HeadlessPresenter() { running() = this; }
    ~HeadlessPresenter() override {
        // Cleared only while it still names this object, so an older presenter going away does not
        // unregister a newer one.
        if (running() == this) running() = nullptr;
    }
    std::string name() const override { return "headless"; }
    int scale() const override { return 1; }
    void present() override {}
    bool waitInput(int timeoutMs, std::vector<InputEvent>& out) override {
        std::unique_lock lock(mutex_);
        // A wake() that came before the call is remembered in woken_, so it is not lost: the wait
        // is skipped.
        if (queue_.empty() && !woken_ && timeoutMs > 0)
            ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty() || woken_; });
        woken_ = false;
        bool any = !queue_.empty();
        while (!queue_.empty()) {
            out.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        return any;
    }
    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        ready_.notify_all();
    }
    void inject(const InputEvent& event) override {
        std::lock_guard lock(mutex_);
        queue_.push_back(event);
        ready_.notify_all();
    }
    std::vector<std::uint32_t> shown() override { return gdi::screenPixels(); }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<InputEvent> queue_;
    bool woken_ = false;
};

}  // namespace

void registerPresenter(Presenter* p) { running() = p; }
void unregisterPresenter(Presenter* p) {
    if (running() == p) running() = nullptr;
}
Presenter* currentPresenter() { return running(); }

std::unique_ptr<Presenter> createHeadlessPresenter() { return std::make_unique<HeadlessPresenter>(); }

int scaleFromEnvironment() {
    const char* v = std::getenv("VUX_SCALE");
    if (!v || !*v) return 2;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    // "4" gives 4; "4x" stops at the x and "9" is out of range, so both give 2.
    if (*end != '\0' || n < 1 || n > 8) return 2;
    return static_cast<int>(n);
}

std::unique_ptr<Presenter> createPresenter(std::string& error) {
    const char* v = std::getenv("VUX_DISPLAY");
    // An empty variable counts as unset.
    std::string which = v && *v ? v : "sdl";
    if (which == "headless") return createHeadlessPresenter();
    if (which == "sdl") return createSdlPresenter(scaleFromEnvironment(), error);
    error = "VUX_DISPLAY must be \"sdl\" or \"headless\", not \"" + which + "\"";
    return nullptr;
}

// The sdl presenter keeps the desktop clipboard in step; these hold the process's copy.
void setOwnClipboard(const std::u16string& text) {
    std::lock_guard lock(clipboardLock);
    ownClipboard() = text;
}
std::u16string ownClipboardText() {
    std::lock_guard lock(clipboardLock);
    return ownClipboard();
}

}  // namespace vux::display
