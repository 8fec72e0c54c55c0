/*
 * Drives the accounts dialog through its windows and compares what it leaves in the settings, the
 * settings file and its own result methods. A typical test stores accounts, queues a step with
 * then() and calls runDialog, which returns once the step has closed the dialog; the stored
 * accounts are checked after that. Messages the dialog posts are collected by owner. A page is
 * checked when it is saved or left for another service, its edits stay in the dialog until a save
 * command, and the list index of a service is its protocol number minus one.
 */
#include "ui/accounts_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accounts_dialog_fixture.h"
#include "core/session_codes.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace dialog_test;

// The style posted along with each refusal; the host records it beside the string id, and the
// tests compare both.
constexpr std::int32_t kExclamation = 48;

class AccountsDialogTest : public AccountsFixture {
 protected:
  // Runs the dialog on protocol; each step gets the dialog window.
  INT_PTR runDialog(CAccountsDialog& dialog) {
    // The dialog has to get the settings before it runs, since it fills its pages from them and
    // stores into them.
    dialog.setSettings(settings.get());
    return dialog.run();
  }
};

TEST_F(AccountsDialogTest, OpensOnTheStoredAccountOfTheServiceAskedFor) {
  storeAccount(PROTOCOL_MSN, "me@example.com", "secret", "msn.example.com", 1864);
  CAccountsDialog dialog(PROTOCOL_MSN, &owner);
  EXPECT_EQ(CAccountsDialog::current(), &dialog);
  then([&](HWND shown) {
    EXPECT_EQ(windowText(shown), u"Vux");
    HWND list = GetDlgItem(shown, CAccountsDialog::PROTOCOL_LIST_ITEM);
    EXPECT_EQ(listItems(list), (std::vector<std::u16string>{u"ICQ", u"AOL", u"MSN", u"Yahoo!",
                                                             u"Jabber", u"Google Talk"}));
    // The list starts at index 0 and the protocols at 1, so MSN, protocol 3, is the item at index
    // 2.
    EXPECT_EQ(selection(list), PROTOCOL_MSN - 1);
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"me@example.com");
    EXPECT_EQ(itemText(shown, CAccountsDialog::PASSWORD_ITEM), u"secret");
    EXPECT_EQ(itemText(shown, CAccountsDialog::HOST_ITEM), u"msn.example.com");
    EXPECT_EQ(itemText(shown, CAccountsDialog::PORT_ITEM), u"1864");
    // The SSL box is part of the template for all services but is shown only on the Jabber page.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(shown, CAccountsDialog::SSL_ITEM)));
    EXPECT_EQ(platform::menuBarOf(shown), dialog.menuBar());
    EXPECT_EQ(platform::softKeyLabel(1), u"Save");
    command(shown, CAccountsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  EXPECT_FALSE(dialog.isSaveAndConnect());
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

// The password box shows stars on the screen, never the password.
TEST_F(AccountsDialogTest, ThePasswordIsMaskedOnTheScreen) {
  storeAccount(PROTOCOL_JABBER, "me@example.org", "hunter2", "example.org", 5222);
  CAccountsDialog dialog(PROTOCOL_JABBER, &owner);
  then([&](HWND shown) {
    HWND password = GetDlgItem(shown, CAccountsDialog::PASSWORD_ITEM);
    EXPECT_NE(GetWindowLongW(password, GWL_STYLE) & ES_PASSWORD, 0);
    // Clearing the log and repainting the whole dialog leaves only this one screen update to look
    // at.
    vux::gdi::clearPaintLog();
    InvalidateRect(shown, nullptr, TRUE);
    platform::paintScreen();
    bool starsDrawn = false;
    for (const vux::gdi::PaintRecord& record : vux::gdi::paintLog()) {
      // Other kinds of paint records carry no text to compare. In the text records of every window
      // the password must not appear; the stars count only when the password box drew them, seven
      // for the seven letters of the password.
      if (record.kind != vux::gdi::PaintRecord::Kind::Text) continue;
      EXPECT_EQ(record.text.find(u"hunter2"), std::u16string::npos) << "drawn in the clear";
      if (record.window == password && record.text == u"*******") starsDrawn = true;
    }
    EXPECT_TRUE(starsDrawn);
    command(shown, CAccountsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
}

// Names the one field a page case types into; the test turns it into the id of the control.
enum class Field { Login, Password, Host, Port };

// One field typed into the page of one service, with the expected outcome. A message other than 0
// is the string id of the refusal, and stored is then not looked at.
struct PageCase {
  const char* name;
  std::int32_t protocol;
  Field field;
  std::u16string typed;
  std::int32_t message;  // 0: accepted
  std::string stored;    // accepted: the field as stored (the port in decimal)
};

class AccountsDialogPageTest : public AccountsDialogTest,
                               public ::testing::WithParamInterface<PageCase> {};

// A page is saved with one field as typed and the others valid; a refused page shows its
// message, stays open with the text as typed, and stores nothing.
TEST_P(AccountsDialogPageTest, SavesAValidPageAndRefusesAnInvalidOne) {
  const PageCase& c = GetParam();
  // The login is left empty because an empty login is accepted. A case for another field is
  // therefore judged by that field alone. The remaining values differ from the typed ones, so a
  // write that should not happen would show.
  storeAccount(c.protocol, "", "old", "old.example.com", 4000);
  const std::string fileBefore = settingsFile();
  CAccountsDialog dialog(c.protocol, &owner);
  then([&](HWND shown) {
    const int id = c.field == Field::Login      ? CAccountsDialog::LOGIN_ITEM
                   : c.field == Field::Password ? CAccountsDialog::PASSWORD_ITEM
                   : c.field == Field::Host     ? CAccountsDialog::HOST_ITEM
                                                : CAccountsDialog::PORT_ITEM;
    setText(shown, id, c.typed);
    EXPECT_TRUE(platform::pressSoftKey(1));  // Save, handled by the loop
    // An accepted page closes the dialog, so there is no further step to queue.
    if (c.message == 0) return;
    // This step runs after the soft key has been handled, when the outer step has already
    // returned. id and shown are locals of that outer step and are therefore captured by value.
    then([&, id, shown](HWND again) {
      EXPECT_EQ(owner.messages, (std::vector<PostedMessage>{{c.message, kExclamation}}));
      EXPECT_EQ(again, shown);
      EXPECT_EQ(itemText(again, id), c.typed);
      command(again, CAccountsDialog::COMMAND_CANCEL);
    });
  });
  EXPECT_EQ(runDialog(dialog), 0);

  const auto account = loadAccount(c.protocol);
  // A refusal must leave both the account in the settings and the bytes of the file as they were
  // before the dialog opened.
  if (c.message != 0) {
    EXPECT_EQ(str(account->getLogin()), "");
    EXPECT_EQ(str(account->getPassword()), "old");
    EXPECT_EQ(str(account->getHost()), "old.example.com");
    EXPECT_EQ(account->getPort(), 4000);
    EXPECT_EQ(settingsFile(), fileBefore) << "nothing is written";
    return;
  }
  EXPECT_TRUE(owner.messages.empty());
  // Only the typed field is compared; the port is turned into decimal text so that all cases can
  // keep their expected value as a string.
  switch (c.field) {
    case Field::Login: EXPECT_EQ(str(account->getLogin()), c.stored); break;
    case Field::Password: EXPECT_EQ(str(account->getPassword()), c.stored); break;
    case Field::Host: EXPECT_EQ(str(account->getHost()), c.stored); break;
    case Field::Port: EXPECT_EQ(std::to_string(account->getPort()), c.stored); break;
  }
}

// Texts at the limit of 35 characters for passwords and hosts, and one character beyond it.
const std::u16string k35(35, u'p');
const std::u16string k36(36, u'p');
// 31 letters and the four characters of ".org" make 35; the next one has 32 letters and so 36.
const std::u16string kHost35 = std::u16string(31, u'h') + u".org";
const std::u16string kHost36 = std::u16string(32, u'h') + u".org";

// Most cases come in pairs around a limit. ICQ numbers run from 10000 to 2147483646, so 9999 and
// 2147483647 are refused. A port has at most five characters and the value 65535: "001863" is
// refused for its length although it reads as 1863. An empty port is replaced by the default of
// the service, 1863 for MSN. A password is kept as Latin-1, one byte per character, so the
// accented letter is stored as e9, and a character outside that set is refused.
INSTANTIATE_TEST_SUITE_P(
    Pages, AccountsDialogPageTest,
    ::testing::Values(
        // ICQ numbers.
        PageCase{"IcqFiveDigits", PROTOCOL_ICQ, Field::Login, u"10000", 0, "10000"},
        PageCase{"IcqHighest", PROTOCOL_ICQ, Field::Login, u"2147483646", 0, "2147483646"},
        PageCase{"IcqFourDigits", PROTOCOL_ICQ, Field::Login, u"9999", 40239, ""},
        PageCase{"IcqBelowTenThousand", PROTOCOL_ICQ, Field::Login, u"09999", 40239, ""},
        PageCase{"IcqElevenDigits", PROTOCOL_ICQ, Field::Login, u"12345678901", 40239, ""},
        PageCase{"IcqTooHigh", PROTOCOL_ICQ, Field::Login, u"2147483647", 40239, ""},
        PageCase{"IcqSpace", PROTOCOL_ICQ, Field::Login, u"123 456", 40239, ""},
        // E-mail services.
        PageCase{"MsnAddress", PROTOCOL_MSN, Field::Login, u"me@example.com", 0, "me@example.com"},
        PageCase{"MsnSpaceIsInvalidFirst", PROTOCOL_MSN, Field::Login, u"m e@example.com", 40239, ""},
        PageCase{"MsnNoAt", PROTOCOL_MSN, Field::Login, u"me", 40244, ""},
        PageCase{"GoogleNoAt", PROTOCOL_GOOGLE_TALK, Field::Login, u"me", 40244, ""},
        // AOL screen names.
        PageCase{"AolSpaceBetweenLetters", PROTOCOL_AOL, Field::Login, u"John Smith", 0, "John Smith"},
        PageCase{"AolLeadingDigit", PROTOCOL_AOL, Field::Login, u"1john", 40239, ""},
        PageCase{"AolAddress", PROTOCOL_AOL, Field::Login, u"1john@example.com", 0, "1john@example.com"},
        // Jabber ids.
        PageCase{"JabberId", PROTOCOL_JABBER, Field::Login, u"me@example.org", 0, "me@example.org"},
        PageCase{"JabberColon", PROTOCOL_JABBER, Field::Login, u"me:x@example.org", 40239, ""},
        PageCase{"JabberAmpersand", PROTOCOL_JABBER, Field::Login, u"m&e@example.org", 40239, ""},
        PageCase{"JabberAngle", PROTOCOL_JABBER, Field::Login, u"me<@example.org", 40239, ""},
        // Yahoo! ids lose the Yahoo! mail domain only.
        PageCase{"YahooMailAddress", PROTOCOL_YAHOO, Field::Login, u"joe@yahoo.com", 0, "joe"},
        PageCase{"YahooOtherDomain", PROTOCOL_YAHOO, Field::Login, u"joe@example.com", 0, "joe@example.com"},
        PageCase{"EmptyLoginIsStored", PROTOCOL_MSN, Field::Login, u"", 0, ""},
        PageCase{"LoginLongerThanTheBox", PROTOCOL_AOL, Field::Login, std::u16string(104, u'a'), 40239, ""},
        // Ports.
        PageCase{"PortHighest", PROTOCOL_MSN, Field::Port, u"65535", 0, "65535"},
        PageCase{"PortEmptyIsTheDefault", PROTOCOL_MSN, Field::Port, u"", 0, "1863"},
        PageCase{"PortSixCharacters", PROTOCOL_MSN, Field::Port, u"001863", 40252, ""},
        PageCase{"PortTooHigh", PROTOCOL_MSN, Field::Port, u"65536", 40252, ""},
        PageCase{"PortNotANumber", PROTOCOL_MSN, Field::Port, u"18a3", 40252, ""},
        PageCase{"PortNegative", PROTOCOL_MSN, Field::Port, u"-1", 40252, ""},
        // What the account record cannot hold as it stands is refused, not narrowed or cut.
        PageCase{"Latin1PasswordKept", PROTOCOL_JABBER, Field::Password, u"caf\u00e9", 0, "caf\xe9"},
        PageCase{"PasswordBeyondLatin1", PROTOCOL_JABBER, Field::Password, u"\u0142\u00f3d\u017a", 40290, ""},
        PageCase{"LoginBeyondLatin1", PROTOCOL_JABBER, Field::Login, u"\u0142@example.org", 40290, ""},
        PageCase{"HostBeyondLatin1", PROTOCOL_MSN, Field::Host, u"\u20ac.example.com", 40290, ""},
        PageCase{"Password35", PROTOCOL_MSN, Field::Password, k35, 0, std::string(35, 'p')},
        PageCase{"Password36", PROTOCOL_MSN, Field::Password, k36, 40291, ""},
        PageCase{"PasswordLongerThanTheBox", PROTOCOL_MSN, Field::Password, std::u16string(200, u'p'), 40291, ""},
        PageCase{"Host35", PROTOCOL_MSN, Field::Host, kHost35, 0, std::string(31, 'h') + ".org"},
        PageCase{"Host36", PROTOCOL_MSN, Field::Host, kHost36, 40292, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Moving to another service checks the page first; a refused page keeps the list on its
// service and the page as typed.
TEST_F(AccountsDialogTest, AnInvalidPageCannotBeLeftThroughTheList) {
  storeAccount(PROTOCOL_JABBER, "me@example.org", "j", "example.org", 5222);
  CAccountsDialog dialog(PROTOCOL_MSN, &owner);
  then([&](HWND shown) {
    HWND list = GetDlgItem(shown, CAccountsDialog::PROTOCOL_LIST_ITEM);
    // A login without an @ is refused on the MSN page with message 40244.
    setText(shown, CAccountsDialog::LOGIN_ITEM, u"me");
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_JABBER - 1);
    EXPECT_EQ(owner.messages, (std::vector<PostedMessage>{{40244, kExclamation}}));
    // choose() has already moved the selection to Jabber when the dialog hears of it, so the
    // dialog must set it back for the list and the page to agree.
    EXPECT_EQ(selection(list), PROTOCOL_MSN - 1);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"me");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(shown, CAccountsDialog::SSL_ITEM)));

    setText(shown, CAccountsDialog::LOGIN_ITEM, u"me@example.com");
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_JABBER - 1);
    // The count is still 1, so the corrected page was left without another message.
    EXPECT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"me@example.org");
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(shown, CAccountsDialog::SSL_ITEM)));
    command(shown, CAccountsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  // Leaving the MSN page kept its corrected login in the dialog only; the cancel drops it.
  EXPECT_EQ(str(loadAccount(PROTOCOL_MSN)->getLogin()), "") << "cancel stores nothing";
}

// The arrow keys in the service list change the page like a tap does.
TEST_F(AccountsDialogTest, TheArrowKeysInTheListChangeThePage) {
  storeAccount(PROTOCOL_AOL, "John Smith", "a", "aol.example.com", 5190);
  CAccountsDialog dialog(PROTOCOL_ICQ, &owner);
  then([&](HWND shown) {
    HWND list = GetDlgItem(shown, CAccountsDialog::PROTOCOL_LIST_ITEM);
    // The key goes to the window with the focus, so the test depends on the list having it from
    // the start.
    ASSERT_EQ(GetFocus(), list);
    platform::deliverKey(VK_DOWN, true);
    platform::deliverKey(VK_DOWN, false);
    // AOL follows ICQ in the list, so one press moves from index 0 to 1, and the page must follow
    // with the stored login.
    EXPECT_EQ(selection(list), PROTOCOL_AOL - 1);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"John Smith");
    command(shown, CAccountsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
}

// Edits stay with their page when the user moves on and back; only the pages shown are
// stored, and the file is written with the password protected.
TEST_F(AccountsDialogTest, EveryPageShownIsStoredAndTheOthersAreLeftAlone) {
  storeAccount(PROTOCOL_YAHOO, "untouched", "y", "scs.example.com", 5050);
  storeAccount(PROTOCOL_MSN, "same@example.com", "m", "msn.example.com", 1863);
  // Written directly to one setting, past storeAccount. The Yahoo! page is not shown in this test,
  // so this value has to reach the file as it is here.
  settings->setString("Yahoo_login"_bs, "hand-edited"_bs);
  CAccountsDialog dialog(PROTOCOL_ICQ, &owner);
  then([&](HWND shown) {
    setText(shown, CAccountsDialog::LOGIN_ITEM, u"123456");
    setText(shown, CAccountsDialog::PASSWORD_ITEM, u"icq-secret");
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_MSN - 1);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"same@example.com");
    // Coming back to ICQ must show the typed texts. Nothing has been saved yet, so they can only
    // come from what the dialog kept when the page was left.
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_ICQ - 1);
    EXPECT_EQ(itemText(shown, CAccountsDialog::LOGIN_ITEM), u"123456");
    EXPECT_EQ(itemText(shown, CAccountsDialog::PASSWORD_ITEM), u"icq-secret");
    command(shown, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_ALL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  EXPECT_TRUE(owner.messages.empty());

  EXPECT_TRUE(dialog.isSaveAndConnect());
  EXPECT_TRUE(dialog.isConnectAll());
  // -1 means that no single service was picked, as the command asked for all of them.
  EXPECT_EQ(dialog.selectedProtocol(), -1);
  // MSN was shown but not edited, so it does not count as changed. 0 and 7 lie just outside the
  // services and must be answered with false.
  for (std::int32_t protocol = 0; protocol <= 7; ++protocol) {
    EXPECT_EQ(dialog.wasChanged(protocol), protocol == PROTOCOL_ICQ) << protocol;
  }
  EXPECT_EQ(str(loadAccount(PROTOCOL_ICQ)->getLogin()), "123456");
  EXPECT_EQ(str(loadAccount(PROTOCOL_ICQ)->getPassword()), "icq-secret");

  // Written to the file: the new login, the password only in its protected form, and the
  // page that was never shown as it was.
  const std::string file = settingsFile();
  // The \r ends the setting in the file, so the match covers the whole value; a login that merely
  // begins with 123456 would not be found.
  EXPECT_NE(file.find("ICQ_login:123456\r"), std::string::npos);
  EXPECT_EQ(file.find("icq-secret"), std::string::npos);
  EXPECT_NE(file.find("ICQ_passwd:"), std::string::npos);
  EXPECT_NE(file.find("Yahoo_login:hand-edited\r"), std::string::npos);
}

// One way of closing and what it leaves behind: whether the edited login is stored, and the
// answers of the three result methods after the run.
struct CloseCase {
  const char* name;
  std::function<void(HWND)> close;
  bool stored;
  bool saveAndConnect;
  bool connectAll;
  std::int32_t selected;
};

class AccountsDialogCloseTest : public AccountsDialogTest,
                                public ::testing::WithParamInterface<CloseCase> {};

// What each way of closing stores and reports, with one changed page (Jabber, shown first).
TEST_P(AccountsDialogCloseTest, ReportsTheCommandThatClosedIt) {
  // connectAll is true for each way except the command for this service alone, even for a cancel.
  // It therefore says nothing by itself; isSaveAndConnect has to be asked first.
  const CloseCase& c = GetParam();
  storeAccount(PROTOCOL_JABBER, "me@example.org", "j", "example.org", 5222);
  CAccountsDialog dialog(PROTOCOL_JABBER, &owner);
  then([&](HWND shown) {
    setText(shown, CAccountsDialog::LOGIN_ITEM, u"new@example.org");
    c.close(shown);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  EXPECT_EQ(dialog.hwnd(), nullptr);
  EXPECT_EQ(str(loadAccount(PROTOCOL_JABBER)->getLogin()),
            c.stored ? "new@example.org" : "me@example.org");
  EXPECT_EQ(dialog.isSaveAndConnect(), c.saveAndConnect);
  // A plain save stores the new login and still reports no change, so the expected value here is
  // saveAndConnect and not stored.
  EXPECT_EQ(dialog.wasChanged(PROTOCOL_JABBER), c.saveAndConnect);
  EXPECT_EQ(dialog.isConnectAll(), c.connectAll);
  EXPECT_EQ(dialog.selectedProtocol(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, AccountsDialogCloseTest,
    ::testing::Values(
        CloseCase{"SaveKey", [](HWND) { EXPECT_TRUE(platform::pressSoftKey(1)); }, true, false, true, -1},
        CloseCase{"SaveAndConnectAll",
                  [](HWND d) { SendMessageW(d, WM_COMMAND, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_ALL, 0); },
                  true, true, true, -1},
        CloseCase{"SaveAndConnectThis",
                  [](HWND d) { SendMessageW(d, WM_COMMAND, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS, 0); },
                  true, true, false, PROTOCOL_JABBER},
        CloseCase{"Cancel", [](HWND d) { SendMessageW(d, WM_COMMAND, CAccountsDialog::COMMAND_CANCEL, 0); },
                  false, false, true, -1},
        CloseCase{"EscapeReleased", [](HWND d) { SendMessageW(d, WM_KEYUP, VK_ESCAPE, 0); }, false, false,
                  true, -1},
        // Back in the service list, which has nothing to erase, reaches the dialog.
        CloseCase{"BackInTheList",
                  [](HWND d) {
                    // Back goes to the control with the focus, so the list is given it explicitly.
                    SetFocus(GetDlgItem(d, CAccountsDialog::PROTOCOL_LIST_ITEM));
                    platform::pressBack(true);
                    platform::pressBack(false);
                  },
                  false, false, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// A connect command on a refused page stays open and forgets that it was asked to connect.
TEST_F(AccountsDialogTest, ARefusedConnectCommandLeavesNoConnectRequestBehind) {
  CAccountsDialog dialog(PROTOCOL_MSN, &owner);
  then([&](HWND shown) {
    setText(shown, CAccountsDialog::LOGIN_ITEM, u"not-an-address");
    command(shown, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS);
    // The refused page leaves the dialog open with the same window, and both answers are back to
    // their values from before the command. Without that, the plain save below would end as a
    // request to connect.
    EXPECT_EQ(dialog.hwnd(), shown);
    EXPECT_FALSE(dialog.isSaveAndConnect());
    EXPECT_EQ(dialog.selectedProtocol(), -1);
    setText(shown, CAccountsDialog::LOGIN_ITEM, u"me@example.com");
    command(shown, CAccountsDialog::COMMAND_SAVE);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  EXPECT_FALSE(dialog.isSaveAndConnect());
  // True again, although the refused command had asked for one service only.
  EXPECT_TRUE(dialog.isConnectAll());
  EXPECT_FALSE(dialog.wasChanged(PROTOCOL_MSN)) << "only reported after a connect command";
  EXPECT_EQ(str(loadAccount(PROTOCOL_MSN)->getLogin()), "me@example.com");
}

// Any field counts as a change, the SSL box included; an account saved as it was does not.
TEST_F(AccountsDialogTest, ChangedFollowsEveryFieldOfTheAccount) {
  const struct {
    const char* name;
    std::function<void(HWND)> edit;
    bool changed;
  } cases[] = {
      {"nothing", [](HWND) {}, false},
      {"password", [](HWND d) { setText(d, CAccountsDialog::PASSWORD_ITEM, u"other"); }, true},
      {"host", [](HWND d) { setText(d, CAccountsDialog::HOST_ITEM, u"other.org"); }, true},
      {"port", [](HWND d) { setText(d, CAccountsDialog::PORT_ITEM, u"5269"); }, true},
      {"ssl", [](HWND d) { CheckDlgButton(d, CAccountsDialog::SSL_ITEM, BST_CHECKED); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Storing the account afresh undoes what the previous round saved, so each round differs from
    // the stored account in one field at most.
    storeAccount(PROTOCOL_JABBER, "me@example.org", "j", "example.org", 5222, false);
    CAccountsDialog dialog(PROTOCOL_JABBER, &owner);
    then([&](HWND shown) {
      // The SSL case sets the box with CheckDlgButton, which sends the dialog no click. The port
      // therefore stays at 5222 and the box is the only difference.
      c.edit(shown);
      command(shown, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_ALL);
    });
    EXPECT_EQ(runDialog(dialog), 0);
    EXPECT_EQ(dialog.wasChanged(PROTOCOL_JABBER), c.changed);
  }
}

// Ticking SSL moves the Jabber port between the plain and the SSL port, and leaves any other
// port alone; Google Talk always signs in with SSL, the other services never.
TEST_F(AccountsDialogTest, TheSslBoxFollowsThePortAndIsStoredForJabberOnly) {
  storeAccount(PROTOCOL_JABBER, "me@example.org", "j", "example.org", 5222, false);
  // Stored without SSL on purpose: once its page has been shown and saved, Google Talk must come
  // back with SSL on.
  storeAccount(PROTOCOL_GOOGLE_TALK, "me@gmail.com", "g", "talk.example.com", 5223, false);
  storeAccount(PROTOCOL_MSN, "me@example.com", "m", "msn.example.com", 1863, false);
  // The opposite case, a setting that turns SSL on for MSN; saving the page must leave it off.
  settings->setString("MSN_useSSL"_bs, "1"_bs);
  CAccountsDialog dialog(PROTOCOL_JABBER, &owner);
  then([&](HWND shown) {
    HWND ssl = GetDlgItem(shown, CAccountsDialog::SSL_ITEM);
    EXPECT_EQ(IsDlgButtonChecked(shown, CAccountsDialog::SSL_ITEM), BST_UNCHECKED);
    // A real click, which the dialog hears of: the first moves 5222 to 5223, the second moves it
    // back. With 443 in the box the third click ticks SSL and leaves the port alone.
    SendMessageW(ssl, BM_CLICK, 0, 0);
    EXPECT_EQ(itemText(shown, CAccountsDialog::PORT_ITEM), u"5223");
    SendMessageW(ssl, BM_CLICK, 0, 0);
    EXPECT_EQ(itemText(shown, CAccountsDialog::PORT_ITEM), u"5222");
    setText(shown, CAccountsDialog::PORT_ITEM, u"443");
    SendMessageW(ssl, BM_CLICK, 0, 0);
    EXPECT_EQ(itemText(shown, CAccountsDialog::PORT_ITEM), u"443");
    EXPECT_EQ(IsDlgButtonChecked(shown, CAccountsDialog::SSL_ITEM), BST_CHECKED);
    // Only pages that were shown are stored, so Google Talk and MSN have to be visited before the
    // save. The SSL box is hidden on the Google Talk page, yet the account is stored with SSL.
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_GOOGLE_TALK - 1);
    EXPECT_FALSE(IsWindowVisible(ssl));
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_MSN - 1);
    command(shown, CAccountsDialog::COMMAND_SAVE);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  EXPECT_TRUE(loadAccount(PROTOCOL_JABBER)->getUseSsl());
  EXPECT_EQ(loadAccount(PROTOCOL_JABBER)->getPort(), 443);
  EXPECT_TRUE(loadAccount(PROTOCOL_GOOGLE_TALK)->getUseSsl());
  EXPECT_FALSE(loadAccount(PROTOCOL_MSN)->getUseSsl());
}

// The input-mode command puts the login box into numbers on the ICQ page, text elsewhere.
TEST_F(AccountsDialogTest, TheInputModeCommandFitsTheLoginBoxToTheService) {
  // The window procedure below is a plain function and cannot capture locals, so the list and the
  // previous procedure are static. Statics outlive a run of the test, hence the clear().
  static std::vector<WPARAM> modes;
  static WNDPROC previous = nullptr;
  modes.clear();
  CAccountsDialog dialog(PROTOCOL_ICQ, &owner);
  then([&](HWND shown) {
    HWND login = GetDlgItem(shown, CAccountsDialog::LOGIN_ITEM);
    // Puts a procedure in front of the login box that notes the mode, carried in lParam, and
    // passes every message on, so the box goes on working as before.
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        login, GWL_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
          if (m == EM_SETINPUTMODE) modes.push_back(lp);
          return CallWindowProcW(previous, w, m, wp, lp);
        })));
    command(shown, CAccountsDialog::COMMAND_INPUT_MODE);
    // The login box is the same window on each page, so the procedure set on the ICQ page also
    // sees the command given on the Yahoo! page.
    choose(shown, CAccountsDialog::PROTOCOL_LIST_ITEM, PROTOCOL_YAHOO - 1);
    command(shown, CAccountsDialog::COMMAND_INPUT_MODE);
    command(shown, CAccountsDialog::COMMAND_CANCEL);
  });
  EXPECT_EQ(runDialog(dialog), 0);
  // One entry for each command: 2 on the ICQ page, then 3 on the Yahoo! page.
  EXPECT_EQ(modes, (std::vector<WPARAM>{2, 3}));
}

TEST_F(AccountsDialogTest, AMissingTemplateOrMenuBarEndsAtOnce) {
  const struct {
    std::uint32_t type;
    std::uint32_t id;
  } missing[] = {{kResourceTypeDialog, CAccountsDialog::TEMPLATE_ID},
                 {kResourceTypeMenuBar, CAccountsDialog::MENU_BAR_ID}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.type);
    // With the template or the menu bar hidden, the run ends with -1 before a step could act. The
    // result methods must then answer as if nothing had been asked, so that a caller who looks
    // only at them starts no connection.
    useLibraryWithout(m.type, m.id);
    CAccountsDialog dialog(PROTOCOL_MSN, &owner);
    EXPECT_EQ(runDialog(dialog), -1);
    EXPECT_FALSE(dialog.isSaveAndConnect());
    EXPECT_EQ(dialog.selectedProtocol(), -1);
    EXPECT_EQ(dialog.hwnd(), nullptr);
  }
}

}  // namespace
