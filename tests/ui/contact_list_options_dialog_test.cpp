/*
 * Checks that the contact list options dialog shows the list modes and the closed-group settings,
 * and that OK stores them. The mode tests fill a real contact list window first, run the dialog
 * over it and then compare the tree's texts, the window's modes and the reloaded settings. The
 * closed-group tests need no contacts and look at the settings alone. In both, the steps given to
 * runDialog() have to close the dialog themselves.
 */
#include "ui/contact_list_options_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "common_options_dialog_fixture.h"
#include "core/contact_record.h"

namespace {

using options_test::ProgramOptionsDialogFixture;
using options_test::value;

using Dialog = CContactListOptionsDialog;

class ContactListOptionsDialogTest : public ProgramOptionsDialogFixture {
 protected:
  // The program as it starts: the stored modes applied to the window, and a connected Jabber
  // service with two contacts in "Friends" of which one is offline.
  void startWithContacts(bool withGroups, bool onlineOnly) {
    writeSettingsFile({std::string("WithGroups:") + (withGroups ? "1" : "0"),
                       std::string("OnlineOnly:") + (onlineOnly ? "1" : "0")});
    start();
    // The modes are applied before any contact is added, so each contact is placed by them as it
    // arrives.
    window->setOnlineOnly(store().getOnlineOnly());
    window->setGroupsMode(store().getWithGroups());
    // The service has to be connected for OnlineOnlyOff: when online-only is switched off, offline
    // contacts get items only if their service is connected.
    window->onProtocolConnected(CContactRecord(PROTOCOL_JABBER));
    // No name is set on these records, which is why the tree shows the ids. Both share one group,
    // so groups mode gives one "Friends" item.
    for (auto [id, status] : {std::pair{"ann@localhost", STATUS_ONLINE},
                              std::pair{"bob@localhost", STATUS_OFFLINE}}) {
      CContactRecord contact(PROTOCOL_JABBER);
      contact.setContactId(CByteString::fromCString(id));
      contact.setGroupId("friends"_bs);
      contact.setGroupName("Friends"_bs);
      contact.setStatus(status);
      window->addContact(contact);
    }
  }

  // The tree's texts, two spaces a level, one item a line.
  std::string treeText(HTREEITEM parent = nullptr, int depth = 0) {
    // A null parent stands for the top level. Each item's line is followed by the lines of its
    // children, one level deeper, so a group comes out as "Friends\n  ann@localhost\n".
    std::string out;
    CContactTree& tree = window->contactTree();
    for (HTREEITEM item = tree.firstChildOf(parent); item != nullptr;
         item = tree.nextSiblingOf(item)) {
      const CWStringBuf<260> text = tree.itemText(item);
      out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
      // Each character is narrowed to one byte, which keeps the text intact only because the ids
      // and the group name here are ASCII.
      for (std::int32_t i = 0; i < text.length(); ++i) out += static_cast<char>(*text.at(i));
      out += "\n" + treeText(item, depth + 1);
    }
    return out;
  }

  // The step is queued before run(), which needs it to get closed again.
  void runDialog(std::function<void(HWND)> step) {
    Dialog dialog;
    dialog.setSettings(&store());
    then(step);
    EXPECT_EQ(dialog.run(), 0);
  }
};

// The modes at the start, the boxes to click, and the tree expected after OK. A box that is not
// clicked must keep its mode.
struct ModeCase {
  const char* name;
  bool withGroups;
  bool onlineOnly;
  // The boxes clicked.
  bool clickGroups;
  bool clickOnlineOnly;
  std::string treeAfter;
};

class ContactListModeTest : public ContactListOptionsDialogTest,
                            public ::testing::WithParamInterface<ModeCase> {};

// The boxes show the modes; OK switches the list at once and the next start finds them.
TEST_P(ContactListModeTest, OkSwitchesTheListModesAtOnce) {
  const ModeCase& c = GetParam();
  startWithContacts(c.withGroups, c.onlineOnly);
  runDialog([&](HWND shown) {
    EXPECT_EQ(checked(shown, Dialog::WITH_GROUPS_ITEM), c.withGroups);
    EXPECT_EQ(checked(shown, Dialog::ONLINE_ONLY_ITEM), c.onlineOnly);
    if (c.clickGroups) click(shown, Dialog::WITH_GROUPS_ITEM);
    if (c.clickOnlineOnly) click(shown, Dialog::ONLINE_ONLY_ITEM);
    EXPECT_TRUE(platform::pressSoftKey(1));
  });
  // For two bools != is an exclusive or: a click flips the mode. Groups off and clicked gives
  // false != true, so groups are on afterwards; on and clicked gives off.
  const bool groups = c.withGroups != c.clickGroups;
  const bool onlineOnly = c.onlineOnly != c.clickOnlineOnly;
  EXPECT_EQ(window->isGroupsMode(), groups);
  EXPECT_EQ(window->isOnlineOnly(), onlineOnly);
  // The tree is read from the window that was open behind the dialog, before anything is reloaded,
  // so it shows that OK itself rearranged the items.
  EXPECT_EQ(treeText(), c.treeAfter);
  auto saved = reloaded();
  EXPECT_EQ(saved->getWithGroups(), groups);
  EXPECT_EQ(saved->getOnlineOnly(), onlineOnly);
}

// Bob is offline, so he is missing from each tree with online-only on. "Both" starts with two
// plain items and ends with Ann alone under her group, so the two changes have to work together in
// one OK.
INSTANTIATE_TEST_SUITE_P(
    Modes, ContactListModeTest,
    ::testing::Values(
        ModeCase{"GroupsOn", false, false, true, false,
                 "Friends\n  ann@localhost\n  bob@localhost\n"},
        ModeCase{"GroupsOff", true, false, true, false, "ann@localhost\nbob@localhost\n"},
        // Online-only stays as it was and is only written back.
        ModeCase{"GroupsOnWhileOnlineOnly", false, true, true, false, "Friends\n  ann@localhost\n"},
        ModeCase{"OnlineOnlyOn", true, false, false, true, "Friends\n  ann@localhost\n"},
        ModeCase{"OnlineOnlyOff", false, true, false, true, "ann@localhost\nbob@localhost\n"},
        ModeCase{"Both", false, false, true, true, "Friends\n  ann@localhost\n"},
        ModeCase{"NothingChanged", true, true, false, false, "Friends\n  ann@localhost\n"}),
    [](const auto& info) { return std::string(info.param.name); });

class ContactListClosedGroupsTest : public ContactListOptionsDialogTest,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(ContactListClosedGroupsTest, TheClosedGroupBoxesShowAndWriteTheirSettings) {
  const bool on = GetParam();
  start();
  // The two settings get opposite values so that a mix-up of the boxes would show in either case.
  store().setGroupsClosedUserOnline(on ? 1 : 0);
  store().setGroupsClosedNewMsg(on ? 0 : 1);
  runDialog([&](HWND shown) {
    EXPECT_EQ(checked(shown, Dialog::GROUPS_CLOSED_USER_ONLINE_ITEM), on);
    EXPECT_EQ(checked(shown, Dialog::GROUPS_CLOSED_NEW_MSG_ITEM), !on);
    // Both boxes are clicked, so both values flip and stay opposite: with on true, the first is
    // saved as off and the second as on.
    click(shown, Dialog::GROUPS_CLOSED_USER_ONLINE_ITEM);
    click(shown, Dialog::GROUPS_CLOSED_NEW_MSG_ITEM);
    command(shown, Dialog::COMMAND_OK);
  });
  auto saved = reloaded();
  EXPECT_EQ(saved->getGroupsClosedUserOnline(), !on);
  EXPECT_EQ(saved->getGroupsClosedNewMsg(), on);
}

INSTANTIATE_TEST_SUITE_P(Boxes, ContactListClosedGroupsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "UserOnlineOn" : "NewMsgOn"; });

}  // namespace
