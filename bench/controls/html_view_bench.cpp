// The chat window hands the HTML view its whole history again for every message. This
// measures, for histories of 1,000 and 5,000 messages, the first layout, the layout after
// one more message (what a person waits for) and drawing the visible screen.
//
//   bench_html_view [messages...]     exit status 1 when a new message at 1,000 takes a frame
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/controls/html_renderer.h"
#include "platform/gdi/gdi.h"

namespace {

// Widens each char to one UTF-16 unit without decoding anything, so it suits only plain ASCII like
// the text that message() builds.
std::u16string text(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Odd numbers speak as "You" and even ones as "Bob", each in its own colour. The minute stays
// between 10 and 59 so that it always has two digits: message 73 is from "You" at 09:33.
std::u16string message(int i) {
    std::string name = i % 2 ? "You" : "Bob";
    std::string colour = i % 2 ? "0000FF" : "FF0000";
    std::string body = "message&nbsp; number&nbsp; " + std::to_string(i) +
                       "&nbsp; with&nbsp; some&nbsp; words&nbsp; to&nbsp; wrap&nbsp; <img src = AmusedSmile>";
    return text("<font color=#" + colour + "><b><i>" + name + "&nbsp; (09:" + std::to_string(10 + i % 50) +
                "):&nbsp; </i></b></font><font color=#000000>" + body + "<br></font>");
}

double ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("VUX_BINARY_DIR");
    if (dir) vux::gdi::setImageFolder(std::string(dir) + "/images");
    HBITMAP smile = LoadBitmapW(nullptr, MAKEINTRESOURCEW(13108));
    int status = 0;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 5000};
    for (int count : sizes) {
        // The image callback needs the renderer it belongs to, which does not exist yet when the
        // lambda is written. It captures this pointer by reference, and the pointer must be set
        // before the first append or layout can ask for an image.
        vux::controls::HtmlRenderer* self = nullptr;
        vux::controls::HtmlRenderer view([&](const std::string& name, DWORD cookie) {
            if (name == "AmusedSmile" && smile) self->setImage(cookie, smile, 16, 16);
        });
        self = &view;
        std::u16string history;
        for (int i = 0; i < count; ++i) history += message(i);

        auto t0 = std::chrono::steady_clock::now();
        view.clear();
        view.append(history);
        view.layout(236);
        auto t1 = std::chrono::steady_clock::now();

        // The second interval covers lengthening the string as well as the clear, append and
        // layout of all count + 1 messages.
        history += message(count);
        view.clear();
        view.append(history);
        int height = view.layout(236);
        auto t2 = std::chrono::steady_clock::now();

        HDC hdc = vux::gdi::createScreenDC(nullptr, POINT{0, 0}, RECT{0, 0, 240, 320});
        // Scrolls to the end of the log: a height of 1000 starts drawing at 740 so that the last
        // 260 pixels show, and a shorter log starts at 0.
        view.draw(hdc, 2, 20, height > 260 ? height - 260 : 0, 260);
        auto t3 = std::chrono::steady_clock::now();
        vux::gdi::releaseDC(hdc);

        double added = ms(t2 - t1);
        std::printf("%5d messages: first layout %8.2f ms, one more message %6.2f ms (%zu block laid out), "
                    "visible screen drawn %6.2f ms, height %d px\n",
                    count, ms(t1 - t0), added, view.blocksLaidOut(), ms(t3 - t2), height);
        // Sizes above 1,000 are printed but cannot fail the run.
        if (count <= 1000 && added > 16.0) status = 1;
    }
    DeleteObject(smile);
    return status;
}
