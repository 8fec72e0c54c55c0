// The sdl presenter: the screen in a desktop window at a whole-number scale, with the
// keyboard, text input, mouse and clipboard of the desktop.
#include <SDL.h>

#include <deque>
#include <mutex>

#include "platform/display/display.h"
#include "platform/gdi/gdi_internal.h"

namespace vux::display {

// Shows the phone screen in an SDL window and turns SDL events into InputEvent records. The
// constructor either opens everything and registers the presenter, or leaves ok_ false with an
// error text, and createSdlPresenter then returns null. waitInput joins two sources, the injected
// queue and SDL's own events; wake and inject end its wait by pushing an event of a registered
// type. Drawing is skipped while the screen's generation number is unchanged, unless forced. The
// clipboard functions use the desktop's clipboard only while a window is open.
void registerPresenter(Presenter* p);
void unregisterPresenter(Presenter* p);
void setOwnClipboard(const std::u16string& text);
std::u16string ownClipboardText();

namespace {

// True from a successful start until that presenter is destroyed; it limits the process to one
// window and tells the clipboard functions whether SDL can be used.
bool sdlRunning = false;

// SDL's letter keycodes are the lower-case characters, so SDLK_c, two past SDLK_a, becomes 'C'.
// Keys without a mapping give 0, which translate drops.
UINT virtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    switch (key) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_F1: return VK_F1;
        case SDLK_F2: return VK_F2;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        default: return 0;
    }
}

class SdlPresenter : public Presenter {
public:
    SdlPresenter(int scale, std::string& error) : scale_(scale) {
        // Set before SDL_Init, or SDL would install its own handlers and turn an interrupt signal
        // into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // "0" selects nearest-pixel scaling: each screen pixel becomes a solid square, which
        // shown() relies on when it samples one point of each.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // A phone-sized picture needs no GPU; the software renderer works on every desktop,
        // Xvfb included. SDL_RENDER_DRIVER still chooses another.
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        // Returning before initialised_ is set matters: the destructor's close() then leaves alone
        // the SDL that the open window is using.
        if (sdlRunning) {
            error = "a screen window is already open";
            return;
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display to show the phone screen on: ") + SDL_GetError();
            return;
        }
        initialised_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string driverName = driver ? driver : "";
        // These drivers start successfully but put nothing on a desktop, so success from SDL_Init
        // is not enough.
        if (driverName == "dummy" || driverName == "offscreen" || driverName.empty()) {
            error = "no display to show the phone screen on (video driver \"" + driverName + "\")";
            close();
            return;
        }
        window_ = SDL_CreateWindow("Vux", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   gdi::kScreenWidth * scale_, gdi::kScreenHeight * scale_, 0);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         gdi::kScreenWidth, gdi::kScreenHeight);
        // Each step above runs only if the one before it worked, so a null texture covers all
        // three failures. The message is read before close(), whose SDL calls could replace it.
        if (!texture_) {
            error = std::string("cannot open the screen window: ") + SDL_GetError();
            close();
            return;
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_StartTextInput();
        sdlRunning = true;
        ok_ = true;
        registerPresenter(this);
        // Forced, because the generation may equal the initial shown_ of 0 and the first picture
        // would then be skipped.
        present(true);
    }

    // Runs for a presenter that failed to start as well; the ok_ test keeps a refused second one
    // from clearing sdlRunning under the first.
    ~SdlPresenter() override {
        unregisterPresenter(this);
        if (ok_) {
            SDL_StopTextInput();
            sdlRunning = false;
        }
        close();
    }

    bool ok() const { return ok_; }
    std::string name() const override { return "sdl"; }
    int scale() const override { return scale_; }

    void present() override { present(false); }

    bool waitInput(int timeoutMs, std::vector<InputEvent>& out) override {
        std::size_t before = out.size();
        takeInjected(out);
        SDL_Event e;
        // With injected input already in hand SDL is only polled, so the call does not block. A
        // negative timeout is raised to 0, since SDL would take -1 as waiting for ever.
        bool got = out.size() > before ? SDL_PollEvent(&e) != 0 : SDL_WaitEventTimeout(&e, timeoutMs > 0 ? timeoutMs : 0) != 0;
        while (got) {
            translate(e, out);
            got = SDL_PollEvent(&e) != 0;
        }
        // Picks up what was injected during the wait; the event pushed by inject only ended the
        // wait and carries no input itself.
        takeInjected(out);
        return out.size() > before;
    }

    void wake() override {
        SDL_Event e{};
        // translate has no case for this type, so a bare wake adds nothing to the output and
        // waitInput can return false.
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void inject(const InputEvent& event) override {
        {
            std::lock_guard lock(injectedLock_);
            injected_.push_back(event);
        }
        // The event is queued before the wake; the other way round, waitInput could wake, find
        // nothing and leave the input for a later call.
        wake();
    }

    std::vector<std::uint32_t> shown() override {
        int w = gdi::kScreenWidth * scale_, h = gdi::kScreenHeight * scale_;
        std::vector<std::uint32_t> window(static_cast<std::size_t>(w) * h);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(gdi::kScreenWidth) * gdi::kScreenHeight);
        // An empty result means the window could not be read.
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, window.data(), w * 4) != 0) return {};
        // Takes the top-left pixel of each scaled square: at scale 2, screen pixel (3, 5) is read
        // from window column 6, row 10. The mask drops the unused top byte.
        for (int y = 0; y < gdi::kScreenHeight; ++y)
            for (int x = 0; x < gdi::kScreenWidth; ++x)
                out[static_cast<std::size_t>(y) * gdi::kScreenWidth + x] =
                    window[static_cast<std::size_t>(y * scale_) * w + x * scale_] & 0xFFFFFF;
        return out;
    }

private:
    void present(bool force) {
        std::uint64_t generation = gdi::screenGeneration();
        if (!force && generation == shown_) return;
        // Noted before the pixels are fetched, so a change in between would be drawn again rather
        // than missed.
        shown_ = generation;
        auto pixels = gdi::screenPixels();
        // The texture has the unscaled screen size at 4 bytes a pixel; the copy below, with null
        // rectangles, stretches it over the whole window.
        SDL_UpdateTexture(texture_, nullptr, pixels.data(), gdi::kScreenWidth * 4);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    void takeInjected(std::vector<InputEvent>& out) {
        std::lock_guard lock(injectedLock_);
        while (!injected_.empty()) {
            out.push_back(std::move(injected_.front()));
            injected_.pop_front();
        }
    }

    void translate(const SDL_Event& e, std::vector<InputEvent>& out) {
        InputEvent ev;
        switch (e.type) {
            case SDL_QUIT:
                ev.kind = InputEvent::Kind::Quit;
                out.push_back(ev);
                return;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
                ev.virtualKey = virtualKeyOf(e.key.keysym.sym);
                ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                ev.control = (e.key.keysym.mod & KMOD_CTRL) != 0;
                // Characters typed on unmapped keys still arrive, through SDL_TEXTINPUT.
                if (ev.virtualKey) out.push_back(ev);
                return;
            case SDL_TEXTINPUT:
                ev.kind = InputEvent::Kind::Text;
                ev.text = gdi::fromUtf8(e.text.text);
                out.push_back(ev);
                return;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) return;
                ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
                // Window to screen coordinates: at scale 2, window x 101 becomes 50.
                ev.x = e.button.x / scale_;
                ev.y = e.button.y / scale_;
                // SDL's button events carry no modifier state, so it is asked for separately.
                ev.shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
                out.push_back(ev);
                return;
            case SDL_MOUSEMOTION:
                // Movement is reported only while the left button is held.
                if (!(e.motion.state & SDL_BUTTON_LMASK)) return;
                ev.kind = InputEvent::Kind::MouseMove;
                ev.x = e.motion.x / scale_;
                ev.y = e.motion.y / scale_;
                out.push_back(ev);
                return;
            case SDL_WINDOWEVENT:
                // The window's contents may be gone although the screen has not changed, so the
                // generation test is bypassed.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present(true);
                return;
            default: return;
        }
    }

    // Frees in the reverse order of creation and clears each pointer, because after a failed start
    // it runs twice: from the constructor and from the destructor.
    void close() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (initialised_) SDL_Quit();
        initialised_ = false;
    }

    int scale_;
    bool ok_ = false;
    bool initialised_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 wakeEvent_ = 0;
    std::uint64_t shown_ = 0;
    std::mutex injectedLock_;
    std::deque<InputEvent> injected_;
};

}  // namespace

std::unique_ptr<Presenter> createSdlPresenter(int scale, std::string& error) {
    // An unusable scale falls back to 2 and is not reported as an error.
    if (scale < 1 || scale > 8) scale = 2;
    auto p = std::make_unique<SdlPresenter>(scale, error);
    if (!p->ok()) return nullptr;
    return p;
}

void setClipboardText(const std::u16string& text) {
    // The process's copy is kept even while the desktop's is in use, so the text outlives the
    // window.
    setOwnClipboard(text);
    if (sdlRunning) SDL_SetClipboardText(gdi::toUtf8(text).c_str());
}

std::u16string clipboardText() {
    // The desktop comes first, as another program may have copied something since; without text
    // there, the process's copy is returned.
    if (sdlRunning && SDL_HasClipboardText()) {
        char* t = SDL_GetClipboardText();
        std::u16string text = gdi::fromUtf8(t ? t : "");
        // SDL allocated this string, so it must be released with SDL_free.
        SDL_free(t);
        return text;
    }
    return ownClipboardText();
}

}  // namespace vux::display
