// The owner object over the real application: the dialogs' refusals reach the information
// line as message boxes, and the services and groups are the contact-list window's own.
// (Named for the application tests, which take the single-instance name one at a time.)
#include "ui/add_contact_dialog_owner.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/application_fixture.h"
#include "ui/accounts_dialog.h"

namespace application_test {
namespace {

class ApplicationAsDialogOwnerTest : public ApplicationFixture {
 protected:
  void SetUp() override {
    ApplicationFixture::SetUp();
    ASSERT_TRUE(startApplication());
    platform::takeEvents();
  }
};

TEST_F(ApplicationAsDialogOwnerTest, ReachesTheApplicationsWindowSettingsAndInformationLine) {
  CAddContactDialogOwner owner(app);
  CMainWindow* window = app->mainWindowObject();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(owner.groupMap(PROTOCOL_JABBER), &window->groupMap(PROTOCOL_JABBER));
  EXPECT_FALSE(owner.isProtocolConnected(PROTOCOL_JABBER));
  EXPECT_EQ(owner.accountSettings(), app->settings());

  CAddContactDialogOwner none(nullptr);
  EXPECT_EQ(none.groupMap(PROTOCOL_JABBER), nullptr);
  EXPECT_FALSE(none.isProtocolConnected(PROTOCOL_JABBER));
  EXPECT_EQ(none.accountSettings(), nullptr);
  none.postInfoMessage(40244, 48);
  EXPECT_TRUE(platform::takeEvents().empty());
}

// A refused accounts page shows its message in a message box with the exclamation icon, and
// the dialog stays open under it.
TEST_F(ApplicationAsDialogOwnerTest, ARefusalIsAMessageBoxOverTheDialog) {
  CAddContactDialogOwner owner(app);
  CAccountsDialog dialog(PROTOCOL_MSN, &owner);
  dialog.setSettings(app->settings());
  HWND accounts = nullptr;
  then([&](HWND shown) {
    accounts = shown;
    SetDlgItemTextW(shown, CAccountsDialog::LOGIN_ITEM, u"not-an-address");
    SendMessageW(shown, WM_COMMAND, CAccountsDialog::COMMAND_SAVE, 0);
  });
  then([&](HWND box) {
    EXPECT_EQ(box, platform::currentMessageBox());
    EXPECT_EQ(dialog.hwnd(), accounts);
    EXPECT_TRUE(platform::answerMessageBox(IDOK));
  });
  thenCommand(CAccountsDialog::COMMAND_CANCEL);
  EXPECT_EQ(dialog.run(), 0);
  std::vector<platform::PlatformEvent> boxes;
  for (const auto& event : platform::takeEvents()) {
    if (event.kind == "messageBox") boxes.push_back(event);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, resourceString(40244));
  EXPECT_EQ(boxes[0].style & 0xF0u, 0x30u);
}

}  // namespace
}  // namespace application_test
