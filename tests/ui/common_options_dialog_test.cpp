// What all four option dialogs do alike: how they open, and that only OK writes anything.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common_options_dialog_fixture.h"
#include "ui/connection_options_dialog.h"
#include "ui/contact_list_options_dialog.h"
#include "ui/encoding_options_dialog.h"
#include "ui/sound_options_dialog.h"

namespace {

using options_test::OptionsDialogFixture;
using options_test::value;

// Resource id of the menu bar all four dialogs need: with it taken out of the library, each of
// them must fail to open.
constexpr std::int32_t kMenuBar = 124;

// Every general key an option dialog writes.
const std::vector<std::string> kWrittenKeys = {
    "WithGroups",      "OnlineOnly",       "GroupsClosedUserOnline", "GroupsClosedNewMsg",
    "Codepage",        "SendByEnter",      "t9",                     "Autoconnect",
    "Attempts",        "PhoneCall",        "KeepAlive",              "KeepAliveInterval",
    "NewMsgSound",     "UserOnlineSound",  "NewMsgVibrate",          "UserOnlineVibrate",
    "BGMode",          "NotifyEveryMessage", "NewMsgSoundFile",      "UserOnlineSoundFile"};

// What the shared test bodies need to know about one dialog. The dialog's class is hidden behind
// run, so the same test can drive four unrelated types.
struct Kind {
  const char* name;
  std::int32_t templateId;
  std::int32_t focusItem;
  std::vector<int> checkBoxes;
  // Items that take typed text; the test that leaves without OK puts "7" in each.
  std::vector<int> numberBoxes;
  // Builds the dialog over the settings, runs it, and tells whether current() was the dialog
  // while it ran (asked from the first step) and is empty after.
  std::function<INT_PTR(CSettings*, std::function<void(HWND)>)> run;
};

// The dialog class is known only in here. The returned function makes a new dialog on each call,
// so one Kind can be run several times in a test. Scheduling is passed in because then() belongs
// to the fixture, which this free function has no access to.
template <typename Dialog>
std::function<INT_PTR(CSettings*, std::function<void(HWND)>)> runner(
    std::function<void(std::function<void(HWND)>)> schedule) {
  return [schedule](CSettings* settings, std::function<void(HWND)> step) {
    Dialog dialog;
    dialog.setSettings(settings);
    EXPECT_EQ(Dialog::current(), &dialog);
    // Holds the dialog by reference, so the step may run only while dialog.run() is waiting. If
    // run() fails, the step stays queued and the caller must clear it.
    schedule([&dialog, step](HWND shown) {
      EXPECT_EQ(Dialog::current(), &dialog);
      EXPECT_EQ(dialog.hwnd(), shown);
      step(shown);
    });
    const INT_PTR result = dialog.run();
    // A run that failed with -1 had no ending command, so current() is checked only after a 0.
    if (result == 0) {
      EXPECT_EQ(Dialog::current(), nullptr) << "the ending command lets it go";
    }
    EXPECT_EQ(dialog.hwnd(), nullptr);
    return result;
  };
}

class CommonOptionsDialogTest : public OptionsDialogFixture,
                                public ::testing::WithParamInterface<int> {
 protected:
  // Maps the parameter 0 to 3 to a dialog, in the same order as the names in dialogName. The
  // result refers to this fixture through the scheduling lambda, so it must not outlive the test.
  Kind kind() {
    auto schedule = [this](std::function<void(HWND)> step) { then(step); };
    switch (GetParam()) {
      case 0:
        return {"ContactList", CContactListOptionsDialog::TEMPLATE_ID,
                CContactListOptionsDialog::WITH_GROUPS_ITEM, {1054, 1055, 1064, 1065}, {},
                runner<CContactListOptionsDialog>(schedule)};
      case 1:
        return {"Encoding", CEncodingOptionsDialog::TEMPLATE_ID,
                CEncodingOptionsDialog::SEND_BY_ENTER_ITEM, {1060, 1066}, {},
                runner<CEncodingOptionsDialog>(schedule)};
      case 2:
        return {"Connection", CConnectionOptionsDialog::TEMPLATE_ID,
                CConnectionOptionsDialog::AUTOCONNECT_ITEM, {1034, 1063, 1061}, {1035, 1067},
                runner<CConnectionOptionsDialog>(schedule)};
      default:
        return {"Sound", CSoundOptionsDialog::TEMPLATE_ID, CSoundOptionsDialog::NEW_MSG_SOUND_ITEM,
                {1061, 1064, 1063, 1066, 1067, 1072}, {},
                runner<CSoundOptionsDialog>(schedule)};
    }
  }

  // The values come in the order of kWrittenKeys, so two snapshots can be compared directly. A key
  // missing from that list would go unnoticed if a dialog wrote it.
  std::vector<std::string> snapshot(CSettings& store) {
    std::vector<std::string> values;
    for (const std::string& key : kWrittenKeys) values.push_back(value(store, key));
    return values;
  }
};

TEST_P(CommonOptionsDialogTest, OpensFullScreenWithCaptionSoftKeysAndFocus) {
  const Kind k = kind();
  const INT_PTR result = k.run(settings.get(), [&](HWND shown) {
    EXPECT_EQ(dialog_test::windowText(shown), u"Vux");
    RECT screen{};
    GetWindowRect(shown, &screen);
    const RECT area = platform::workArea();
    EXPECT_EQ(screen.top, area.top);
    EXPECT_EQ(screen.bottom, area.bottom);
    EXPECT_EQ(screen.right - screen.left, area.right - area.left);
    EXPECT_NE(platform::menuBarOf(shown), nullptr);
    EXPECT_EQ(platform::softKeyLabel(1), u"OK");
    EXPECT_EQ(platform::softKeyLabel(2), u"Cancel");
    EXPECT_EQ(GetFocus(), GetDlgItem(shown, k.focusItem));
    // The contact list dialog's constant is sent to all four kinds, so this relies on them sharing
    // the command id.
    command(shown, CContactListOptionsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(result, 0);
}

enum class Ending { CancelKey, CancelCommand, Back, EscapeRelease };

// Every box changed, then the dialog left without OK: nothing is written or saved.
TEST_P(CommonOptionsDialogTest, OnlyOkWritesAnything) {
  const Kind k = kind();
  const std::vector<std::string> before = snapshot(*settings);
  // All four endings run over the same store, so a value written by any of them would still show
  // in the snapshot compared at the end.
  for (Ending ending : {Ending::CancelKey, Ending::CancelCommand, Ending::Back,
                        Ending::EscapeRelease}) {
    SCOPED_TRACE(static_cast<int>(ending));
    const INT_PTR result = k.run(settings.get(), [&](HWND shown) {
      // A click goes through the control and notifies the dialog, so whatever it does when a box
      // changes is exercised too, not just the state of the box.
      for (int box : k.checkBoxes) click(shown, box);
      for (int box : k.numberBoxes) setText(shown, box, u"7");
      switch (ending) {
        case Ending::CancelKey:
          EXPECT_TRUE(platform::pressSoftKey(2));
          break;
        case Ending::CancelCommand:
          command(shown, CContactListOptionsDialog::COMMAND_CANCEL);
          break;
        case Ending::Back:
          platform::pressBack(true);
          EXPECT_TRUE(IsWindow(shown)) << "the press alone does not end it";
          platform::pressBack(false);
          break;
        case Ending::EscapeRelease:
          SendMessageW(shown, WM_KEYUP, VK_ESCAPE, 0);
          break;
      }
    });
    EXPECT_EQ(result, 0);
    // The snapshot covers the values in memory; this covers the file, which must still be empty.
    EXPECT_FALSE(settingsSaved());
  }
  EXPECT_EQ(snapshot(*settings), before);
  EXPECT_FALSE(settingsSaved());
}

TEST_P(CommonOptionsDialogTest, OtherCommandsAndKeysLeaveItOpen) {
  const Kind k = kind();
  const INT_PTR result = k.run(settings.get(), [&](HWND shown) {
    command(shown, 40001);
    SendMessageW(shown, WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(IsWindow(shown));
    // OK saves even though no box was changed, so the file must have content afterwards.
    command(shown, CContactListOptionsDialog::COMMAND_OK);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(settingsSaved());
}

TEST_P(CommonOptionsDialogTest, AMissingTemplateOrMenuBarEndsAtOnceWritingNothing) {
  const Kind k = kind();
  const std::vector<std::string> before = snapshot(*settings);
  for (auto [type, id] : {std::pair<std::uint32_t, std::uint32_t>{kResourceTypeDialog,
                                                                  static_cast<std::uint32_t>(
                                                                      k.templateId)},
                          {kResourceTypeMenuBar, kMenuBar}}) {
    SCOPED_TRACE(type);
    useLibraryWithout(type, id);
    Kind again = k;
    EXPECT_EQ(again.run(settings.get(), [](HWND) { ADD_FAILURE() << "never shown"; }), -1);
    // The step was queued but never ran, and it refers to a dialog that no longer exists. Left in
    // place, it would be waiting for the next round's dialog.
    steps.clear();
  }
  EXPECT_EQ(snapshot(*settings), before);
  EXPECT_FALSE(settingsSaved());
}

std::string dialogName(const ::testing::TestParamInfo<int>& info) {
  static const char* names[] = {"ContactList", "Encoding", "Connection", "Sound"};
  return names[info.param];
}

// The end of the range is exclusive, giving 0, 1, 2 and 3. A fifth dialog needs a case in kind()
// and a name as well as a wider range: without its own case it would run as Sound, and without a
// name the lookup would pass the end of the array.
INSTANTIATE_TEST_SUITE_P(Dialogs, CommonOptionsDialogTest, ::testing::Range(0, 4), dialogName);

}  // namespace
