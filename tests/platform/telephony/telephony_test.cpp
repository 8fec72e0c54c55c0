/*
 * Checks the line API that yields the device serial number. A session runs through lineInitialize,
 * version negotiation, lineOpen and lineGetGeneralInfo, and ends with lineShutdown. The virtual
 * device behind it is set up either from VUX_DEVICE_SERIAL followed by resetTelephony, or from a
 * TelephonyScript. That state is shared by the whole process, so it must be in place before a
 * session starts and is reset after each test.
 */
#include "platform/telephony/telephony.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class TelephonyTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The variable is removed before the reset, the same order the tests use when they set it,
        // so that no serial number carries over to the next test.
        unsetenv("VUX_DEVICE_SERIAL");
        platform::resetTelephony();
    }

    // Opens device 0 the way the device-identity reader does.
    HLINE open(HLINEAPP* app) {
        // EXPECT is used throughout because ASSERT returns without a value and cannot be used in a
        // function that returns a handle. The offered range is 0x10003 to 0x20000; the top of it
        // is agreed on and passed to lineOpen.
        DWORD count = 0;
        EXPECT_EQ(lineInitialize(app, nullptr, nullptr, nullptr, &count), 0);
        EXPECT_EQ(count, 1u);
        DWORD version = 0;
        EXPECT_EQ(lineNegotiateAPIVersion(*app, 0, 0x10003, 0x20000, &version, nullptr), 0);
        EXPECT_EQ(version, 0x20000u);
        HLINE line = nullptr;
        EXPECT_EQ(lineOpen(*app, 0, &line, version, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr), 0);
        return line;
    }
};

// The text lies behind the fixed structure, at an offset counted from the start of the buffer. Its
// size is in bytes and there is no terminator to rely on, so 30 bytes give 15 characters.
std::u16string serialOf(const std::vector<char>& buffer) {
    LINEGENERALINFO info;
    std::memcpy(&info, buffer.data(), sizeof info);
    std::u16string out(info.dwSerialNumberSize / 2, u'\0');
    std::memcpy(out.data(), buffer.data() + info.dwSerialNumberOffset, out.size() * 2);
    return out;
}

TEST_F(TelephonyTest, SerialNumberComesFromTheEnvironmentOrIsEmpty) {
    // The empty case has to come first: it leaves the variable unset, and the second round sets
    // it.
    for (const char* serial : {"", "356938035643809"}) {
        if (*serial != 0) setenv("VUX_DEVICE_SERIAL", serial, 1);
        platform::resetTelephony();
        HLINEAPP app = nullptr;
        HLINE line = open(&app);
        std::vector<char> buffer(65536);
        auto* info = reinterpret_cast<LINEGENERALINFO*>(buffer.data());
        info->dwTotalSize = 65536;
        ASSERT_EQ(lineGetGeneralInfo(line, info), 0);
        std::u16string expected;
        for (const char* p = serial; *p; ++p) expected.push_back(static_cast<char16_t>(*p));
        EXPECT_EQ(serialOf(buffer), expected);
        EXPECT_EQ(info->dwTotalSize, 65536u);
        // The used size is the structure plus two bytes per character, with no terminator: 30
        // bytes for the 15 digits, 0 for the empty serial.
        EXPECT_EQ(info->dwUsedSize, sizeof(LINEGENERALINFO) + expected.size() * 2);
        EXPECT_EQ(lineClose(line), 0);
        EXPECT_EQ(lineShutdown(app), 0);
    }
    EXPECT_EQ(platform::telephonyCounts().openLines, 0);
    EXPECT_EQ(platform::telephonyCounts().openApps, 0);
}

TEST_F(TelephonyTest, AnAnswerTooLargeForTheBufferLeavesTheTextOutAndSaysWhatItNeeds) {
    setenv("VUX_DEVICE_SERIAL", "ABCDEFGH", 1);
    platform::resetTelephony();
    HLINEAPP app = nullptr;
    HLINE line = open(&app);
    LINEGENERALINFO info{};
    // There is room for the fixed part only. The eight characters need 16 more bytes, so the call
    // succeeds, reports a text size of 0 and gives the full size in dwNeededSize.
    info.dwTotalSize = sizeof info;
    ASSERT_EQ(lineGetGeneralInfo(line, &info), 0);
    EXPECT_EQ(info.dwNeededSize, sizeof info + 16);
    EXPECT_EQ(info.dwSerialNumberSize, 0u);
    // Eight bytes cannot hold even the fixed part, so this is an error and not a shortened answer.
    info.dwTotalSize = 8;
    EXPECT_EQ(lineGetGeneralInfo(line, &info), LINEERR_STRUCTURETOOSMALL);
    lineShutdown(app);
}

TEST_F(TelephonyTest, RadioOffFailsUntilFullPowerAndShutdownClosesLines) {
    platform::TelephonyScript script;
    platform::VirtualLineDevice device;
    device.serialNumber = u"42";
    // With the radio off the line still opens, but the query fails until lineSetEquipmentState
    // asks for full power.
    device.radioOff = true;
    script.devices.push_back(device);
    platform::setTelephonyScript(script);
    HLINEAPP app = nullptr;
    HLINE line = open(&app);
    std::vector<char> buffer(65536);
    auto* info = reinterpret_cast<LINEGENERALINFO*>(buffer.data());
    info->dwTotalSize = 65536;
    EXPECT_EQ(lineGetGeneralInfo(line, info), LINEERR_OPERATIONFAILED);
    EXPECT_EQ(lineSetEquipmentState(line, LINEEQUIPSTATE_FULL), 0);
    ASSERT_EQ(lineGetGeneralInfo(line, info), 0);
    EXPECT_EQ(serialOf(buffer), u"42");
    EXPECT_EQ(platform::telephonyCounts().openLines, 1);
    // The line is deliberately left open, so the count falling from 1 to 0 shows that shutdown
    // closes it.
    EXPECT_EQ(lineShutdown(app), 0);
    EXPECT_EQ(platform::telephonyCounts().openLines, 0);
    // Handles of a finished session are refused, not used.
    EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
}

TEST_F(TelephonyTest, ReinitAnswersComeFirstAndBadArgumentsAreRefused) {
    platform::TelephonyScript script;
    script.devices.resize(1);
    // The first two lineInitialize calls are told to try again and the third succeeds.
    script.reinitAnswers = 2;
    platform::setTelephonyScript(script);
    HLINEAPP app = nullptr;
    DWORD count = 0;
    EXPECT_EQ(lineInitialize(&app, nullptr, nullptr, nullptr, &count), LINEERR_REINIT);
    EXPECT_EQ(lineInitialize(&app, nullptr, nullptr, nullptr, &count), LINEERR_REINIT);
    ASSERT_EQ(lineInitialize(&app, nullptr, nullptr, nullptr, &count), 0);
    DWORD version = 0;
    // The script has one device, so 0 is the only valid id; 1 here and 3 in lineOpen below are out
    // of range.
    EXPECT_EQ(lineNegotiateAPIVersion(app, 1, 0x10003, 0x20000, &version, nullptr), LINEERR_BADDEVICEID);
    // Both ends of this range lie above 0x20000, the version agreed on elsewhere, so there is no
    // common version.
    EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x30000, 0x40000, &version, nullptr), LINEERR_INCOMPATIBLEAPIVERSION);
    HLINE line = nullptr;
    EXPECT_EQ(lineOpen(app, 3, &line, 0x20000, 0, 0, LINECALLPRIVILEGE_MONITOR, 0, nullptr), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineInitialize(nullptr, nullptr, nullptr, nullptr, &count), LINEERR_INVALPOINTER);
    lineShutdown(app);
}

}  // namespace
