/*
 * Runs CDeviceIdReader against a scripted telephony layer and a hand-driven clock, and checks the
 * serial number it ends up with. A test describes its devices in a TelephonyScript. read()
 * installs the script, does one reading and returns the kept bytes, while the layer's call counts
 * and the recorded message boxes show how the reader got there. Script, window system, clock and
 * shared serial number are global, so SetUp has to put them back before each test.
 */
#include "ui/device_id_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/telephony/telephony.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"

namespace {

// Both are reset in SetUp. With a step of 0 the clock stands still, so only a test that sets
// tickStep can run into a timeout.
DWORD ticks = 0;
DWORD tickStep = 0;
// Each reading of the clock moves it on by tickStep.
DWORD steppingTicks() {
    DWORD now = ticks;
    ticks += tickStep;
    return now;
}

platform::VirtualLineDevice lineWithSerial(const std::u16string& serial) {
    platform::VirtualLineDevice device;
    device.serialNumber = serial;
    return device;
}

class DeviceIdReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ticks = 0;
        tickStep = 0;
        unsetenv("VUX_DEVICE_SERIAL");
        platform::resetTelephony();
        platform::resetWindowSystem();
        // A message box is answered as soon as it waits.
        platform::setModalIdleHook([](HWND) { platform::answerMessageBox(IDOK); });
        platform::takeEvents();
        // Puts an old value in the shared serial number. A reading that finds nothing has to yield
        // an empty string, and a value carried over would show up as "stale".
        deviceSerialNumber().assignChars("stale", 5);
    }
    void TearDown() override {
        platform::setModalIdleHook(nullptr);
        platform::resetTelephony();
        platform::resetWindowSystem();
    }

    // Without a script the reading uses whatever line the telephony layer currently has, which
    // after a reset is the desktop line.
    std::string read(const platform::TelephonyScript* script = nullptr) {
        if (script != nullptr) platform::setTelephonyScript(*script);
        CDeviceIdReader reader(nullptr, steppingTicks);
        // The counts below are taken while the reader is still alive, so the closing has to happen
        // inside readSerialNumber and cannot be left to the destructor.
        reader.readSerialNumber();
        // Everything the reading opened is closed again.
        EXPECT_EQ(platform::telephonyCounts().openLines, 0);
        EXPECT_EQ(platform::telephonyCounts().openApps, 0);
        CByteStringBuf<kDeviceSerialUnits> id = reader.deviceId();
        return std::string(id.data(), static_cast<std::size_t>(id.length()));
    }

    // Counts the message boxes among the recorded events and checks the wording of each one, so
    // callers need only compare the number.
    static int noDeviceBoxes() {
        int boxes = 0;
        for (const auto& event : platform::takeEvents()) {
            if (event.kind != "messageBox") continue;
            EXPECT_EQ(event.text, u"There are no line devices available.");
            EXPECT_EQ(event.caption, u"Error");
            EXPECT_EQ(event.style, 0u);
            ++boxes;
        }
        return boxes;
    }
};

TEST_F(DeviceIdReaderTest, TheDesktopLineGivesTheConfiguredSerialOrNoneWithoutABox) {
    EXPECT_EQ(read(), "");
    setenv("VUX_DEVICE_SERIAL", "356938035643809", 1);
    platform::resetTelephony();
    EXPECT_EQ(read(), "356938035643809");
    EXPECT_EQ(noDeviceBoxes(), 0);
}

TEST_F(DeviceIdReaderTest, SerialNumbersAreKeptAsLowBytesCutAtTwenty) {
    struct Case {
        std::u16string reported;
        std::string kept;
    };
    // The first case loses everything after T, its 20th letter, while the second has exactly 20
    // digits and stays whole. The last one passes the length 10 (two digits, the NUL and seven
    // letters) so that the NUL lies inside the string and the reader itself has to stop there.
    const Case cases[] = {
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRST"},
        {u"12345678901234567890", "12345678901234567890"},
        {u"AB\u0143C", "ABCC"},  // U+0143 keeps its low byte 0x43
        {std::u16string(u"77\0ignored", 10), "77"},
    };
    for (const Case& c : cases) {
        platform::TelephonyScript script;
        script.devices.push_back(lineWithSerial(c.reported));
        EXPECT_EQ(read(&script), c.kept);
    }
}

TEST_F(DeviceIdReaderTest, ARadioThatIsOffIsPoweredUpAndAskedAgain) {
    platform::TelephonyScript script;
    script.devices.push_back(lineWithSerial(u"RADIO42"));
    script.devices[0].radioOff = true;
    EXPECT_EQ(read(&script), "RADIO42");
    EXPECT_EQ(platform::telephonyCounts().equipmentStateCalls, 1);
}

TEST_F(DeviceIdReaderTest, DevicesThatCannotBeReadAreSkipped) {
    platform::TelephonyScript script;
    script.devices.push_back(lineWithSerial(u"NOTOPENED"));
    script.devices[0].failsToOpen = true;
    // An answer whose serial number lies outside what it filled is not read.
    for (auto [size, offset] : {std::pair<DWORD, DWORD>{16, 65530}, {0xFFFFFFF0u, 52}, {8, 0xFFFFFFFCu}, {200, 52}}) {
        // In 32 bits 0xFFFFFFF0 + 52 wraps to 36 and 8 + 0xFFFFFFFC wraps to 4, so a bounds check
        // on the plain sum would accept these two answers. The other two pairs simply end too far
        // out.
        auto bad = lineWithSerial(u"BADANSWER");
        bad.reportedSerialSize = size;
        bad.reportedSerialOffset = offset;
        script.devices.push_back(bad);
    }
    script.devices.push_back(lineWithSerial(u"GOOD"));
    // Stands behind a device that answers properly. If later devices replaced an earlier result,
    // this serial number would come back.
    script.devices.push_back(lineWithSerial(u"NEVERASKED"));
    EXPECT_EQ(read(&script), "GOOD");

    // No device answers: no serial number, and no message either.
    script.devices.pop_back();
    // With the last two entries gone, the five unreadable devices remain. That differs from an
    // empty device list, which does show the box.
    script.devices.pop_back();
    EXPECT_EQ(read(&script), "");
    EXPECT_EQ(noDeviceBoxes(), 0);
}

TEST_F(DeviceIdReaderTest, ReinitIsRetriedForFiveSecondsOfTicks) {
    platform::TelephonyScript script;
    script.devices.push_back(lineWithSerial(u"AFTERREINIT"));
    // Four requests to start again and then a success make the five initialize calls expected
    // below.
    script.reinitAnswers = 4;
    tickStep = 1000;
    EXPECT_EQ(read(&script), "AFTERREINIT");
    EXPECT_EQ(platform::telephonyCounts().initializeCalls, 5);
    EXPECT_EQ(noDeviceBoxes(), 0);

    // A service that keeps asking is given up on once more than 5000 ms have passed, and
    // then there are no devices.
    script.reinitAnswers = -1;
    // This is 4096 ticks before the wrap. If each attempt reads the clock once, the fifth reading
    // after the start is 904, which still counts as 5000 elapsed in unsigned arithmetic and is not
    // yet over the limit. The sixth makes 6000 and ends the retries, hence six calls.
    ticks = 0xFFFFF000u;  // the tick count wraps on the way
    EXPECT_EQ(read(&script), "");
    EXPECT_EQ(platform::telephonyCounts().initializeCalls, 6);
    EXPECT_EQ(noDeviceBoxes(), 1);
}

TEST_F(DeviceIdReaderTest, NoLineDevicesShowsTheBoxAndLeavesNoSerial) {
    platform::TelephonyScript script;
    EXPECT_EQ(read(&script), "");
    EXPECT_EQ(noDeviceBoxes(), 1);
}

TEST_F(DeviceIdReaderTest, ShutdownTwiceFindsNothingTheSecondTime) {
    CDeviceIdReader reader(nullptr, steppingTicks);
    reader.readSerialNumber();
    reader.shutdown();
    reader.shutdown();
    EXPECT_EQ(platform::telephonyCounts().openApps, 0);
}

}  // namespace
