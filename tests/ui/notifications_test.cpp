/*
 * Checks the vibration and sound helpers on a simulated platform: the tests move a virtual clock
 * by hand and read what happened from the platform's event queue. Taking the events also empties
 * the queue, so each check sees only what came since the last one, and the fixture drains it
 * before and after each test.
 */
#include "ui/notifications.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/shell/shell.h"
#include "platform/user/clock.h"
#include "platform/user/window_manager.h"

namespace {

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::resetWindowSystem();
        platform::useVirtualClock();
        // Stop first and drain after: an event left by the stop would otherwise count as part of
        // the test.
        VibrateStop();
        platform::takeEvents();
    }
    void TearDown() override {
        platform::resetWindowSystem();
        VibrateStop();
        platform::useRealClock();
        platform::takeEvents();
    }

    // The vibration events so far: "start" and "stop" in order.
    static std::u16string vibrations() {
        std::u16string seen;
        for (const auto& event : platform::takeEvents()) {
            if (event.kind == "vibrate") seen += event.text + u" ";
        }
        return seen;
    }
};

TEST_F(NotificationsTest, AVibrationStopsAfterTwoSeconds) {
    vibrateBriefly();
    EXPECT_TRUE(platform::isVibrating());
    platform::advance(1999);
    EXPECT_TRUE(platform::isVibrating());
    platform::advance(1);
    EXPECT_FALSE(platform::isVibrating());
    // The timer killed itself: nothing more happens later.
    platform::advance(10000);
    EXPECT_EQ(vibrations(), u"start stop ");
}

TEST_F(NotificationsTest, TwoMessagesWithinTwoSecondsStopTwoSecondsAfterTheFirst) {
    vibrateBriefly();
    platform::advance(1500);
    vibrateBriefly();
    // Now 1999 ms after the first call but only 499 ms after the second. The stop one millisecond
    // later shows that a second call does not lengthen the vibration; its own timer falls due at
    // 3500 ms.
    platform::advance(499);
    EXPECT_TRUE(platform::isVibrating());
    platform::advance(1);
    EXPECT_FALSE(platform::isVibrating());
    // The second call's own timer finds the vibration stopped already.
    platform::advance(5000);
    EXPECT_FALSE(platform::isVibrating());
    EXPECT_EQ(vibrations(), u"start start stop ");
}

TEST_F(NotificationsTest, SoundFilesPlayFromTheWindowsFolderWhenThePathFits) {
    playSoundFile(u"vux-message.wav"_ws);
    auto events = platform::takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "sound");
    EXPECT_EQ(events[0].text, u"\\Windows\\vux-message.wav");
    EXPECT_EQ(events[0].style, 0x20001u);
    EXPECT_EQ(events[0].answer, 1);

    // "\Windows\" takes 9 units of the 259 a path may have.
    for (int length : {250, 251, 400}) {
        std::u16string name(static_cast<std::size_t>(length), u'a');
        CWStringBuf<512> wide;
        wide.assignCString(name.c_str());
        playSoundFile(wide);
        auto played = platform::takeEvents();
        // 9 + 250 = 259 just fits and plays; 9 + 251 = 260 is one unit over, and the call then
        // plays nothing rather than a cut path.
        if (length == 250) {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].text, u"\\Windows\\" + name);
        } else {
            EXPECT_TRUE(played.empty()) << length;
        }
    }
}

}  // namespace
