/*
 * Drives the connection options dialog through its controls and compares what they show with the
 * settings store, the settings file and the session hub. A test writes the settings file if it
 * needs one, calls start(), hands its steps to then() and runs the dialog last, because run()
 * comes back once those steps have closed the window. The checks after run() look at what was
 * saved and at whether the hub sends keep-alive calls as the simulated clock advances. The
 * parameterized tests cover opening and number checking, the two plain tests the way from OK or
 * Cancel to the hub.
 */
#include "ui/connection_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common_options_dialog_fixture.h"

namespace {

using options_test::ProgramOptionsDialogFixture;
using options_test::value;

using Dialog = CConnectionOptionsDialog;
using Calls = std::vector<std::string>;

class ConnectionOptionsDialogTest : public ProgramOptionsDialogFixture {
 protected:
  // The steps must be handed to then() before this call, and they must close the dialog. The
  // expected result is 0 whether they end it with OK or with Cancel.
  void runDialog() {
    Dialog dialog;
    dialog.setSettings(&store());
    EXPECT_EQ(dialog.run(), 0);
  }
};

// The stored lines, written as "Name:value", and what the boxes must show for them. With no lines
// the defaults show: 10 attempts, an interval of 30 and keep-alive on.
struct OpenCase {
  const char* name;
  std::vector<std::string> file;
  bool autoconnect;
  bool phoneCall;
  bool keepAlive;
  std::u16string attempts;
  std::u16string interval;
};

class ConnectionOpenTest : public ConnectionOptionsDialogTest,
                           public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ConnectionOpenTest, ShowsTheSettingsWithTheIntervalUsableOnlyWithKeepAlive) {
  const OpenCase& c = GetParam();
  // The file has to exist before start() for its values to reach the dialog.
  writeSettingsFile(c.file);
  start();
  then([&](HWND shown) {
    EXPECT_EQ(checked(shown, Dialog::AUTOCONNECT_ITEM), c.autoconnect);
    EXPECT_EQ(checked(shown, Dialog::PHONE_CALL_ITEM), c.phoneCall);
    EXPECT_EQ(checked(shown, Dialog::KEEP_ALIVE_ITEM), c.keepAlive);
    EXPECT_EQ(itemText(shown, Dialog::ATTEMPTS_ITEM), c.attempts);
    EXPECT_EQ(itemText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM), c.interval);
    HWND interval = GetDlgItem(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM);
    // IsWindowEnabled gives a BOOL in which any non-zero value means enabled, so it is compared
    // with FALSE to get a real bool for the check.
    EXPECT_EQ(IsWindowEnabled(interval) != FALSE, c.keepAlive);
    // Clicking the box switches the interval box with it.
    click(shown, Dialog::KEEP_ALIVE_ITEM);
    EXPECT_EQ(IsWindowEnabled(interval) != FALSE, !c.keepAlive);
    // The second click brings back the first state, so both directions are tried whatever the case
    // starts with: AutoconnectTwoIsOff goes disabled, enabled, disabled.
    click(shown, Dialog::KEEP_ALIVE_ITEM);
    EXPECT_EQ(IsWindowEnabled(interval) != FALSE, c.keepAlive);
    command(shown, Dialog::COMMAND_CANCEL);
  });
  runDialog();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ConnectionOpenTest,
    ::testing::Values(
        OpenCase{"Defaults", {}, false, false, true, u"10", u"30"},
        OpenCase{"AllOn",
                 {"Autoconnect:1", "PhoneCall:1", "KeepAlive:1", "Attempts:0",
                  "KeepAliveInterval:299"},
                 true, true, true, u"0", u"299"},
        // Only the number 1 connects at start.
        OpenCase{"AutoconnectTwoIsOff",
                 {"Autoconnect:2", "KeepAlive:0", "Attempts:998", "KeepAliveInterval:5"},
                 false, false, false, u"998", u"5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The numbers are given as text because the cases also type letters, nothing at all and too many
// digits. An empty corrections list means that the first OK closes the dialog.
struct ValidationCase {
  const char* name;
  bool keepAlive;
  std::u16string attempts;
  std::u16string interval;
  // The boxes after each OK that leaves the dialog open, in order; the OK after the last
  // correction closes it.
  std::vector<std::pair<std::u16string, std::u16string>> corrections;
  std::int32_t savedAttempts;
  std::int32_t savedInterval;
};

class ConnectionValidationTest : public ConnectionOptionsDialogTest,
                                 public ::testing::WithParamInterface<ValidationCase> {};

// An out-of-range number is set to the nearest valid one and the dialog stays open, the
// attempts first; nothing is written before an OK passes.
TEST_P(ConnectionValidationTest, CorrectsOneBoxPerOkUntilBothAreValid) {
  const ValidationCase& c = GetParam();
  start();
  // Taken after start(), so anything written while starting belongs to the text compared later.
  const std::string before = settingsFileText();
  // The dialog is made here and not by runDialog() because the steps compare its hwnd() with the
  // window they were given.
  Dialog dialog;
  dialog.setSettings(&store());
  then([&](HWND shown) {
    setCheck(shown, Dialog::KEEP_ALIVE_ITEM, c.keepAlive);
    // The dialog is told of the new check state as by a click: the high word of the wParam is 0,
    // which is BN_CLICKED. The check must be set first, since it is the state the dialog finds
    // when the message arrives.
    SendMessageW(shown, WM_COMMAND, Dialog::KEEP_ALIVE_ITEM, 0);
    setText(shown, Dialog::ATTEMPTS_ITEM, c.attempts.c_str());
    setText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM, c.interval.c_str());
    // AttemptsFirst types -2 and 1. The first OK turns them into 0 and 1, the second into 0 and 5,
    // and the OK after the loop closes the dialog.
    for (const auto& [attempts, interval] : c.corrections) {
      command(shown, Dialog::COMMAND_OK);
      // A failed ASSERT leaves this step only, not the whole test.
      ASSERT_EQ(dialog.hwnd(), shown) << "stays open";
      EXPECT_EQ(itemText(shown, Dialog::ATTEMPTS_ITEM), attempts);
      EXPECT_EQ(itemText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM), interval);
      EXPECT_EQ(settingsFileText(), before);
    }
    command(shown, Dialog::COMMAND_OK);
    EXPECT_EQ(dialog.hwnd(), nullptr) << "closed";
  });
  EXPECT_EQ(dialog.run(), 0);
  auto saved = reloaded();
  EXPECT_EQ(saved->getAttempts(), c.savedAttempts);
  EXPECT_EQ(saved->getKeepAliveInterval(), c.savedInterval);
}

// The valid ranges are 0 to 998 attempts and 5 to 299 for the interval. In NoNumber both texts
// read as 0: that is valid for the attempts, so "abc" stays in the box and 0 is saved, but too
// small for the interval, which becomes 5. In TenDigits the nine characters read are "000000001",
// hence 1. In HugeNumber they make 999999999, which still fits 32 bits and is then lowered to 998.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ConnectionValidationTest,
    ::testing::Values(
        ValidationCase{"Valid", true, u"3", u"60", {}, 3, 60},
        ValidationCase{"LowestValid", true, u"0", u"5", {}, 0, 5},
        ValidationCase{"HighestValid", true, u"998", u"299", {}, 998, 299},
        ValidationCase{"TooManyAttempts", true, u"1500", u"30", {{u"998", u"30"}}, 998, 30},
        ValidationCase{"NineHundredNinetyNine", true, u"999", u"30", {{u"998", u"30"}}, 998, 30},
        ValidationCase{"ShortInterval", true, u"10", u"3", {{u"10", u"5"}}, 10, 5},
        ValidationCase{"IntervalOfThreeHundred", true, u"10", u"300", {{u"10", u"299"}}, 10, 299},
        ValidationCase{"AttemptsFirst", true, u"-2", u"1", {{u"0", u"1"}, {u"0", u"5"}}, 0, 5},
        // The interval is checked with keep-alive off too.
        ValidationCase{"IntervalWithoutKeepAlive", false, u"10", u"1", {{u"10", u"5"}}, 10, 5},
        // Read from the start of the text; no number reads as 0.
        ValidationCase{"TextAfterTheNumber", true, u"12x", u"45 s", {}, 12, 45},
        ValidationCase{"NoNumber", true, u"abc", u"", {{u"abc", u"5"}}, 0, 5},
        // Nine characters are read, so ten digits are a nine-digit number.
        ValidationCase{"TenDigits", true, u"0000000012", u"30", {}, 1, 30},
        ValidationCase{"HugeNumber", true, u"99999999999", u"30", {{u"998", u"30"}}, 998, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// OK writes every box; keep-alive and the phone-call box go through the contact-list window,
// and keep-alive reaches the session hub at once.
TEST_F(ConnectionOptionsDialogTest, KeepAliveSwitchedOnAndOffReachesTheHub) {
  writeSettingsFile({"KeepAlive:0", "KeepAliveInterval:30"});
  start();
  signInJabber();
  ASSERT_FALSE(hub().keepAliveOn());
  // With the stored interval of 30 seconds this minute would bring two calls if keep-alive were
  // running.
  platform::advance(60000);
  EXPECT_TRUE(script.take().empty());

  then([&](HWND shown) {
    click(shown, Dialog::KEEP_ALIVE_ITEM);
    click(shown, Dialog::AUTOCONNECT_ITEM);
    click(shown, Dialog::PHONE_CALL_ITEM);
    setText(shown, Dialog::ATTEMPTS_ITEM, u"4");
    setText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM, u"10");
    // The first soft key does the work of OK here: it saves and closes.
    EXPECT_TRUE(platform::pressSoftKey(1));
  });
  runDialog();
  EXPECT_TRUE(hub().keepAliveOn());
  EXPECT_TRUE(store().getKeepAlive());
  // The new interval holds from the first call on.
  platform::advance(9999);
  EXPECT_TRUE(script.take().empty());
  // 9999 ms and this one make the full 10 seconds typed above; the call must come exactly then,
  // not at the old 30 seconds.
  platform::advance(1);
  EXPECT_EQ(script.take(), (Calls{"Jabber#1 keepAlive"}));
  // take() also empties the log, so the single entry after this step is a second call and shows
  // that the timer repeats.
  platform::advance(10000);
  EXPECT_EQ(script.take(), (Calls{"Jabber#1 keepAlive"}));
  {
    auto saved = reloaded();
    EXPECT_TRUE(saved->getKeepAlive());
    EXPECT_EQ(saved->getKeepAliveInterval(), 10);
    EXPECT_TRUE(saved->getAutoconnect());
    EXPECT_EQ(saved->getAttempts(), 4);
    // The phone-call box controls nothing; its setting stays as it was.
    EXPECT_FALSE(saved->getPhoneCall());
  }

  then([&](HWND shown) {
    EXPECT_TRUE(checked(shown, Dialog::KEEP_ALIVE_ITEM));
    EXPECT_EQ(itemText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM), u"10");
    click(shown, Dialog::KEEP_ALIVE_ITEM);
    command(shown, Dialog::COMMAND_OK);
  });
  runDialog();
  EXPECT_FALSE(hub().keepAliveOn());
  // Six intervals of 10 seconds pass without a call.
  platform::advance(60000);
  EXPECT_TRUE(script.take().empty());
  EXPECT_FALSE(reloaded()->getKeepAlive());
}

// Both edits would be visible in the hub if Cancel let them through: keep-alive off would give no
// call, and an interval of 100 would give none within the 20 seconds waited.
TEST_F(ConnectionOptionsDialogTest, CancelLeavesKeepAliveRunning) {
  writeSettingsFile({"KeepAlive:1", "KeepAliveInterval:20"});
  start();
  signInJabber();
  then([&](HWND shown) {
    click(shown, Dialog::KEEP_ALIVE_ITEM);
    setText(shown, Dialog::KEEP_ALIVE_INTERVAL_ITEM, u"100");
    command(shown, Dialog::COMMAND_CANCEL);
  });
  runDialog();
  EXPECT_TRUE(hub().keepAliveOn());
  platform::advance(20000);
  EXPECT_EQ(script.take(), (Calls{"Jabber#1 keepAlive"}));
  EXPECT_EQ(store().getKeepAliveInterval(), 20);
}

}  // namespace
