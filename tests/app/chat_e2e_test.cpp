// Chatting with real Jabber contacts through the program: a message with markup and a smiley
// opens the chat window on its conversation, the answer typed into the text box reaches the
// contact exactly as typed, a second contact's message raises a notice and an unread mark,
// and closing the window keeps the conversations and their histories.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/app/jabber_fixture.h"

namespace vux_test {
namespace {

constexpr int kChatTemplate = 145;
constexpr int kChatTextBox = 1024;
constexpr int kChatList = 1031;
constexpr int kChatWindowCommand = 40013;
constexpr int kCloseConversation = 40154;
constexpr int kCloseWindow = 40155;
constexpr int kUnreadImage = 62;
// The picture of ":-)" and the colours of the log's headers and notices.
constexpr const char* kSmileBitmap = "bitmap_13108.png";

// A screenshot's pixels, read back from its PNG.
class Picture {
public:
    explicit Picture(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // 0xRRGGBB at (x, y).
    unsigned rgb(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + 4 * x, 4);
        return pixel & 0xFFFFFF;
    }
    // Whether `part` shows somewhere below row `top`, pixel for pixel.
    bool contains(const Picture& part, int top) const {
        for (int y = top; y + part.height() <= height(); ++y) {
            for (int x = 0; x + part.width() <= width(); ++x) {
                bool same = true;
                for (int py = 0; py < part.height() && same; ++py) {
                    for (int px = 0; px < part.width() && same; ++px) same = rgb(x + px, y + py) == part.rgb(px, py);
                }
                if (same) return true;
            }
        }
        return false;
    }
    // How many pixels below row `top` are within `tolerance` of the colour in each channel.
    int count(unsigned colour, int top, int tolerance = 24) const {
        int n = 0;
        for (int y = top; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                unsigned p = rgb(x, y);
                bool near = true;
                for (int shift : {0, 8, 16}) {
                    int a = static_cast<int>((p >> shift) & 0xFF);
                    int b = static_cast<int>((colour >> shift) & 0xFF);
                    near = near && std::abs(a - b) <= tolerance;
                }
                if (near) ++n;
            }
        }
        return n;
    }

private:
    cairo_surface_t* surface_;
};

std::vector<std::string> listTexts(const json& screen) {
    std::vector<std::string> texts;
    if (const json* list = findControl(screen, kChatList)) {
        for (const json& item : (*list)["items"]) texts.push_back(item.value("text", std::string()));
    }
    return texts;
}

std::string selectedText(const json& screen) {
    if (const json* list = findControl(screen, kChatList)) {
        for (const json& item : (*list)["items"]) {
            if (item.value("selected", false)) return item.value("text", std::string());
        }
    }
    return "";
}

class ChatEndToEnd : public JabberEndToEnd {
protected:
    std::string shot(const std::string& name) {
        std::string path = app.home() + "/" + name + ".png";
        EXPECT_TRUE(app.screenshot(path));
        return path;
    }
    static std::string imagePath(const char* file) {
        const char* binary = std::getenv("VUX_BINARY_DIR");
        return std::string(binary != nullptr ? binary : ".") + "/images/" + file;
    }
    // The log lies below the top row of the chat window (the text box is 40 pixels high).
    static constexpr int kLogTop = 60;
};

TEST_F(ChatEndToEnd, ChatWithTwoContactsThroughTheChatWindow) {
    ASSERT_TRUE(makeRoster("alice@localhost", kAlicePassword,
                           {{"bob@localhost", kBobPassword, "Bob", "Friends"},
                            {"carol@localhost", kCarolPassword, "Carol", "Friends"}}));
    ChildProcess& bob = startPeer("bob@localhost", kBobPassword);
    ChildProcess& carol = startPeer("carol@localhost", kCarolPassword);
    ASSERT_TRUE(startApp(jabberAccount()));
    ASSERT_TRUE(connectJabber());
    ASSERT_TRUE(waitForPeer(bob, isPresenceFrom("alice@localhost", "available"), "alice online at bob"));
    ASSERT_TRUE(waitForPeer(carol, isPresenceFrom("alice@localhost", "available"), "alice online at carol"));

    // Bob's message opens the chat window on his conversation, in writing mode.
    bob.send({{"op", "message"}, {"to", "alice@localhost"}, {"body", "<b>look</b> :-)"}});
    json screen;
    ASSERT_TRUE(app.waitForTemplate(kChatTemplate, &screen));
    ASSERT_TRUE(app.waitForScreen(
        [](const json& s) {
            const json* box = findControl(s, kChatTextBox);
            return box != nullptr && (*box)["focused"].get<bool>() && selectedText(s) == "Bob";
        },
        "the text box focused on Bob's conversation", &screen));
    EXPECT_EQ(screen["softkeys"][0], "Send");
    EXPECT_EQ(listTexts(screen), (std::vector<std::string>{"Bob"}));
    {
        Picture log(shot("bob-message"));
        Picture smile(imagePath(kSmileBitmap));
        ASSERT_TRUE(log.ok());
        ASSERT_TRUE(smile.ok());
        EXPECT_TRUE(log.contains(smile, kLogTop)) << "the smiley picture in the log";
        EXPECT_GT(log.count(0xFF0000, kLogTop, 40), 10) << "Bob's red header";
    }

    // The answer goes to Bob exactly as typed, and shows in the log under a blue header.
    const std::string answer = "Hi Bob, <i>really</i> & truly :)";
    ASSERT_TRUE(app.type(answer));
    ASSERT_TRUE(app.waitForScreen(
        [&](const json& s) {
            const json* box = findControl(s, kChatTextBox);
            return box != nullptr && (*box)["text"] == answer;
        },
        "the answer in the text box"));
    ASSERT_TRUE(app.softkey(1));
    json received;
    ASSERT_TRUE(waitForPeer(bob, isMessageFrom("alice@localhost"), "alice's answer", &received));
    EXPECT_EQ(received.value("body", std::string()), answer);
    ASSERT_TRUE(app.waitForScreen(
        [](const json& s) {
            const json* box = findControl(s, kChatTextBox);
            return box != nullptr && (*box)["text"] == "";
        },
        "the text box emptied"));
    {
        Picture log(shot("answered"));
        ASSERT_TRUE(log.ok());
        EXPECT_GT(log.count(0x0000FF, kLogTop, 40), 10) << "the blue header of the answer";
    }

    // Carol's message: her conversation joins the list unselected, Bob's log gets a notice.
    carol.send({{"op", "message"}, {"to", "alice@localhost"}, {"body", "are you there?"}});
    ASSERT_TRUE(app.waitForScreen([](const json& s) { return listTexts(s).size() == 2; },
                                  "Carol's conversation in the list", &screen));
    EXPECT_EQ(listTexts(screen), (std::vector<std::string>{"Bob", "Carol"}));
    EXPECT_EQ(selectedText(screen), "Bob");
    {
        Picture log(shot("notice"));
        ASSERT_TRUE(log.ok());
        EXPECT_GT(log.count(0xFF64FF, kLogTop, 30), 10) << "the notice of Carol's message";
    }

    // Closing the window: the contact list marks Carol's waiting message.
    ASSERT_TRUE(app.command(kCloseWindow));
    ASSERT_TRUE(app.waitForMainWindow(&screen));
    const json* tree = findControl(screen, kTreeId);
    ASSERT_NE(tree, nullptr);
    const json* carolItem = findTreeItem((*tree)["tree"], {"Carol"});
    const json* bobItem = findTreeItem((*tree)["tree"], {"Bob"});
    ASSERT_NE(carolItem, nullptr) << tree->dump();
    ASSERT_NE(bobItem, nullptr) << tree->dump();
    EXPECT_EQ((*carolItem)["image"], kUnreadImage);
    EXPECT_NE((*bobItem)["image"], kUnreadImage);

    // The chat window again, in list mode: both conversations, Bob's history still there.
    ASSERT_TRUE(app.command(kChatWindowCommand));
    ASSERT_TRUE(app.waitForTemplate(kChatTemplate, &screen));
    ASSERT_TRUE(app.waitForScreen([](const json& s) { return s["softkeys"][0] == "Close window"; },
                                  "the list mode's soft keys", &screen));
    EXPECT_EQ(listTexts(screen), (std::vector<std::string>{"Bob", "Carol"}));
    EXPECT_EQ(selectedText(screen), "Bob");
    {
        Picture log(shot("reopened"));
        Picture smile(imagePath(kSmileBitmap));
        ASSERT_TRUE(log.ok());
        EXPECT_TRUE(log.contains(smile, 20)) << "Bob's history with the smiley";
    }

    // Closing Bob's conversation leaves Carol's, with her message and no unread mark.
    ASSERT_TRUE(app.command(kCloseConversation));
    ASSERT_TRUE(app.waitForScreen([](const json& s) { return listTexts(s).size() == 1; },
                                  "one conversation left", &screen));
    EXPECT_EQ(listTexts(screen), (std::vector<std::string>{"Carol"}));
    EXPECT_EQ(selectedText(screen), "Carol");

    // Closing the last one closes the window.
    ASSERT_TRUE(app.command(kCloseConversation));
    ASSERT_TRUE(app.waitForMainWindow(&screen));
    tree = findControl(screen, kTreeId);
    ASSERT_NE(tree, nullptr);
    carolItem = findTreeItem((*tree)["tree"], {"Carol"});
    ASSERT_NE(carolItem, nullptr);
    EXPECT_NE((*carolItem)["image"], kUnreadImage);
    ASSERT_TRUE(app.exitWithConfirmation());
}

}  // namespace
}  // namespace vux_test
