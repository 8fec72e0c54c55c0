// The program in a real SDL window on a private X server (Xvfb): it starts, a soft key pressed
// through the control socket opens its menu, and the screen it shows is not blank.
#include <gtest/gtest.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/app/vux_app.h"

extern char** environ;

namespace {

using namespace vux_test;

// A private X server; `display` stays empty when it could not start.
class Xvfb {
public:
    Xvfb() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            why = "Xvfb is not installed";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe";
            return;
        }
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x800x24",
                              "-nolisten", "tcp", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(fds[0]);
            why = "Xvfb could not be started";
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, kWaitMs) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not report a display";
            return;
        }
        display = ":" + number;
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string display;
    std::string why;

private:
    pid_t pid_ = 0;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::size_t colours = 0;
    std::size_t unlikeFirst = 0;  // pixels of another colour than the top-left one
    std::vector<std::uint32_t> pixels;
};

bool readPicture(const std::string& path, Picture& picture) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::set<std::uint32_t> colours;
    std::uint32_t first = reinterpret_cast<const std::uint32_t*>(data)[0] & 0xFFFFFF;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
            colours.insert(pixel);
            picture.pixels.push_back(pixel);
            if (pixel != first) ++picture.unlikeFirst;
        }
    }
    picture.colours = colours.size();
    cairo_surface_destroy(surface);
    return true;
}

TEST(SdlSmoke, ASoftKeyPressedThroughTheSocketOpensTheMenuOnAScreenThatIsNotBlank) {
    if (vuxProgram().empty()) GTEST_SKIP() << "the vux program is not built";
    Xvfb x;
    if (x.display.empty()) GTEST_SKIP() << x.why;

    VuxApp app;
    ASSERT_TRUE(app.start(VuxOptions()
                              .onDisplay("sdl")
                              .withEnv("DISPLAY", x.display)
                              .withEnv("SDL_VIDEODRIVER", "x11")
                              .withEnv("SDL_AUDIODRIVER", "dummy")
                              .withSettings({"ConfirmExit:1"})));

    std::string before = app.home() + "/before.png";
    ASSERT_TRUE(app.screenshot(before));
    ASSERT_TRUE(app.softkey(2));
    json screen;
    ASSERT_TRUE(app.waitForScreen([](const json& s) { return s["menu"].is_array() && !s["menu"].empty(); },
                                  "the main menu open", &screen));
    std::string after = app.home() + "/menu.png";
    ASSERT_TRUE(app.screenshot(after));

    Picture list, menu;
    ASSERT_TRUE(readPicture(before, list)) << before;
    ASSERT_TRUE(readPicture(after, menu)) << after;
    EXPECT_EQ(list.width, 240);
    EXPECT_EQ(list.height, 320);
    // Title strip, soft-key labels and the tree's frame: far more than one or two colours
    // over a good part of the screen; the open menu covers more of it.
    for (const Picture* p : {&list, &menu}) {
        EXPECT_GT(p->colours, 8u);
        EXPECT_GT(p->unlikeFirst, 240u * 320u / 20u);
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < list.pixels.size() && i < menu.pixels.size(); ++i) {
        if (list.pixels[i] != menu.pixels[i]) ++changed;
    }
    EXPECT_GT(changed, 500u) << "the open menu is drawn on the screen";

    // Back closes the menu; the exit question is answered on the same window.
    ASSERT_TRUE(app.key("back"));
    ASSERT_TRUE(app.waitForMainWindow());
    ASSERT_TRUE(app.exitWithConfirmation());
}

}  // namespace
