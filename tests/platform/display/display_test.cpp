/*
 * Exercises the display layer from a memory-only presenter up to a real SDL window on a private X
 * server. Input goes in through inject() or SDL's event queue and comes back from waitInput(),
 * while pixels drawn with the GDI calls come back from shown() after present(). Presenters,
 * environment variables and the clipboard are shared by the whole process, so variables are
 * restored by scope and presenters are released when their test ends.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"

// Handed to posix_spawn so that Xvfb inherits the environment of the test program.
extern char** environ;

namespace {

using vux::display::InputEvent;

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // getenv returns a pointer into the environment that setenv may invalidate, so the old
        // value is copied into old_ before anything changes.
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        // Null removes the variable, while an empty string leaves it set but empty; the scale
        // cases need both.
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Objects in one scope are destroyed in reverse order, so nested changes to the same variable
    // also unwind to the first value.
    ~ScopedEnv() {
        if (had_) setenv(name_.c_str(), old_.c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    // Tells a variable that was unset from one that was set to an empty string, which old_ alone
    // could not do.
    bool had_ = false;
};

TEST(HeadlessPresenter, HandsBackInjectedInputInOrder) {
    auto p = vux::display::createHeadlessPresenter();
    EXPECT_EQ(vux::display::currentPresenter(), p.get());
    std::vector<InputEvent> events;
    // With a zero timeout and nothing injected the call only polls, and false means no events were
    // handed back.
    EXPECT_FALSE(p->waitInput(0, events));

    InputEvent down;
    down.kind = InputEvent::Kind::KeyDown;
    down.virtualKey = VK_F1;
    InputEvent text;
    text.kind = InputEvent::Kind::Text;
    text.text = u"h\u00e9";
    p->inject(down);
    p->inject(text);
    // Both events are queued before the wait, so one call has to deliver the two of them together.
    ASSERT_TRUE(p->waitInput(1000, events));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].virtualKey, VK_F1);
    EXPECT_EQ(events[1].text, u"h\u00e9");
    // Destroying the presenter must also clear the current one, or later callers would be left
    // with a dangling pointer.
    p.reset();
    EXPECT_EQ(vux::display::currentPresenter(), nullptr);
}

TEST(HeadlessPresenter, WakeFromAnotherThreadEndsTheWait) {
    auto p = vux::display::createHeadlessPresenter();
    // The wait may last 60 seconds but the test allows only 30, so a lost wake shows up as a
    // failure instead of a slow pass.
    auto start = std::chrono::steady_clock::now();
    std::thread poster([&] { p->wake(); });
    std::vector<InputEvent> events;
    // Either the wake came first (the wait returns at once) or it ends the wait.
    EXPECT_FALSE(p->waitInput(60000, events));
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(Presenters, ChosenByTheEnvironment) {
    {
        ScopedEnv display("VUX_DISPLAY", "headless");
        std::string error;
        auto p = vux::display::createPresenter(error);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name(), "headless");
    }
    {
        ScopedEnv display("VUX_DISPLAY", "framebuffer");
        std::string error;
        // An unaccepted name gives no presenter, and the error text must repeat the name so that
        // the user can see which value was refused.
        EXPECT_EQ(vux::display::createPresenter(error), nullptr);
        EXPECT_NE(error.find("framebuffer"), std::string::npos);
    }
    // 1, 3 and 8 are used as given; unset, empty, 0, 9 and -1 all give the default of 2.
    struct Case {
        const char* value;
        int scale;
    } cases[] = {{nullptr, 2}, {"", 2}, {"1", 1}, {"3", 3}, {"8", 8}, {"0", 2}, {"9", 2}, {"2x", 2}, {"-1", 2}};
    for (const auto& c : cases) {
        ScopedEnv scale("VUX_SCALE", c.value);
        EXPECT_EQ(vux::display::scaleFromEnvironment(), c.scale) << (c.value ? c.value : "(unset)");
    }
}

TEST(SdlPresenter, RefusesToRunWithoutAVisibleDisplay) {
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    // SDL's dummy and offscreen drivers can start without a display, so a failure inside SDL is
    // not enough to pass here: the presenter has to refuse by itself.
    for (const char* driver : {"x11", "dummy", "offscreen"}) {
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        std::string error;
        EXPECT_EQ(vux::display::createSdlPresenter(2, error), nullptr) << driver;
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
    }
}

TEST(Clipboard, WithoutADesktopTheProcessKeepsItsOwn) {
    vux::display::setClipboardText(u"copied \u00e4");
    EXPECT_EQ(vux::display::clipboardText(), u"copied \u00e4");
}

// A private X server for the window tests; skipped where Xvfb is not installed.
class XvfbTest : public ::testing::Test {
protected:
    // Xvfb picks a free display number itself and writes it, followed by a newline, to the
    // descriptor given with -displayfd. Reading that line also waits until the server is ready, so
    // neither a fixed number nor a sleep is needed.
    void SetUp() override {
        if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        // The 640x800 screen has room for the 240x320 picture at scale 2, which takes 480x640.
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x800x24",
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its write end: otherwise a server that dies early would never
        // cause an end of file, and the read loop below would block for good.
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        // End of file before the first digit leaves the string empty. A reply of "5" would become
        // DISPLAY=":5".
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display_ = std::make_unique<ScopedEnv>("DISPLAY", (":" + number).c_str());
        // Forces SDL onto the private X server even when the desktop running the tests offers
        // Wayland.
        video_ = std::make_unique<ScopedEnv>("SDL_VIDEODRIVER", "x11");
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so the pointers may be null and
    // the server may never have started.
    void TearDown() override {
        video_.reset();
        display_.reset();
        // A pid of 0 must not reach kill(), which would then signal the whole process group, the
        // test program included.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid_ = 0;
    std::unique_ptr<ScopedEnv> display_, video_;
};

TEST_F(XvfbTest, WindowTranslatesKeysTextAndTapsToScreenCoordinates) {
#if defined(__SANITIZE_ADDRESS__)
    // The X client libraries SDL loads and unloads keep a few bytes the leak checker cannot
    // attribute; the presenter's own allocations are covered by the tests above.
    __lsan::ScopedDisabler quiet;
#endif
    std::string error;
    auto p = vux::display::createSdlPresenter(2, error);
    ASSERT_NE(p, nullptr) << error;
    EXPECT_EQ(p->name(), "sdl");
    EXPECT_EQ(vux::display::currentPresenter(), p.get());
    std::string second;
    EXPECT_EQ(vux::display::createSdlPresenter(2, second), nullptr) << "one screen window at a time";
    vux::gdi::clearScreen(RGB(200, 0, 0));
    HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
    RECT corner{200, 300, 240, 320};
    FillRect(hdc, &corner, blue);
    DeleteObject(blue);
    vux::gdi::releaseDC(hdc);
    p->present();
    // One 0xRRGGBB value per screen pixel, unscaled, at index y * 240 + x. RGB(200, 0, 0)
    // therefore reads as 0xC80000, although a COLORREF keeps red in its lowest byte. The second
    // index is the last pixel, (239, 319), inside the blue corner.
    auto shown = p->shown();
    ASSERT_EQ(shown.size(), 240u * 320u);
    EXPECT_EQ(shown[160 * 240 + 120], 0xC80000u) << "the window shows the screen";
    EXPECT_EQ(shown[319 * 240 + 239], 0x0000C8u);

    // Events pushed here go through the same SDL queue as real input, so the presenter's own
    // translation is tested.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_F2;
    SDL_PushEvent(&key);
    key.type = SDL_KEYUP;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL delivers text as UTF-8: these five bytes are three characters and must arrive as three
    // UTF-16 units.
    std::strcpy(text.text.text, "\xc3\xa9t\xc3\xa9");
    SDL_PushEvent(&text);
    SDL_Event tap{};
    tap.type = SDL_MOUSEBUTTONDOWN;
    tap.button.button = SDL_BUTTON_LEFT;
    // Window coordinates are divided by the scale of 2 and rounded down: 201 becomes 100 and 401
    // becomes 200.
    tap.button.x = 201;
    tap.button.y = 401;
    SDL_PushEvent(&tap);

    std::vector<InputEvent> events;
    // Allows up to 50 waits of 100 ms, about five seconds, because a single wait need not return
    // all four events.
    for (int i = 0; i < 50 && events.size() < 4; ++i) p->waitInput(100, events);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::KeyDown);
    EXPECT_EQ(events[0].virtualKey, VK_F2);
    EXPECT_EQ(events[1].kind, InputEvent::Kind::KeyUp);
    EXPECT_EQ(events[1].virtualKey, VK_ESCAPE);
    EXPECT_EQ(events[2].text, u"\u00e9t\u00e9");
    EXPECT_EQ(events[3].kind, InputEvent::Kind::MouseDown);
    EXPECT_EQ(events[3].x, 100);
    EXPECT_EQ(events[3].y, 200);

    // A wake from another thread ends a wait with nothing to hand back.
    std::thread poster([&] { p->wake(); });
    events.clear();
    auto start = std::chrono::steady_clock::now();
    p->waitInput(60000, events);
    poster.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    vux::display::setClipboardText(u"from vux");
    EXPECT_EQ(vux::display::clipboardText(), u"from vux");
}

}  // namespace
