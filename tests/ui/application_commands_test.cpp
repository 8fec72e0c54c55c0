// The application's commands: connections, contacts and the accounts flow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/application_fixture.h"
#include "ui/accounts_dialog.h"
#include "ui/add_contact_dialog.h"
#include "ui/checkbox_message_dialog.h"
#include "ui/contact_list_options_dialog.h"
#include "ui/rename_contact_dialog.h"

namespace application_test {
namespace {

// Drives the running application through its public commands and checks what reaches the scripted
// sessions, the settings and the screen. SetUp starts the application and drops the events of
// starting, so that a test sees what it caused itself. A test stores accounts or signs a session
// in, queues the steps that will answer the coming boxes and dialogs, and then calls the command.
// The steps must be queued first because they run while the command is still inside its dialog.
// Results are read afterwards from the session script, the platform events and the application's
// objects.
class ApplicationCommandsTest : public ApplicationFixture {
 protected:
  void SetUp() override {
    ApplicationFixture::SetUp();
    ASSERT_TRUE(startApplication());
    platform::takeEvents();
  }

  // Starts from what the settings load for the protocol and overrides login, password and status,
  // so the account has the login that the hub's account check asks for.
  void saveAccount(std::int32_t protocol, const char* login) {
    CConInfo account;
    account.setProtocol(protocol);
    app->settings()->loadAccount(account, protocol);
    account.setLogin(bytes(login));
    account.setPassword(bytes("secret"));
    account.setStatus(STATUS_ONLINE);
    app->settings()->storeAccount(account);
  }

  // Signs in every session that has been asked to connect and has not signed in yet.
  void signInAll() {
    for (CScriptedSession* session : script.sessions) {
      // The list can still hold sessions that are no longer alive or that an earlier call signed
      // in; both are passed over, so no session signs in twice.
      if (session->alive() && !signedIn(session)) {
        signedInSessions.push_back(session);
        session->signIn();
      }
    }
  }
  bool signedIn(CScriptedSession* session) const {
    for (CScriptedSession* s : signedInSessions) {
      if (s == session) return true;
    }
    return false;
  }

  // The lines of the sessions that record connecting and signing off.
  std::vector<std::string> connections() {
    std::vector<std::string> out;
    // take() empties the script, so lines filtered out here are lost and the next call sees only
    // newer ones. The leading blank in each suffix makes it match a whole word: "MSN#3 connect" is
    // kept, "Jabber#1 addContact new@x" is not.
    for (const std::string& line : script.take()) {
      if (line.ends_with(" connect") || line.ends_with(" deleted")) out.push_back(line);
    }
    return out;
  }

  // Changes the shown account's login in the accounts dialog, then closes it with command.
  void thenAccountsDialog(std::int32_t protocol, const char* newLogin, WORD command) {
    // This only queues the step, which runs once the dialog opens. newLogin is captured as a bare
    // pointer, so the string must outlive the step, as a literal does. Null leaves the shown login
    // unchanged.
    then([protocol, newLogin, command](HWND dialog) {
      (void)protocol;
      if (newLogin != nullptr) {
        std::u16string login;
        for (const char* c = newLogin; *c != 0; ++c) login.push_back(static_cast<char16_t>(*c));
        SetDlgItemTextW(dialog, CAccountsDialog::LOGIN_ITEM, login.c_str());
      }
      SendMessageW(dialog, WM_COMMAND, command, 0);
    });
  }

  std::vector<CScriptedSession*> signedInSessions;
};

TEST_F(ApplicationCommandsTest, ConnectChangeAndDisconnectGoThroughTheHub) {
  saveAccount(PROTOCOL_JABBER, "me@example.org");
  const CWString text = CWString::fromCString(u"on the train \u00e9");
  app->connectProtocol(PROTOCOL_JABBER, STATUS_AWAY, &text);
  CConInfo* account = app->sessionHub()->account(PROTOCOL_JABBER);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->getStatus(), STATUS_AWAY);
  EXPECT_EQ(str(account->getStatusText()), "on the train \xc3\xa9");
  EXPECT_EQ(app->mainWindowObject()->connectionState(PROTOCOL_JABBER), CONNECTION_STATE_CONNECTING);
  signInAll();
  EXPECT_TRUE(app->isAnyProtocolConnected());
  // Drops the lines of connecting, so that the next check sees the status change alone.
  script.take();

  app->changeProtocolStatus(PROTOCOL_JABBER, STATUS_BUSY, nullptr);
  // The null text reaches the session as an empty one, which is why the line ends in a blank after
  // the status number.
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 setStatusWithText 2 "}));

  app->disconnectProtocol(PROTOCOL_JABBER);
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 deleted"}));
  EXPECT_EQ(app->sessionHub()->account(PROTOCOL_JABBER), nullptr);
  EXPECT_FALSE(app->isAnyProtocolConnected());
}

TEST_F(ApplicationCommandsTest, ServiceWithoutAClientSaysSoAndStaysOffline) {
  app->setSessionCreator(PROTOCOL_MSN, nullptr);
  // A login is stored so that the missing client is what stops the connection, not the hub's
  // account check.
  saveAccount(PROTOCOL_MSN, "me@example.com");
  thenAnswer(IDOK);
  app->connectProtocol(PROTOCOL_MSN, STATUS_ONLINE, nullptr);
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"MSN is not available in this version of Vux.");
  EXPECT_EQ(boxes[0].style, 48u);
  EXPECT_EQ(app->mainWindowObject()->connectionState(PROTOCOL_MSN), CONNECTION_STATE_OFFLINE);
  EXPECT_FALSE(app->mainWindowObject()->isBlinking());
}

TEST_F(ApplicationCommandsTest, KeepAliveIsStoredAndSwitchesTheHub) {
  // Both directions are tried, so whatever the value was at the start, one of the two calls has to
  // change it.
  app->setKeepAlive(false);
  EXPECT_FALSE(app->settings()->getKeepAlive());
  EXPECT_FALSE(app->sessionHub()->keepAliveOn());
  app->setKeepAlive(true);
  EXPECT_TRUE(app->settings()->getKeepAlive());
  EXPECT_TRUE(app->sessionHub()->keepAliveOn());
}

TEST_F(ApplicationCommandsTest, AddContactWithoutAConnectedServiceShowsOnlyTheInformationLine) {
  thenAnswer(IDOK);
  app->showAddContactDialog(CContactRecord());
  auto events = platform::takeEvents();
  // The box must be the sole event: the add dialog itself does not open.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, "messageBox");
  EXPECT_EQ(events[0].text, resourceString(40221));
}

TEST_F(ApplicationCommandsTest, AddContactAddsANewIdAndRefusesOneAlreadyListed) {
  connectSignedIn(PROTOCOL_JABBER);
  CContactRecord listed = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(listed, EVENT_CONTACT_ADDED);
  script.take();
  platform::takeEvents();
  for (const char* id : {"new@x", "pal@x"}) {
    SCOPED_TRACE(id);
    then([id](HWND dialog) {
      std::u16string text;
      for (const char* c = id; *c != 0; ++c) text.push_back(static_cast<char16_t>(*c));
      SetDlgItemTextW(dialog, CAddContactDialog::CONTACT_ID_ITEM, text.c_str());
      SendMessageW(dialog, WM_COMMAND, CAddContactDialog::COMMAND_OK, 0);
    });
    // Only the listed id brings up the refusal box. An answer queued for new@x as well would stay
    // in steps and fail the check after the call.
    if (std::string(id) == "pal@x") thenAnswer(IDOK);
    app->showAddContactDialog(CContactRecord());
    EXPECT_TRUE(steps.empty());
  }
  // One line for two runs shows that the refused id never reached the session.
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 addContact new@x"}));
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, resourceString(40153, 100));
  EXPECT_EQ(app->mainWindowObject()->modalWindows().count(), 0);
}

TEST_F(ApplicationCommandsTest, RenameSendsTheNewNameOnlyWhenConfirmed) {
  connectSignedIn(PROTOCOL_JABBER);
  CContactRecord pal = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(pal, EVENT_CONTACT_ADDED);
  script.take();
  // The cancelled run comes first and shares one script reading with the confirmed one, so a
  // rename sent on cancel would show up as an extra line.
  thenCommand(CRenameContactDialog::COMMAND_CANCEL);
  app->showRenameContactDialog(pal);
  then([](HWND dialog) {
    SetDlgItemTextW(dialog, CRenameContactDialog::NEW_NAME_ITEM, u"Old Pal");
    SendMessageW(dialog, WM_COMMAND, CRenameContactDialog::COMMAND_OK, 0);
  });
  app->showRenameContactDialog(pal);
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 renameContact pal@x Old Pal"}));
}

TEST_F(ApplicationCommandsTest, AccountsSavedOnlyChangeNoConnection) {
  connectSignedIn(PROTOCOL_JABBER);
  script.take();
  thenAccountsDialog(PROTOCOL_JABBER, "other@example.org", CAccountsDialog::COMMAND_SAVE);
  app->showAccountSettings(PROTOCOL_JABBER);
  // Plain saving must neither delete the connected session nor start another, even though the
  // login has changed.
  EXPECT_TRUE(connections().empty());
  EXPECT_TRUE(app->mainWindowObject()->isProtocolConnected(PROTOCOL_JABBER));
}

TEST_F(ApplicationCommandsTest, ConnectAllReconnectsTheChangedConnectedAccountAndConnectsTheRest) {
  saveAccount(PROTOCOL_ICQ, "123456");
  saveAccount(PROTOCOL_MSN, "me@example.com");
  saveAccount(PROTOCOL_YAHOO, "meyahoo");
  app->connectProtocol(PROTOCOL_ICQ, STATUS_ONLINE, nullptr);
  app->connectProtocol(PROTOCOL_MSN, STATUS_ONLINE, nullptr);
  // ICQ and MSN have to count as connected before the dialog opens. With Yahoo! saved but not
  // connected, this gives three cases: connected and unchanged, connected and changed, not
  // connected.
  signInAll();
  EXPECT_EQ(connections(), (std::vector<std::string>{"ICQ#1 connect", "MSN#2 connect"}));

  thenAccountsDialog(PROTOCOL_MSN, "new@example.com", CAccountsDialog::COMMAND_SAVE_AND_CONNECT_ALL);
  app->showAccountSettings(PROTOCOL_MSN);
  // MSN again with its new login, ICQ left alone, the unconnected services started (those
  // without a login stop at the hub's account check).
  std::vector<std::string> lines = connections();
  // The number after # counts sessions across the services in the order they are made, so MSN's
  // replacement is the third and Yahoo! the fourth. The old MSN session must be gone before the
  // new one connects.
  EXPECT_EQ(lines, (std::vector<std::string>{"MSN#2 deleted", "MSN#3 connect", "Yahoo!#4 connect"}));
  EXPECT_EQ(str(app->sessionHub()->account(PROTOCOL_MSN)->getLogin()), "new@example.com");
  EXPECT_NE(app->sessionHub()->session(PROTOCOL_ICQ), nullptr);
}

TEST_F(ApplicationCommandsTest, ConnectShownAsksOnceAndRemembersTheAnswer) {
  saveAccount(PROTOCOL_JABBER, "me@example.org");
  saveAccount(PROTOCOL_YAHOO, "meyahoo");
  // The question: tick "do not ask again" and answer "all" (40078).
  thenAccountsDialog(PROTOCOL_JABBER, nullptr, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS);
  // Ticks the box without closing the dialog, so the question stays open for the next queued step,
  // which presses the answer button.
  then([](HWND dialog) {
    EXPECT_NE(CCheckboxMessageDialog::current(), nullptr);
    CheckDlgButton(dialog, CCheckboxMessageDialog::CHECKBOX_ITEM, BST_CHECKED);
  });
  // COMMAND_NO stands for all accounts and COMMAND_YES for the shown one only; LastConnectSel
  // keeps this as 1 for all and 0 for the shown one.
  thenCommand(CCheckboxMessageDialog::COMMAND_NO);
  app->showAccountSettings(PROTOCOL_JABBER);
  EXPECT_TRUE(steps.empty());
  // In spite of the name, 1 means that the question is not asked again, as the second run below
  // shows.
  EXPECT_EQ(app->settings()->getInt(bytes("ShowConnectTransport")), 1);
  EXPECT_EQ(app->settings()->getInt(bytes("LastConnectSel")), 1);
  EXPECT_EQ(connections(), (std::vector<std::string>{"Yahoo!#1 connect", "Jabber#2 connect"}));
  signInAll();

  // Next time no question: all, as remembered; both are connected already.
  thenAccountsDialog(PROTOCOL_JABBER, nullptr, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS);
  app->showAccountSettings(PROTOCOL_JABBER);
  EXPECT_TRUE(steps.empty());
  EXPECT_TRUE(connections().empty());
}

TEST_F(ApplicationCommandsTest, ConnectShownAnsweredWithOnlyThisConnectsTheShownAccount) {
  saveAccount(PROTOCOL_JABBER, "me@example.org");
  saveAccount(PROTOCOL_YAHOO, "meyahoo");
  thenAccountsDialog(PROTOCOL_JABBER, nullptr, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS);
  thenCommand(CCheckboxMessageDialog::COMMAND_YES);
  app->showAccountSettings(PROTOCOL_JABBER);
  // The checkbox was not ticked this time, so the value stays 0 although an answer was given.
  EXPECT_EQ(app->settings()->getInt(bytes("ShowConnectTransport")), 0);
  EXPECT_EQ(app->settings()->getInt(bytes("LastConnectSel")), 0);
  EXPECT_EQ(connections(), (std::vector<std::string>{"Jabber#1 connect"}));
}

TEST_F(ApplicationCommandsTest, ConnectQuestionThatCannotBeShownIsNoAnswer) {
  saveAccount(PROTOCOL_JABBER, "me@example.org");
  saveAccount(PROTOCOL_YAHOO, "meyahoo");
  // Preset to all, so that using the remembered value as an answer would connect both accounts,
  // and storing a choice of 0 would be noticed too.
  app->settings()->setInt(bytes("LastConnectSel"), 1);
  // Takes away only the question's dialog template; the accounts dialog keeps its own and still
  // opens.
  useLibraryWithout(kResourceTypeDialog, CCheckboxMessageDialog::TEMPLATE_ID);
  thenAccountsDialog(PROTOCOL_JABBER, nullptr, CAccountsDialog::COMMAND_SAVE_AND_CONNECT_THIS);
  app->showAccountSettings(PROTOCOL_JABBER);
  EXPECT_TRUE(steps.empty());
  // Nothing stored, nothing connected.
  EXPECT_EQ(app->settings()->getInt(bytes("ShowConnectTransport")), 0);
  EXPECT_EQ(app->settings()->getInt(bytes("LastConnectSel")), 1);
  EXPECT_TRUE(connections().empty());
  EXPECT_EQ(app->mainWindowObject()->modalWindows().count(), 0);
}

TEST_F(ApplicationCommandsTest, OptionDialogsOpenOverTheSettingsStore) {
  struct Opener {
    std::function<void(CApplication&)> open;
    int templateId;
  };
  const Opener openers[] = {{[](CApplication& a) { a.showConnectionOptions(); }, 282},
                            {[](CApplication& a) { a.showContactListOptions(); }, 280},
                            {[](CApplication& a) { a.showEncodingOptions(); }, 281},
                            {[](CApplication& a) { a.showSoundOptions(); }, 279}};
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.templateId);
    // The same command id closes all four dialogs, so the loop needs no step of its own for each.
    thenCommand(40058);
    o.open(*app);
    EXPECT_TRUE(steps.empty());
    bool opened = false;
    for (const auto& e : eventsOf("dialog")) {
      if (e.templateId == o.templateId) opened = true;
    }
    EXPECT_TRUE(opened);
  }
  // What the contact list options store reaches the application's settings and its window.
  then([](HWND dialog) {
    CheckDlgButton(dialog, CContactListOptionsDialog::ONLINE_ONLY_ITEM, BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, CContactListOptionsDialog::COMMAND_OK, 0);
  });
  app->showContactListOptions();
  // Settings and window are checked separately, because storing the option does not by itself
  // prove that the window took it over.
  EXPECT_TRUE(app->settings()->getOnlineOnly());
  EXPECT_TRUE(app->mainWindowObject()->isOnlineOnly());
}

}  // namespace
}  // namespace application_test
