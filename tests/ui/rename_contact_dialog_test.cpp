/*
 * Runs the rename dialog from construction to its result and checks which contact it hands back. A
 * step given to then() before run() works on the open window, types a name and presses OK or
 * Cancel. A result of 0 from run() covers both OK and Cancel, so isConfirmed() alone tells them
 * apart, while -1 means that the dialog could not be set up. Only a confirmed dialog carries the
 * new name in getContact().
 */
#include "ui/rename_contact_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accounts_dialog_fixture.h"
#include "core/session_codes.h"

namespace {

using namespace dialog_test;

constexpr std::int32_t kExclamation = 48;

class RenameContactDialogTest : public AccountsFixture {
 protected:
  // Each record gets the group "g1", so a test can see that a rename keeps the fields the dialog
  // does not edit.
  static CContactRecord contactOf(std::int32_t protocol, const std::string& id,
                                  const std::string& name) {
    CContactRecord record(protocol);
    record.setContactId(bytes(id));
    record.setName(bytes(name));
    record.setGroupId(bytes("g1"));
    return record;
  }
};

TEST_F(RenameContactDialogTest, ShowsTheContactAndTakesTheTrimmedNewName) {
  CRenameContactDialog dialog(contactOf(PROTOCOL_JABBER, "peer@example.org", "P\xc3\xa9ter"), &owner);
  // The constructor alone makes this dialog the current one, before run() is called, and it stays
  // so after run() has returned.
  EXPECT_EQ(CRenameContactDialog::current(), &dialog);
  then([&](HWND shown) {
    EXPECT_EQ(windowText(shown), u"Vux");
    EXPECT_EQ(itemText(shown, CRenameContactDialog::CONTACT_ID_ITEM), u"peer@example.org");
    EXPECT_EQ(itemText(shown, CRenameContactDialog::NAME_ITEM), u"P\u00e9ter");
    EXPECT_EQ(itemText(shown, CRenameContactDialog::NEW_NAME_ITEM), u"P\u00e9ter");
    // The outer spaces go and the rest is stored as UTF-8: U+0141 becomes the bytes C5 81.
    setText(shown, CRenameContactDialog::NEW_NAME_ITEM, u"  \u0141ukasz  ");
    EXPECT_TRUE(platform::pressSoftKey(1));  // OK
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_TRUE(owner.messages.empty());
  ASSERT_TRUE(dialog.isConfirmed());
  EXPECT_EQ(str(dialog.getContact().getName()), "\xc5\x81ukasz");
  EXPECT_EQ(str(dialog.getContact().getContactId()), "peer@example.org");
  EXPECT_EQ(dialog.getContact().getProtocol(), PROTOCOL_JABBER);
  EXPECT_EQ(str(dialog.getContact().getGroupId()), "g1");
  EXPECT_EQ(CRenameContactDialog::current(), &dialog);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct RenameCase {
  const char* name;
  std::int32_t protocol;
  std::u16string typed;
  bool accepted;
};

class RenameContactDialogNameTest : public RenameContactDialogTest,
                                    public ::testing::WithParamInterface<RenameCase> {};

// A refused name leaves the dialog open with the message; Cancel then ends it unconfirmed
// with the old name.
TEST_P(RenameContactDialogNameTest, RefusesEmptyAndTooLongNames) {
  const RenameCase& c = GetParam();
  CRenameContactDialog dialog(contactOf(c.protocol, "12345", "Old"), &owner);
  then([&](HWND shown) {
    setText(shown, CRenameContactDialog::NEW_NAME_ITEM, c.typed);
    command(shown, CRenameContactDialog::COMMAND_OK);
    // An accepted name ends the dialog by itself, so no Cancel is needed.
    if (c.accepted) return;
    EXPECT_EQ(owner.messages, (std::vector<PostedMessage>{{40245, kExclamation}}));
    EXPECT_EQ(dialog.hwnd(), shown);
    EXPECT_FALSE(dialog.isConfirmed());
    command(shown, CRenameContactDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(dialog.isConfirmed(), c.accepted);
  if (!c.accepted) {
    EXPECT_EQ(str(dialog.getContact().getName()), "Old");
  }
}

// The limit counts after trimming: 2 + 20 + 2 typed units leave 20 for ICQ and pass, while 21
// fail. For MSN it is 100 bytes of UTF-8, where U+00E9 takes two: 50 of them make 100 and pass, 51
// make 102 and fail.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameContactDialogNameTest,
    ::testing::Values(RenameCase{"OnlySpaces", PROTOCOL_MSN, u"    ", false},
                      RenameCase{"Empty", PROTOCOL_MSN, u"", false},
                      RenameCase{"Icq20", PROTOCOL_ICQ, std::u16string(20, u'n'), true},
                      RenameCase{"Icq21", PROTOCOL_ICQ, std::u16string(21, u'n'), false},
                      RenameCase{"Icq20WithSpacesAround", PROTOCOL_ICQ, u"  " + std::u16string(20, u'n') + u"  ", true},
                      RenameCase{"Msn100Bytes", PROTOCOL_MSN, std::u16string(50, u'\u00e9'), true},
                      // The record keeps 100 bytes of UTF-8; the name is not cut inside.
                      RenameCase{"Msn102Bytes", PROTOCOL_MSN, std::u16string(51, u'\u00e9'), false},
                      RenameCase{"LongerThanTheBox", PROTOCOL_MSN, std::u16string(200, u'n'), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenameContactDialogTest, CancelAndAFailedSetUpLeaveTheContactAsItWas) {
  {
    CRenameContactDialog dialog(contactOf(PROTOCOL_MSN, "ann@example.com", "Ann"), &owner);
    then([&](HWND shown) {
      setText(shown, CRenameContactDialog::NEW_NAME_ITEM, u"Anne");
      EXPECT_TRUE(platform::pressSoftKey(2));  // Cancel
    });
    EXPECT_EQ(dialog.run(), 0);
    EXPECT_FALSE(dialog.isConfirmed());
    EXPECT_EQ(str(dialog.getContact().getName()), "Ann");
  }
  const struct {
    std::uint32_t type;
    std::uint32_t id;
  } missing[] = {{kResourceTypeDialog, CRenameContactDialog::TEMPLATE_ID},
                 {kResourceTypeMenuBar, CRenameContactDialog::MENU_BAR_ID}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.type);
    // Each round lacks one resource, the template or the menu bar. Either way run() must return -1
    // and leave no window, so no step is queued with then().
    useLibraryWithout(m.type, m.id);
    CRenameContactDialog dialog(contactOf(PROTOCOL_MSN, "ann@example.com", "Ann"), &owner);
    EXPECT_EQ(dialog.run(), -1);
    EXPECT_FALSE(dialog.isConfirmed());
    EXPECT_EQ(dialog.hwnd(), nullptr);
  }
}

}  // namespace
