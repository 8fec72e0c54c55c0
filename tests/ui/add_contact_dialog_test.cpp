#include "ui/add_contact_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts_dialog_fixture.h"
#include "core/session_codes.h"

namespace {

using namespace dialog_test;

// The icon styles of a Windows message box, MB_ICONSTOP (0x10) and MB_ICONEXCLAMATION (0x30),
// compared with the second value of each posted message.
constexpr std::int32_t kStop = 16;
constexpr std::int32_t kExclamation = 48;
// The id of a group that the dialog leaves out of its list. A test that adds it expects no
// "Unsorted" row.
constexpr char kUnsorted[] = "***Unsorted_Vux_group_id***<.><.>";

class AddContactDialogTest : public AccountsFixture {
 protected:
  // A group of the service as the contact list keeps it: the record of a contact in it.
  void addGroup(std::int32_t protocol, const std::string& id, const std::string& name) {
    // The map is keyed by group id and its value is a contact record, so the group's name is
    // carried by a member. Adding the same id again replaces the entry.
    CContactRecord record(protocol);
    record.setContactId(bytes("someone-in-" + id));
    record.setName(bytes("Someone"));
    record.setGroupId(bytes(id));
    record.setGroupName(bytes(name));
    owner.groups[protocol].insertOrReplace(bytes(id), record);
  }

  // Runs the dialog pushed on the modal window stack, as its caller does.
  INT_PTR runPushed(CAddContactDialog& dialog) {
    // The entry has to be on the stack before run(), because the dialog takes it off when it ends.
    const std::int32_t serial = pushModalWindow(MODAL_ADD_CONTACT, &dialog);
    const INT_PTR result = dialog.run();
    // Counted before the cleanup below, which would otherwise hide an entry the dialog failed to
    // pop. The check does not stop the test, so the cleanup still runs and no entry keeps pointing
    // at a destroyed dialog.
    EXPECT_EQ(host.stack.count(), 0) << "the dialog pops its entry whenever it ends";
    dropModalWindowIfLeft(serial, &dialog);
    return result;
  }
};

TEST_F(AddContactDialogTest, OffersTheConnectedServicesAndStartsOnAKnownContact) {
  owner.connected = {PROTOCOL_MSN, PROTOCOL_JABBER};
  addGroup(PROTOCOL_JABBER, "g1", "Friends");
  // The bytes C3 A9 are UTF-8 for one letter, so the list below must show u00e9 and not two
  // characters. The q after them is no hex digit and ends the escape.
  addGroup(PROTOCOL_JABBER, "g2", "Work \xc3\xa9quipe");
  addGroup(PROTOCOL_JABBER, kUnsorted, "Unsorted");
  CContactRecord known(PROTOCOL_JABBER);
  known.setContactId(bytes("peer@example.org"));
  known.setEventCode(EVENT_AUTHORIZATION_REQUEST);
  CAddContactDialog dialog(&owner);
  dialog.setContact(known);
  // The dialog is already the current one here, before run() has made a window.
  EXPECT_EQ(CAddContactDialog::current(), &dialog);
  then([&](HWND shown) {
    EXPECT_EQ(windowText(shown), u"Vux");
    HWND services = GetDlgItem(shown, CAddContactDialog::PROTOCOL_LIST_ITEM);
    EXPECT_EQ(listItems(services), (std::vector<std::u16string>{u"MSN", u"Jabber"}));
    // The protocol travels as item data because a row number depends on which services are
    // connected: here row 0 is MSN and row 1 is Jabber.
    EXPECT_EQ(SendMessageW(services, LB_GETITEMDATA, 0, 0), PROTOCOL_MSN);
    EXPECT_EQ(SendMessageW(services, LB_GETITEMDATA, 1, 0), PROTOCOL_JABBER);
    EXPECT_EQ(selection(services), 1);
    EXPECT_EQ(itemText(shown, CAddContactDialog::CONTACT_ID_ITEM), u"peer@example.org");
    HWND groups = GetDlgItem(shown, CAddContactDialog::GROUP_LIST_ITEM);
    // Three groups were added, but the unsorted one is dropped and Jabber's empty no-group item
    // comes last.
    EXPECT_EQ(listItems(groups), (std::vector<std::u16string>{u"Friends", u"Work \u00e9quipe", u""}));
    EXPECT_EQ(selection(groups), 0);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(shown, CAddContactDialog::NICKNAME_ITEM)));
    EXPECT_EQ(platform::softKeyLabel(1), u"OK");
    // The step has to close the dialog itself, or run() would not return.
    command(shown, CAddContactDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runPushed(dialog), 0);
  EXPECT_FALSE(dialog.isConfirmed());
}

// Each service shows its own groups, the nickname only where the service has nicknames, and
// the id box in numbers for ICQ.
TEST_F(AddContactDialogTest, ChoosingAServiceFitsTheBoxesToIt) {
  owner.connected = {PROTOCOL_ICQ, PROTOCOL_AOL, PROTOCOL_MSN, PROTOCOL_YAHOO, PROTOCOL_JABBER,
                     PROTOCOL_GOOGLE_TALK};
  // Relies on the protocol constants being consecutive, 1 for ICQ up to 6 for Google Talk. The
  // group names and the row numbers below are derived from them.
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    addGroup(protocol, "g" + std::to_string(protocol), "Group " + std::to_string(protocol));
  }
  // Static because a lambda used as a window procedure cannot capture. The list is cleared since
  // statics outlive one run of the test.
  static std::vector<LPARAM> modes;
  static WNDPROC previous = nullptr;
  modes.clear();
  CAddContactDialog dialog(&owner);
  then([&](HWND shown) {
    HWND id = GetDlgItem(shown, CAddContactDialog::CONTACT_ID_ITEM);
    // Hooks the id box before the first choice so that no mode change is missed. Every message is
    // passed on to the former procedure, which keeps the box working.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        id, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == EM_SETINPUTMODE) modes.push_back(lp);
          return CallWindowProcW(previous, w, m, wp, lp);
        })));
    const struct {
      std::int32_t protocol;
      bool nickname;
      std::vector<std::u16string> groups;
    } expected[] = {
        {PROTOCOL_ICQ, true, {u"Group 1"}},          {PROTOCOL_AOL, false, {u"Group 2"}},
        {PROTOCOL_MSN, true, {u"Group 3"}},          {PROTOCOL_YAHOO, false, {u"Group 4"}},
        {PROTOCOL_JABBER, true, {u"Group 5", u""}}, {PROTOCOL_GOOGLE_TALK, true, {u"Group 6", u""}},
    };
    for (const auto& e : expected) {
      SCOPED_TRACE(e.protocol);
      // With all six services connected the rows follow the constants, so Yahoo!, protocol 4, is
      // row 3.
      choose(shown, CAddContactDialog::PROTOCOL_LIST_ITEM, e.protocol - 1);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(shown, CAddContactDialog::NICKNAME_ITEM)) != FALSE, e.nickname);
      EXPECT_EQ(IsWindowVisible(GetDlgItem(shown, CAddContactDialog::NICKNAME_LABEL_ITEM)) != FALSE,
                e.nickname);
      EXPECT_EQ(listItems(GetDlgItem(shown, CAddContactDialog::GROUP_LIST_ITEM)), e.groups);
    }
    command(shown, CAddContactDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runPushed(dialog), 0);
  // One mode per choice, in the order chosen: 2, the numeric mode, for ICQ and 3 for the other
  // five. Anything sent before the hook was in place is not counted.
  EXPECT_EQ(modes, (std::vector<LPARAM>{2, 3, 3, 3, 3, 3}));
}

// One row of the table: what is typed and chosen, then either the expected refusal or the expected
// contact. A refused row leaves the last four fields empty, as the test returns before reading
// them.
struct AddCase {
  const char* name;
  std::int32_t protocol;
  std::u16string id;
  std::u16string nickname;
  // Row in the group list: 0 is Friends, 1 the empty item that only Jabber and Google Talk have.
  int groupIndex;
  PostedMessage message;  // {0, 0}: accepted
  // Accepted: the contact as filled.
  std::string contactId;
  std::string contactName;
  std::string groupId;
  std::string groupName;
};

// The base is already a gtest fixture, so only the parameter interface is added. This keeps
// addGroup() and runPushed() usable here.
class AddContactDialogOkTest : public AddContactDialogTest,
                               public ::testing::WithParamInterface<AddCase> {};

// OK with one service's group list of "Friends" (id g1) and, for Jabber and Google Talk, the
// empty no-group item after it; the own login of every service is own@example.com.
TEST_P(AddContactDialogOkTest, ChecksTheInputAndFillsTheContact) {
  const AddCase& c = GetParam();
  owner.connected = {c.protocol};
  addGroup(c.protocol, "g1", "Friends");
  storeAccount(c.protocol, "own@example.com", "pw", "example.com", 5222);
  CContactRecord known(c.protocol);
  // A marker that shows whether OK writes the group name: it survives for MSN, while the no-group
  // rows replace it with an empty one.
  known.setGroupName(bytes("kept"));
  CAddContactDialog dialog(&owner);
  dialog.setContact(known);
  then([&](HWND shown) {
    setText(shown, CAddContactDialog::CONTACT_ID_ITEM, c.id);
    setText(shown, CAddContactDialog::NICKNAME_ITEM, c.nickname);
    // LB_SETCURSEL sends the parent no selection notice, so the expected group can only come from
    // OK reading the list's selection itself.
    SendMessageW(GetDlgItem(shown, CAddContactDialog::GROUP_LIST_ITEM), LB_SETCURSEL,
                 static_cast<WPARAM>(c.groupIndex), 0);
    command(shown, CAddContactDialog::COMMAND_OK);
    // An accepted OK has ended the dialog, so nothing may touch its window after this point.
    if (c.message.stringId == 0) return;
    EXPECT_EQ(owner.messages, std::vector<PostedMessage>{c.message});
    // After a refusal the same window is still open with the typed id intact, and it needs the
    // Cancel below to end.
    EXPECT_EQ(dialog.hwnd(), shown);
    EXPECT_EQ(itemText(shown, CAddContactDialog::CONTACT_ID_ITEM), c.id);
    EXPECT_FALSE(dialog.isConfirmed());
    command(shown, CAddContactDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runPushed(dialog), 0);
  if (c.message.stringId != 0) {
    EXPECT_FALSE(dialog.isConfirmed());
    return;
  }
  EXPECT_TRUE(owner.messages.empty());
  ASSERT_TRUE(dialog.isConfirmed());
  const CContactRecord& added = dialog.getContact();
  EXPECT_EQ(added.getProtocol(), c.protocol);
  EXPECT_EQ(str(added.getContactId()), c.contactId);
  EXPECT_EQ(str(added.getName()), c.contactName);
  EXPECT_EQ(str(added.getGroupId()), c.groupId);
  EXPECT_EQ(str(added.getGroupName()), c.groupName);
}

// For characters of several bytes, which the count-and-char constructor of std::string cannot
// repeat.
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::u16string kLongName(60, u'\u00e9');  // 60 characters, 120 bytes of UTF-8

// The accepted rows come first, then the refusals. The nickname rows bracket the record's limit:
// 50 accented letters (100 bytes) pass and 60 (120 bytes) do not, while ICQ already refuses 21
// plain letters. Letters pass as an ICQ id, though its box is set to numbers. A character beyond
// Latin-1 in the id has its own message, 40290, apart from the 40131 of a malformed id. The lambda
// at the end turns the name field into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AddContactDialogOkTest,
    ::testing::Values(
        // The group name: the item's text for ICQ and AOL, the group id for Yahoo!, Jabber and
        // Google Talk, and MSN keeps what the caller's record had.
        AddCase{"Icq", PROTOCOL_ICQ, u"123456", u"Ann", 0, {0, 0}, "123456", "Ann", "g1", "Friends"},
        AddCase{"IcqLettersAccepted", PROTOCOL_ICQ, u"abc", u"", 0, {0, 0}, "abc", "abc", "g1", "Friends"},
        AddCase{"Aol", PROTOCOL_AOL, u"John Smith", u"", 0, {0, 0}, "John Smith", "John Smith", "g1", "Friends"},
        AddCase{"Msn", PROTOCOL_MSN, u"ann@example.com", u"Ann \u00e9", 0, {0, 0}, "ann@example.com",
                "Ann \xc3\xa9", "g1", "kept"},
        AddCase{"YahooMailDomainCut", PROTOCOL_YAHOO, u"joe@yahoo.com", u"", 0, {0, 0}, "joe",
                "joe@yahoo.com", "g1", "g1"},
        AddCase{"YahooOtherDomainKept", PROTOCOL_YAHOO, u"joe@example.com", u"", 0, {0, 0},
                "joe@example.com", "joe@example.com", "g1", "g1"},
        AddCase{"JabberGroup", PROTOCOL_JABBER, u"peer@example.org", u"Peer", 0, {0, 0},
                "peer@example.org", "Peer", "g1", "g1"},
        AddCase{"JabberNoGroup", PROTOCOL_JABBER, u"peer@example.org", u"", 1, {0, 0},
                "peer@example.org", "peer@example.org", "", ""},
        AddCase{"GoogleNoGroup", PROTOCOL_GOOGLE_TALK, u"peer@gmail.com", u"", 1, {0, 0},
                "peer@gmail.com", "peer@gmail.com", "", ""},
        AddCase{"MsnNicknameAtTheRecordsRoom", PROTOCOL_MSN, u"ann@example.com", std::u16string(50, u'\u00e9'),
                0, {0, 0}, "ann@example.com", repeat("\xc3\xa9", 50), "g1", "kept"},
        // Refusals.
        AddCase{"IcqTooLong", PROTOCOL_ICQ, std::u16string(21, u'1'), u"", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"IcqSpace", PROTOCOL_ICQ, u"123 456", u"", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"EmptyId", PROTOCOL_JABBER, u"", u"Nobody", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"JabberColon", PROTOCOL_JABBER, u"a:b@example.org", u"", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"JabberQuote", PROTOCOL_JABBER, u"a\"b@example.org", u"", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"AolLeadingDigit", PROTOCOL_AOL, u"1x", u"", 0, {40131, kStop}, "", "", "", ""},
        AddCase{"IdBeyondLatin1", PROTOCOL_JABBER, u"\u0142@example.org", u"", 0, {40290, kExclamation}, "", "", "", ""},
        AddCase{"MsnNotAnAddress", PROTOCOL_MSN, u"ann", u"", 0, {40244, kExclamation}, "", "", "", ""},
        AddCase{"GoogleNotAnAddress", PROTOCOL_GOOGLE_TALK, u"ann", u"", 0, {40244, kExclamation}, "", "", "", ""},
        AddCase{"IcqNicknameTooLong", PROTOCOL_ICQ, u"123456", std::u16string(21, u'n'), 0,
                {40245, kExclamation}, "", "", "", ""},
        AddCase{"NicknameBeyondTheRecordsRoom", PROTOCOL_MSN, u"ann@example.com", kLongName, 0,
                {40245, kExclamation}, "", "", "", ""},
        AddCase{"OwnAccount", PROTOCOL_MSN, u"own@example.com", u"", 0, {40220, kExclamation}, "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A service whose only group is the unsorted one has nothing to offer, except Jabber and
// Google Talk, whose contacts may have no group at all.
TEST_F(AddContactDialogTest, WithoutAGroupOnlyJabberAndGoogleTalkCanAdd) {
  for (std::int32_t protocol : {PROTOCOL_MSN, PROTOCOL_JABBER}) {
    SCOPED_TRACE(protocol);
    // The owner is shared by both passes, so the messages and groups of the MSN pass must not
    // reach the Jabber one.
    owner.messages.clear();
    owner.connected = {protocol};
    owner.groups.clear();
    addGroup(protocol, kUnsorted, "Unsorted");
    CAddContactDialog dialog(&owner);
    then([&](HWND shown) {
      setText(shown, CAddContactDialog::CONTACT_ID_ITEM, u"peer@example.org");
      command(shown, CAddContactDialog::COMMAND_OK);
      // For Jabber the OK was accepted with no group chosen by the step, and the dialog is gone.
      if (protocol == PROTOCOL_JABBER) return;
      EXPECT_TRUE(listItems(GetDlgItem(shown, CAddContactDialog::GROUP_LIST_ITEM)).empty());
      // The lack of a group has its own message, 40130, and is reported even though the id is a
      // valid address.
      EXPECT_EQ(owner.messages, (std::vector<PostedMessage>{{40130, kStop}}));
      command(shown, CAddContactDialog::COMMAND_CANCEL);
    });
    EXPECT_EQ(runPushed(dialog), 0);
    EXPECT_EQ(dialog.isConfirmed(), protocol == PROTOCOL_JABBER);
  }
}

// Each pass hides one resource and leaves the other. No step is queued, since run() must return -1
// without waiting for input.
TEST_F(AddContactDialogTest, AMissingTemplateOrMenuBarEndsAtOnceAndLeavesNoEntry) {
  const struct {
    std::uint32_t type;
    std::uint32_t id;
  } missing[] = {{kResourceTypeDialog, CAddContactDialog::TEMPLATE_ID},
                 {kResourceTypeMenuBar, CAddContactDialog::MENU_BAR_ID}};
  owner.connected = {PROTOCOL_MSN};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.type);
    useLibraryWithout(m.type, m.id);
    CAddContactDialog dialog(&owner);
    // Pushed by hand because runPushed() demands that the dialog has popped its entry itself. Here
    // the stack is counted after the caller's cleanup, so either of them may have removed it.
    const std::int32_t serial = pushModalWindow(MODAL_ADD_CONTACT, &dialog);
    EXPECT_EQ(dialog.run(), -1);
    dropModalWindowIfLeft(serial, &dialog);
    EXPECT_EQ(host.stack.count(), 0);
    EXPECT_FALSE(dialog.isConfirmed());
    EXPECT_EQ(dialog.hwnd(), nullptr);
  }
}

}  // namespace
