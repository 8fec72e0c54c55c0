// The contact list model and the tree it keeps: group items, the two list modes, unread marks,
// folder images, renames and removals, each service's own lists.
#include "tests/ui/main_window_fixture.h"

namespace main_window_test {
namespace {

// One lookup of a status image. inTree tells whether the image is wanted for the contact tree,
// where some services show a common image in place of their own.
struct ImageCase {
  std::int32_t protocol;
  std::int32_t status;
  bool inTree;
  std::int32_t index;
};

TEST(StatusImageIndex, FollowsEachServicesRowAndFallsBackToTheIcqImage) {
  // The row for MSN starts at 11 and the one for Jabber at 24, which explains the statuses beyond
  // the table: 11 + 8 is 19 and 24 + 9 is 33. AOL has no such offset, so its status 8 stays 8. A
  // status for which a service has no image of its own gets the ICQ one, as AOL busy gives 2.
  const ImageCase cases[] = {
      {PROTOCOL_ICQ, STATUS_AWAY, false, 5},
      {PROTOCOL_AOL, STATUS_OFFLINE, false, 7},
      {PROTOCOL_AOL, STATUS_BUSY, false, 2},        // no AOL busy image
      {PROTOCOL_MSN, STATUS_INVISIBLE, false, 17},
      {PROTOCOL_YAHOO, STATUS_INVISIBLE, false, 23},
      {PROTOCOL_YAHOO, STATUS_INVISIBLE, true, 6},  // the tree shows the common one
      {PROTOCOL_YAHOO, STATUS_FREE_FOR_CHAT, true, 3},
      {PROTOCOL_JABBER, STATUS_NOT_AVAILABLE, false, 28},
      {PROTOCOL_GOOGLE_TALK, STATUS_ONLINE, false, 43},
      {PROTOCOL_GOOGLE_TALK, STATUS_INVISIBLE, false, 6},
      {PROTOCOL_MSN, 8, false, 19},      // beyond the table: the service's own offset
      {PROTOCOL_JABBER, 9, false, 33},
      {PROTOCOL_AOL, 8, false, 8},       // the others fall back to the status itself
  };
  for (const ImageCase& c : cases) {
    EXPECT_EQ(statusImageIndex(c.protocol, c.status, c.inTree), c.index)
        << "protocol " << c.protocol << " status " << c.status << " tree " << c.inTree;
  }
  // The tree's image list has folder images ahead of the status images, so this is 16 more than
  // the in-tree index 6 that the table gives for the same contact.
  EXPECT_EQ(CContactTree::contactImage(PROTOCOL_YAHOO, STATUS_INVISIBLE), 22);
  // Folder images come in pairs, the closed one even and the open one odd right after it. Google
  // Talk has 14 and 15, and 0 is the closed folder for no service.
  EXPECT_EQ(CContactTree::groupImage(PROTOCOL_GOOGLE_TALK, true), 15);
  EXPECT_EQ(CContactTree::groupImage(0, false), 0);
}

using ContactTreeTest = MainWindowFixture;

TEST_F(ContactTreeTest, TreeHasTheFullImageListOfFoldersStatusesAndUnreadMark) {
  auto list = reinterpret_cast<HIMAGELIST>(
      SendMessageW(tree().hwnd(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  ASSERT_NE(list, nullptr);
  // Indexes start at 0 and the unread mark is the last image, so the count is one more than its
  // index. A missing image anywhere before it would shift the ones that follow.
  EXPECT_EQ(ImageList_GetImageCount(list), UNREAD_IMAGE + 1);
  EXPECT_EQ(GetDlgCtrlID(tree().hwnd()), CContactTree::CHILD_ID);
  EXPECT_EQ(GetFocus(), tree().hwnd());
}

// The contact() helper fills in an online status and the group "g1" named "Friends" where a test
// gives none. In the dumps, the number in brackets is the item's image.
TEST_F(ContactTreeTest, GroupsModeContactsOfOneGroupShareItsItemAndTheGroupKeepsTheLastRecord) {
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann"));
  window->addContact(contact(PROTOCOL_JABBER, "b@x", "Bob", STATUS_AWAY));
  // A second add of a listed contact changes nothing.
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Other name", STATUS_BUSY));

  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [41]\n"
            "  Bob [45]\n");
  CContactRecord group;
  // The group's entry holds the record of the contact added last, Bob. The repeated add of Ann
  // came after him, so finding his id here also shows that the refused add did not touch the
  // group.
  ASSERT_TRUE(window->groupMap(PROTOCOL_JABBER).find(bytes("g1"), &group));
  EXPECT_EQ(str(group.getContactId()), "b@x");
  // The name is still the first one given; "Other name" was dropped together with its busy status.
  EXPECT_EQ(str(window->findContactById(bytes("a@x"))->getName()), "Ann");
}

TEST_F(ContactTreeTest, UnsortedGroupsOfOneServiceShareOneItemThatDisconnectingDeletesOnce) {
  window->setGroupsMode(true);
  // A service has to be connected before its disconnection is tried further down.
  window->onProtocolConnected(service(PROTOCOL_MSN));
  window->addContact(
      contact(PROTOCOL_MSN, "a@x", "Ann", STATUS_ONLINE, kUnsortedGroupId, kUnsortedGroupName));
  // The group id differs from Ann's but the group name is the same, and for unsorted contacts that
  // is enough to share the item.
  window->addContact(contact(PROTOCOL_MSN, "b@x", "Bob", STATUS_ONLINE, "7", "Unsorted"));
  window->addContact(contact(PROTOCOL_MSN, "c@x", "Cy", STATUS_ONLINE, "8", "Work"));
  EXPECT_EQ(treeDump(),
            "Unsorted [4]\n"
            "  Ann [28]\n"
            "  Bob [28]\n"
            "Work [4]\n"
            "  Cy [28]\n");

  // The rebuild of groups mode keeps them together.
  window->setGroupsMode(false);
  window->setGroupsMode(true);
  // Two groups and three contacts. A separate item for each of the two unsorted ids would make it
  // six.
  EXPECT_EQ(tree().itemCount(), 5);

  window->onProtocolDisconnected(service(PROTOCOL_MSN));
  EXPECT_EQ(treeDump(), "");
  EXPECT_EQ(window->findContactById(bytes("a@x")), nullptr);
  // A null second argument asks only whether the key is there. Disconnecting has to clear the
  // group map too, or it would keep entries for items that are gone.
  EXPECT_FALSE(window->groupMap(PROTOCOL_MSN).find(bytes("7"), nullptr));
}

TEST_F(ContactTreeTest, OnlineOnlyGivesAnItemWhileTheContactIsOnlineUnderItsGroup) {
  window->onProtocolConnected(service(PROTOCOL_JABBER));
  window->setGroupsMode(true);
  window->setOnlineOnly(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_ONLINE));
  window->addContact(contact(PROTOCOL_JABBER, "b@x", "Bob", STATUS_OFFLINE));
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [41]\n");
  // Bob is known to the list although the tree has no item for him, and the update below relies on
  // that.
  EXPECT_TRUE(window->isContactListed(contact(PROTOCOL_JABBER, "b@x")));

  // The update carries an empty name and the new item still reads "Bob": a status update leaves
  // the stored name alone.
  window->updateContact(contact(PROTOCOL_JABBER, "b@x", "", STATUS_AWAY));
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [41]\n"
            "  Bob [45]\n");

  window->updateContact(contact(PROTOCOL_JABBER, "b@x", "", STATUS_OFFLINE));
  window->updateContact(contact(PROTOCOL_JABBER, "a@x", "", STATUS_OFFLINE));
  // The group item stays when its last visible contact goes offline, with the closed folder image.
  EXPECT_EQ(treeDump(), "Friends [8]\n");
  // Contacts and items are linked by two maps, one for each direction. Both must lose their
  // entries along with the item, or a later lookup would give a handle the tree has already
  // deleted.
  EXPECT_EQ(window->contactItemMap(PROTOCOL_JABBER).first(), 0);
  EXPECT_EQ(window->itemIdMap(PROTOCOL_JABBER).first(), 0);
}

TEST_F(ContactTreeTest, OnlineOnlySwitchedOffAddsOfflineContactsOfConnectedServicesOnly) {
  window->setOnlineOnly(true);
  window->onProtocolConnected(service(PROTOCOL_ICQ));
  window->addContact(contact(PROTOCOL_ICQ, "111", "Ivan", STATUS_OFFLINE));
  // A service whose state is not connected: its offline contacts stay without items.
  window->addContact(contact(PROTOCOL_YAHOO, "yuri", "Yuri", STATUS_OFFLINE));
  EXPECT_EQ(tree().itemCount(), 0);

  // Ivan gets his item now because his service is connected, while Yuri stays without one.
  window->setOnlineOnly(false);
  EXPECT_EQ(treeDump(), "Ivan [16]\n");
  // The mode is written to the settings by the switch itself.
  EXPECT_EQ(settings().getOnlineOnly(), false);

  window->setOnlineOnly(true);
  EXPECT_EQ(treeDump(), "");
  EXPECT_EQ(settings().getOnlineOnly(), true);
}

TEST_F(ContactTreeTest, UnreadMarkShowsTheUnreadImageOpensTheGroupAndClearsBack) {
  // This setting makes a new message open the contact's group.
  settings().setGroupsClosedNewMsg(1);
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_AWAY));
  // The same id on another service is another contact.
  window->addContact(contact(PROTOCOL_GOOGLE_TALK, "a@x", "Ann G", STATUS_ONLINE, "h", "Home"));
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [45]\n"
            "Home [14]\n"
            "  Ann G [59]\n");

  // The unread image 62 takes the place of the status image, and the folder goes from 14 to 15 as
  // it opens. Ann on Jabber has the same id and must keep 45.
  window->updateUnreadMark(bytes("a@x"), PROTOCOL_GOOGLE_TALK, true);
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [45]\n"
            "Home [15] open\n"
            "  Ann G [62]\n");

  // Clearing the mark restores the image of the contact's status, 59 for online. The group is not
  // closed again.
  window->updateUnreadMark(bytes("a@x"), PROTOCOL_GOOGLE_TALK, false);
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [45]\n"
            "Home [15] open\n"
            "  Ann G [59]\n");
}

TEST_F(ContactTreeTest, UnreadMarkWithoutTheSettingLeavesTheGroupClosed) {
  settings().setGroupsClosedNewMsg(0);
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_MSN, "a@x", "Ann"));
  window->updateUnreadMark(bytes("a@x"), PROTOCOL_MSN, true);
  EXPECT_EQ(treeDump(),
            "Friends [4]\n"
            "  Ann [62]\n");
  // A contact the service does not list gets nothing.
  window->updateUnreadMark(bytes("a@x"), PROTOCOL_ICQ, true);
  // Neither call may add an item or change one for somebody else; the count stays at the group and
  // its one contact.
  window->updateUnreadMark(bytes("nobody"), PROTOCOL_MSN, true);
  EXPECT_EQ(tree().itemCount(), 2);
}

TEST_F(ContactTreeTest, ComingOnlineOpensTheGroupWhenTheSettingAsks) {
  settings().setGroupsClosedUserOnline(1);
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_OFFLINE));
  EXPECT_EQ(treeDump(),
            "Friends [8]\n"
            "  Ann [40]\n");
  // The change from offline to online is what opens the group. The contact's image goes from 40 to
  // 41 and the folder's from 8 to 9.
  window->updateContact(contact(PROTOCOL_JABBER, "a@x", "", STATUS_ONLINE));
  EXPECT_EQ(treeDump(),
            "Friends [9] open\n"
            "  Ann [41]\n");
}

TEST_F(ContactTreeTest, FolderImagesFollowTheUserAndTheLastChildLeaving) {
  settings().setGroupsClosedUserOnline(1);
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_ICQ, "1", "One"));
  window->addContact(contact(PROTOCOL_ICQ, "2", "Two"));
  // The same item is watched through the rest of the test, so its handle is kept; removing
  // contacts does not remove the group item.
  HTREEITEM group = itemWithText(u"Friends");
  ASSERT_NE(group, nullptr);
  // Both contacts arrive online, so the setting has already opened the group and it shows ICQ's
  // open folder.
  EXPECT_EQ(tree().itemImage(group), 3);

  // A person closes and opens the folder: the tree tells its parent.
  NMTREEVIEWW note{};
  note.hdr.hwndFrom = tree().hwnd();
  note.hdr.idFrom = CContactTree::CHILD_ID;
  note.hdr.code = TVN_ITEMEXPANDEDW;
  note.action = TVE_COLLAPSE;
  note.itemNew.hItem = group;
  SendMessageW(window->hwnd(), WM_NOTIFY, CContactTree::CHILD_ID, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(tree().itemImage(group), 2);
  // Nothing in the notification has changed since the first time, yet the image goes back to 3: it
  // flips with each notification and does not follow the action field.
  SendMessageW(window->hwnd(), WM_NOTIFY, CContactTree::CHILD_ID, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(tree().itemImage(group), 3);
  // The same notification from another window is not the tree's.
  note.hdr.hwndFrom = window->statusBar();
  SendMessageW(window->hwnd(), WM_NOTIFY, CContactTree::CHILD_ID, reinterpret_cast<LPARAM>(&note));
  EXPECT_EQ(tree().itemImage(group), 3);

  // One child is still left, so the folder keeps its image.
  window->removeContact(contact(PROTOCOL_ICQ, "1"));
  EXPECT_EQ(tree().itemImage(group), 3);
  window->removeContact(contact(PROTOCOL_ICQ, "2"));
  // With the last child gone the image is the closed folder, although the tree still has the item
  // marked as expanded.
  EXPECT_EQ(treeDump(), "Friends [2] open\n");
}

TEST_F(ContactTreeTest, RenameShowsTheNameOrTheIdAndReachesContactsWithoutAnItem) {
  window->onProtocolConnected(service(PROTOCOL_MSN));
  window->addContact(contact(PROTOCOL_MSN, "a@x", "Ann"));
  window->renameContact(contact(PROTOCOL_MSN, "a@x", "Annie"));
  EXPECT_EQ(treeDump(), "Annie [28]\n");
  // An empty name makes the tree show the id, but the stored name stays empty, so the id never
  // turns into a name.
  window->renameContact(contact(PROTOCOL_MSN, "a@x", ""));
  EXPECT_EQ(treeDump(), "a@x [28]\n");
  EXPECT_EQ(str(window->findContactById(bytes("a@x"))->getName()), "");

  // Offline in online-only mode: no item, yet the list knows the new name and the removal.
  window->setOnlineOnly(true);
  window->addContact(contact(PROTOCOL_MSN, "b@x", "Bob", STATUS_OFFLINE));
  // Bob is offline in online-only mode, so this rename changes the stored record and has no item
  // to update. The status change that follows builds an item from that record and must show
  // "Robert".
  window->renameContact(contact(PROTOCOL_MSN, "b@x", "Robert"));
  EXPECT_EQ(str(window->findContactById(bytes("b@x"))->getName()), "Robert");
  window->updateContact(contact(PROTOCOL_MSN, "b@x", "", STATUS_ONLINE));
  EXPECT_NE(itemWithText(u"Robert"), nullptr);
  window->updateContact(contact(PROTOCOL_MSN, "b@x", "", STATUS_OFFLINE));
  // The contact has no item again at this point, and the removal must still take it off the list.
  window->removeContact(contact(PROTOCOL_MSN, "b@x"));
  EXPECT_FALSE(window->isContactListed(contact(PROTOCOL_MSN, "b@x")));
  // A rename for a contact nobody lists lists nobody.
  window->renameContact(contact(PROTOCOL_MSN, "ghost@x", "Ghost"));
  EXPECT_FALSE(window->isContactListed(contact(PROTOCOL_MSN, "ghost@x")));
}

TEST_F(ContactTreeTest, ChangesOfOneServiceLeaveTheSameIdOnAnotherAlone) {
  window->addContact(contact(PROTOCOL_ICQ, "42", "Icq friend", STATUS_ONLINE));
  window->addContact(contact(PROTOCOL_AOL, "42", "Aol friend", STATUS_ONLINE));
  // The status, the status text, the name and the removal all go to the AOL contact, and each of
  // them would show on the ICQ one if a lookup went by id alone.
  CContactRecord away = contact(PROTOCOL_AOL, "42", "", STATUS_AWAY);
  away.setStatusText(CWString::fromCString(u"lunch"));
  window->updateContact(away);
  window->renameContact(contact(PROTOCOL_AOL, "42", "Renamed"));
  window->removeContact(contact(PROTOCOL_AOL, "42"));

  // The lookup takes the service as well, because findContactById would have two contacts with
  // this id to choose from.
  const CContactRecord* icq = window->findContact(bytes("42"), PROTOCOL_ICQ);
  ASSERT_NE(icq, nullptr);
  EXPECT_EQ(icq->getStatus(), STATUS_ONLINE);
  EXPECT_EQ(str(icq->getName()), "Icq friend");
  EXPECT_TRUE(icq->getStatusText().isEmpty());
  EXPECT_EQ(window->findContact(bytes("42"), PROTOCOL_AOL), nullptr);
  EXPECT_EQ(treeDump(), "Icq friend [17]\n");
}

TEST_F(ContactTreeTest, MsnStatusTextComesOnlyWithItsOwnEvent) {
  window->addContact(contact(PROTOCOL_MSN, "m@x", "Em"));
  window->addContact(contact(PROTOCOL_JABBER, "j@x", "Jay"));
  // Both services get the same update. Jabber's text is stored with the status, MSN's is left out
  // because it arrives by an event of its own.
  for (std::int32_t protocol : {PROTOCOL_MSN, PROTOCOL_JABBER}) {
    CContactRecord update = contact(protocol, protocol == PROTOCOL_MSN ? "m@x" : "j@x", "",
                                    STATUS_BUSY);
    update.setStatusText(CWString::fromCString(u"in a meeting"));
    window->updateContact(update);
  }
  EXPECT_TRUE(window->findContactById(bytes("m@x"))->getStatusText().isEmpty());
  EXPECT_EQ(ustr(window->findContactById(bytes("j@x"))->getStatusText()), u"in a meeting");

  CContactRecord text = contact(PROTOCOL_MSN, "m@x");
  text.setStatusText(CWString::fromCString(u"back soon"));
  // This record has the helper's online status, but only its text is taken over: the contact is
  // still busy afterwards.
  window->setContactStatusText(text);
  EXPECT_EQ(ustr(window->findContactById(bytes("m@x"))->getStatusText()), u"back soon");
  EXPECT_EQ(window->findContactById(bytes("m@x"))->getStatus(), STATUS_BUSY);
}

TEST_F(ContactTreeTest, SwitchingGroupsModeTwiceGivesBackTheSameItems) {
  window->onProtocolConnected(service(PROTOCOL_JABBER));
  // With online-only on, the two rebuilds also have to leave Bob out and not just move items
  // around.
  window->setOnlineOnly(true);
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_JABBER, "a@x", "Ann", STATUS_ONLINE, "g1", "Friends"));
  window->addContact(contact(PROTOCOL_JABBER, "b@x", "Bob", STATUS_OFFLINE, "g1", "Friends"));
  window->addContact(contact(PROTOCOL_JABBER, "c@x", "Cy", STATUS_BUSY, "g2", "Work"));
  // This service is not connected, yet the contact gets an item because its own status is away. It
  // has no name, so its label is the id.
  window->addContact(contact(PROTOCOL_ICQ, "5", "", STATUS_AWAY, "g9", "Old"));
  const std::string grouped = treeDump();
  EXPECT_EQ(grouped,
            "Friends [8]\n"
            "  Ann [41]\n"
            "Work [8]\n"
            "  Cy [42]\n"
            "Old [2]\n"
            "  5 [21]\n");

  window->setGroupsMode(false);
  EXPECT_FALSE(settings().getWithGroups());
  // The three visible contacts without their three groups.
  EXPECT_EQ(tree().itemCount(), 3);
  EXPECT_EQ(itemWithText(u"Bob"), nullptr);
  EXPECT_EQ(tree().parentOf(itemWithText(u"Cy")), nullptr);

  window->setGroupsMode(true);
  EXPECT_TRUE(settings().getWithGroups());
  // The three groups and three contacts are back, six items as in the first dump.
  EXPECT_EQ(tree().itemCount(), 6);
  for (const char16_t* name : {u"Ann", u"Cy", u"5"}) {
    HTREEITEM item = itemWithText(name);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(tree().parentOf(item), nullptr);
    CByteStringBuf<128> id;
    bool linked = false;
    // Services are numbered from 1. The rebuild makes new items, so each new handle has to be
    // linked to a contact id in one of the services' maps; an item without a link could not be
    // traced back to its contact.
    for (std::int32_t p = 1; p <= CMainWindow::PROTOCOL_COUNT; ++p) {
      linked = linked || window->itemIdMap(p).find(item, &id);
    }
    EXPECT_TRUE(linked);
  }
}

TEST_F(ContactTreeTest, SelectedContactIsTheStoredRecordOfTheSelectedContactItem) {
  window->setGroupsMode(true);
  window->addContact(contact(PROTOCOL_YAHOO, "yo", "Yo"));
  HTREEITEM group = itemWithText(u"Friends");
  ASSERT_TRUE(tree().selectItem(group));
  // A group is not a contact, so a selected group gives null and callers have to be ready for
  // that.
  EXPECT_EQ(window->selectedContact(), nullptr);
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Yo")));
  ASSERT_NE(window->selectedContact(), nullptr);
  EXPECT_EQ(str(window->selectedContact()->getContactId()), "yo");
  EXPECT_EQ(window->selectedContact()->getProtocol(), PROTOCOL_YAHOO);
}

TEST_F(ContactTreeTest, AnIdLongerThanTheLabelIsShownCut) {
  // The id is as long as a contact record allows, which is more than a tree label shows.
  const std::string id(CContactRecord::CONTACT_ID_CAPACITY, 'z');
  window->addContact(contact(PROTOCOL_JABBER, id.c_str(), ""));
  HTREEITEM item = tree().firstChildOf(nullptr);
  ASSERT_NE(item, nullptr);
  const CWStringBuf<260> text = tree().itemText(item);
  // 259 characters and the terminating zero fill the 260 of the buffer.
  EXPECT_EQ(text.length(), 259);
  EXPECT_EQ(ustr(text), std::u16string(259, u'z'));
  // The cut affects the label alone; the contact is still found by its full id.
  EXPECT_TRUE(window->isContactListed(contact(PROTOCOL_JABBER, id.c_str())));
}

}  // namespace
}  // namespace main_window_test
