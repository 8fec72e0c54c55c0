// The contact-list window's commands through the real application and session hub: the status
// commands of each service and of all services, custom statuses, the contact commands and the
// commands that open dialogs.
#include <algorithm>

#include "tests/ui/main_window_fixture.h"
#include "ui/custom_status.h"

namespace main_window_test {
namespace {

// Tests send a command id and then look at three places: the window's recorded status, the
// sessions the hub holds, and the calls logged by the scripted sessions. Message boxes and dialogs
// are modal, so their answers are queued before the command that opens them.
class MainWindowCommandsTest : public MainWindowFixture {
 protected:
  // Gives each service a login and password, without which a status command makes no session. The
  // loop relies on the service numbers being consecutive from ICQ to Google Talk.
  void storeAccounts() {
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      CConInfo account;
      account.setProtocol(p);
      account.setLogin(bytes("me"));
      account.setPassword(bytes("secret"));
      settings().storeAccount(account);
    }
  }

  // The session the hub holds for a service, or null.
  CScriptedSession* sessionOf(std::int32_t protocol) {
    // The cast holds because the sessions made for these tests are scripted ones; an empty slot
    // stays null.
    return static_cast<CScriptedSession*>(app->sessionHub()->session(protocol));
  }

  // The services the hub holds a session for, in the order their sessions were made, with the
  // status each was asked to sign in with. Only held sessions are read: the others are gone.
  std::vector<std::pair<std::int32_t, std::int32_t>> madeSessions() {
    // Pairs each held session's position in the creation record with its service, so that sorting
    // the pairs gives creation order whatever the service numbers are.
    std::vector<std::pair<std::size_t, std::int32_t>> held;
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      CScriptedSession* session = sessionOf(p);
      if (session == nullptr) continue;
      std::size_t index = 0;
      for (std::size_t i = 0; i < script.sessions.size(); ++i) {
        // Pointers are only compared here, never followed. The last match is kept because a new
        // session may get the address of a destroyed one, and the later entry is then the living
        // one.
        if (script.sessions[i] == session) index = i;
      }
      held.emplace_back(index, p);
    }
    std::sort(held.begin(), held.end());
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& [index, p] : held) {
      out.emplace_back(p, sessionOf(p)->sessionAccount()->getStatus());
    }
    return out;
  }

  // Starts the session with an empty status text and lets the script report success. A failed
  // assertion leaves only this helper, not the calling test.
  void connectAndSignIn(std::int32_t protocol) {
    window->setProtocolStatus(protocol, STATUS_ONLINE, false, CWString());
    CScriptedSession* session = sessionOf(protocol);
    ASSERT_NE(session, nullptr);
    session->signIn();
    ASSERT_TRUE(window->isProtocolConnected(protocol));
  }
};

// A menu command, the service it belongs to and the status number that service must end up with.
struct StatusCommandCase {
  WORD command;
  std::int32_t protocol;
  std::int32_t status;
};

TEST_F(MainWindowCommandsTest, EachServiceStatusCommandConnectsWithItsStatusAndAnEmptyText) {
  storeAccounts();
  // Not every service has every status: AOL has no rows for 4 and 2, and Google Talk none for 4
  // and 6.
  const StatusCommandCase cases[] = {
      {40035, PROTOCOL_ICQ, 1},         {40036, PROTOCOL_ICQ, 5},
      {40037, PROTOCOL_ICQ, 4},         {40038, PROTOCOL_ICQ, 2},
      {40039, PROTOCOL_ICQ, 6},         {40028, PROTOCOL_AOL, 1},
      {40186, PROTOCOL_AOL, 5},         {40167, PROTOCOL_AOL, 6},
      {40021, PROTOCOL_MSN, 1},         {40023, PROTOCOL_MSN, 5},
      {40024, PROTOCOL_MSN, 4},         {40025, PROTOCOL_MSN, 2},
      {40026, PROTOCOL_MSN, 6},         {40029, PROTOCOL_YAHOO, 1},
      {40030, PROTOCOL_YAHOO, 5},       {40032, PROTOCOL_YAHOO, 4},
      {40031, PROTOCOL_YAHOO, 2},       {40033, PROTOCOL_YAHOO, 6},
      {40159, PROTOCOL_JABBER, 1},      {40160, PROTOCOL_JABBER, 5},
      {40161, PROTOCOL_JABBER, 4},      {40162, PROTOCOL_JABBER, 2},
      {40163, PROTOCOL_JABBER, 6},      {40176, PROTOCOL_GOOGLE_TALK, 1},
      {40177, PROTOCOL_GOOGLE_TALK, 5}, {40178, PROTOCOL_GOOGLE_TALK, 2},
  };
  for (const StatusCommandCase& c : cases) {
    SCOPED_TRACE(c.command);
    command(c.command);
    EXPECT_EQ(window->protocolStatus(c.protocol), c.status);
    // Comparing the whole list also shows that the command started no session for another service.
    EXPECT_EQ(madeSessions(), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                  {c.protocol, c.status}}));
    // The scripted session is never told to sign in here, so the service stays in the connecting
    // state.
    EXPECT_EQ(window->connectionState(c.protocol), CONNECTION_STATE_CONNECTING);
    EXPECT_TRUE(sessionOf(c.protocol)->sessionAccount()->getStatusText().isEmpty());
    // Ends the session so that the next row starts with none; otherwise the following command for
    // this service would change a session instead of making one.
    window->disconnectProtocol(c.protocol);
    EXPECT_EQ(sessionOf(c.protocol), nullptr);
    EXPECT_EQ(window->connectionState(c.protocol), CONNECTION_STATE_OFFLINE);
  }
  EXPECT_TRUE(eventsOf("messageBox").empty());
}

TEST_F(MainWindowCommandsTest, StatusCommandOfAConnectedServiceChangesTheStatusWithoutReconnecting) {
  storeAccounts();
  connectAndSignIn(PROTOCOL_MSN);
  const std::int32_t made = script.made;
  // Throws away the calls logged while connecting, leaving only those the command causes.
  script.take();
  command(40023);
  EXPECT_EQ(script.made, made);
  // The log line holds the session, the call, status 5 and then the text. The text is empty, which
  // is why the line ends in a space.
  EXPECT_EQ(script.take(), std::vector<std::string>{"MSN#1 setStatusWithText 5 "});
  EXPECT_EQ(window->protocolStatus(PROTOCOL_MSN), STATUS_AWAY);
  EXPECT_TRUE(window->isProtocolConnected(PROTOCOL_MSN));
  EXPECT_EQ(statusImageIndex(PROTOCOL_MSN, window->protocolStatus(PROTOCOL_MSN), false), 16);
}

// The same command is sent twice, first with a session that is still connecting and then with
// none. The first must drop the session and stop the blinking, the second must reach no session at
// all.
TEST_F(MainWindowCommandsTest, OfflineCommandEndsAConnectingSessionAndOtherwiseOnlyRecordsTheStatus) {
  storeAccounts();
  command(40035);
  ASSERT_NE(sessionOf(PROTOCOL_ICQ), nullptr);
  ASSERT_EQ(window->connectionState(PROTOCOL_ICQ), CONNECTION_STATE_CONNECTING);
  command(40040);
  EXPECT_EQ(sessionOf(PROTOCOL_ICQ), nullptr);
  EXPECT_EQ(window->connectionState(PROTOCOL_ICQ), CONNECTION_STATE_OFFLINE);
  EXPECT_FALSE(window->isBlinking());

  script.take();
  command(40040);
  EXPECT_TRUE(script.take().empty());
  EXPECT_EQ(window->protocolStatus(PROTOCOL_ICQ), STATUS_OFFLINE);
}

// The common status applies to Jabber, MSN, Yahoo and ICQ. Google Talk and AOL have columns of
// their own because some statuses are replaced for them.
struct AllServicesCase {
  WORD command;
  std::int32_t common;
  std::int32_t googleTalk;
  std::int32_t aol;
};

TEST_F(MainWindowCommandsTest, AllServicesCommandsConnectEveryServiceInTurnWithItsOwnStatus) {
  storeAccounts();
  // Where a service lacks a status it gets a near one: 40092 asks for 4 but gives Google Talk and
  // AOL 5, and 40093 asks for 2 but gives AOL 1.
  const AllServicesCase cases[] = {
      {40089, 1, 1, 1}, {40091, 5, 5, 5}, {40092, 4, 5, 5}, {40093, 2, 2, 1}, {40094, 6, 6, 6},
  };
  for (const AllServicesCase& c : cases) {
    SCOPED_TRACE(c.command);
    command(c.command);
    // The order is part of the check: sessions are made from Jabber to AOL as listed, not by
    // service number.
    EXPECT_EQ(madeSessions(), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                  {PROTOCOL_JABBER, c.common},
                                  {PROTOCOL_GOOGLE_TALK, c.googleTalk},
                                  {PROTOCOL_MSN, c.common},
                                  {PROTOCOL_YAHOO, c.common},
                                  {PROTOCOL_ICQ, c.common},
                                  {PROTOCOL_AOL, c.aol},
                              }));
    // Takes all services offline, which is checked itself and also leaves no session for the next
    // row.
    command(40090);
    EXPECT_TRUE(madeSessions().empty());
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      EXPECT_EQ(window->connectionState(p), CONNECTION_STATE_OFFLINE);
      EXPECT_EQ(window->protocolStatus(p), STATUS_OFFLINE);
    }
  }
  EXPECT_TRUE(eventsOf("messageBox").empty());
}

TEST_F(MainWindowCommandsTest, AllServicesCommandWithoutAnyAccountOffersTheAccountsFirst) {
  // The handlers are used in order: the first confirms the message box, the second closes the
  // dialog that follows it. Both must be queued beforehand, as the command does not return while
  // either is open.
  then([](HWND) { EXPECT_TRUE(platform::answerMessageBox(IDOK)); });
  then([](HWND dialog) { EndDialog(dialog, 0); });
  command(40089);
  const auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR expected[300] = {};
  // The expected wording is read from the same string resource the program uses, so the test does
  // not depend on the text itself.
  loadString(expected, 40222, 300);
  EXPECT_EQ(boxes[0].text, std::u16string(expected));
  // The services are still asked, and their empty accounts shown no box.
  for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
    // The wanted status is recorded although no session could be made, so status and connection
    // have to be looked at separately.
    EXPECT_EQ(window->protocolStatus(p), STATUS_ONLINE);
  }
  EXPECT_TRUE(madeSessions().empty());
}

TEST_F(MainWindowCommandsTest, CustomStatusCommandSetsItsServiceStatusAndText) {
  storeAccounts();
  CCustomStatusStore* store = app->customStatusStore();
  ASSERT_NE(store, nullptr);
  store->add(nullptr, STATUS_AWAY, CWString::fromCString(u"at lunch"), PROTOCOL_JABBER);
  // A new entry goes to the end of its service's list, so the last index finds it, and its command
  // id was assigned when it was added.
  const CCustomStatus* entry =
      store->at(store->count(PROTOCOL_JABBER) - 1, PROTOCOL_JABBER);
  ASSERT_NE(entry, nullptr);
  // Custom status ids start at 55555, apart from the fixed menu ids near 40000, and must still fit
  // the 16 bits of a command id.
  ASSERT_GE(entry->commandId, 55555);
  command(static_cast<WORD>(entry->commandId));
  CScriptedSession* session = sessionOf(PROTOCOL_JABBER);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->sessionAccount()->getStatus(), STATUS_AWAY);
  // Unlike the plain status commands, which send an empty text, this one passes on the stored
  // text.
  EXPECT_EQ(str(session->sessionAccount()->getStatusText()), "at lunch");
  EXPECT_EQ(window->protocolStatus(PROTOCOL_JABBER), STATUS_AWAY);

  // An id that no custom status has does nothing.
  script.take();
  command(static_cast<WORD>(entry->commandId + 1));
  EXPECT_TRUE(script.take().empty());
}

TEST_F(MainWindowCommandsTest, RemoveAsksWithTheContactIdAndRemovesOnYes) {
  storeAccounts();
  connectAndSignIn(PROTOCOL_JABBER);
  window->addContact(contact(PROTOCOL_JABBER, "ann@example.org", "Ann"));
  // The command acts on the selected tree item, so the contact must be added and selected before
  // it is sent.
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Ann")));
  script.take();
  platform::takeEvents();

  // Answers No first and Yes second. Two boxes but only one removeContact call in the log show
  // that No removes nothing.
  thenAnswer(IDNO);
  command(40043);
  thenAnswer(IDYES);
  command(40043);

  const auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 2u);
  WCHAR before[200] = {}, after[100] = {}, caption[50] = {};
  loadString(before, 40253, 200);
  loadString(after, 40254, 100);
  loadString(caption, 40122, 50);
  // The question is built from two resource strings around the contact id, so it shows the address
  // and not the name "Ann".
  EXPECT_EQ(boxes[0].text, std::u16string(before) + u"ann@example.org" + std::u16string(after));
  EXPECT_EQ(boxes[0].caption, std::u16string(caption));
  // 36 is MB_YESNO (4) plus MB_ICONQUESTION (32).
  EXPECT_EQ(boxes[0].style, 36u);
  EXPECT_EQ(script.take(), std::vector<std::string>{"Jabber#1 removeContact ann@example.org"});
}

// The contact is in the list but its service was never connected. Each of these commands must stop
// at the same notice and open no dialog.
TEST_F(MainWindowCommandsTest, ContactCommandsWithoutAConnectionOnlySaySo) {
  window->addContact(contact(PROTOCOL_JABBER, "ann@example.org", "Ann"));
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Ann")));
  WCHAR notConnected[300] = {};
  loadString(notConnected, 40221, 300);
  for (WORD id : {40042, 40043, 40085}) {
    SCOPED_TRACE(id);
    thenAnswer(IDOK);
    command(id);
    const auto boxes = eventsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::u16string(notConnected));
    EXPECT_TRUE(eventsOf("dialog").empty());
  }
}

TEST_F(MainWindowCommandsTest, RenameIsNotOfferedForAolAndYahooContacts) {
  storeAccounts();
  // Signing in first keeps the notice about a missing connection out of the way, so the box seen
  // here comes from the check of the service.
  connectAndSignIn(PROTOCOL_AOL);
  window->addContact(contact(PROTOCOL_AOL, "aimfriend", "Friend"));
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Friend")));
  platform::takeEvents();
  thenAnswer(IDOK);
  command(40042);
  const auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR expected[300] = {};
  loadString(expected, 40120, 300);
  EXPECT_EQ(boxes[0].text, std::u16string(expected));
  // 48 is MB_ICONEXCLAMATION with the plain OK button, whose value is 0.
  EXPECT_EQ(boxes[0].style, 48u);
}

// Pairs a command with the dialog resource it must open; several commands may share one template.
struct DialogCommandCase {
  WORD command;
  int templateId;
};

TEST_F(MainWindowCommandsTest, DialogCommandsOpenTheirDialogs) {
  const DialogCommandCase cases[] = {
      {40053, 186}, {40046, 123}, {40047, 123}, {40049, 123}, {40051, 123}, {40165, 123},
      {40180, 123}, {40238, 277}, {40239, 277}, {40241, 277}, {40242, 277}, {40243, 277},
      {40240, 279}, {40248, 280}, {40249, 281}, {40250, 282},
  };
  for (const DialogCommandCase& c : cases) {
    SCOPED_TRACE(c.command);
    platform::takeEvents();
    // Closes the dialog as soon as it is up, since the command would otherwise wait for a user.
    then([](HWND dialog) { EndDialog(dialog, 0); });
    command(c.command);
    const auto dialogs = eventsOf("dialog");
    ASSERT_FALSE(dialogs.empty());
    // Only the first dialog is compared, so a command may open further ones without failing.
    EXPECT_EQ(dialogs[0].templateId, c.templateId);
  }
}

TEST_F(MainWindowCommandsTest, SupportCommandOpensTheMainSupportPage) {
  // The opener does nothing here: no browser starts.
  ::setenv("VUX_URL_OPENER", "true", 1);
  platform::takeEvents();
  command(40256);
  ::unsetenv("VUX_URL_OPENER");
  const auto opened = eventsOf("open");
  ASSERT_EQ(opened.size(), 1u);
  // Only the page name is checked, which leaves the rest of the address free to change.
  EXPECT_NE(opened[0].text.find(u"index.html"), std::u16string::npos);
}

TEST_F(MainWindowCommandsTest, EnterOnAContactOpensItsChat) {
  storeAccounts();
  connectAndSignIn(PROTOCOL_JABBER);
  window->addContact(contact(PROTOCOL_JABBER, "ann@example.org", "Ann"));
  ASSERT_TRUE(tree().selectItem(itemWithText(u"Ann")));
  // Key presses go to the window with the focus, so the tree must have it for Enter to mean the
  // selected contact.
  SetFocus(tree().hwnd());
  platform::takeEvents();
  platform::deliverKey(VK_RETURN, true);
  platform::deliverKey(VK_RETURN, false);
  // The key messages must be worked off before the list of opened dialogs is read.
  platform::runUntilIdle();
  const auto dialogs = eventsOf("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].templateId, 145);
}

TEST_F(MainWindowCommandsTest, AutoConnectSignsInEveryServiceWithItsSavedStatusAndTextWhenAsked) {
  // Indexed by service number. These start at 1 for ICQ, so the first entry is only a filler, and
  // AOL, number 2, gets STATUS_ONLINE.
  const std::int32_t saved[] = {0, STATUS_AWAY, STATUS_ONLINE, STATUS_BUSY, STATUS_INVISIBLE,
                                STATUS_NOT_AVAILABLE, STATUS_AWAY};
  for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
    CConInfo account;
    account.setProtocol(p);
    account.setLogin(bytes("me"));
    account.setPassword(bytes("secret"));
    account.setStatus(saved[p]);
    account.setStatusText(bytes("caf\xC3\xA9"));
    settings().storeAccount(account);
  }
  settings().setAutoconnect(0);
  // With the setting off the call must do nothing, although complete accounts are stored for each
  // service.
  window->autoConnect();
  EXPECT_TRUE(madeSessions().empty());

  settings().setAutoconnect(1);
  window->autoConnect();
  // The sessions are made in order of service number here, unlike the all-services commands, which
  // begin with Jabber.
  EXPECT_EQ(madeSessions(), (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                {PROTOCOL_ICQ, STATUS_AWAY},
                                {PROTOCOL_AOL, STATUS_ONLINE},
                                {PROTOCOL_MSN, STATUS_BUSY},
                                {PROTOCOL_YAHOO, STATUS_INVISIBLE},
                                {PROTOCOL_JABBER, STATUS_NOT_AVAILABLE},
                                {PROTOCOL_GOOGLE_TALK, STATUS_AWAY},
                            }));
  // The saved text contains a two-byte UTF-8 character and must reach the session without change.
  EXPECT_EQ(str(sessionOf(PROTOCOL_JABBER)->sessionAccount()->getStatusText()), "caf\xC3\xA9");
  EXPECT_EQ(window->protocolStatus(PROTOCOL_GOOGLE_TALK), STATUS_AWAY);
  EXPECT_TRUE(eventsOf("messageBox").empty());
}

// One call has to update both the stored setting and the running hub. Switching it off again shows
// that both follow in either direction and are not just set once.
TEST_F(MainWindowCommandsTest, KeepAliveReachesTheSettingAndTheHub) {
  window->setKeepAlive(true);
  EXPECT_TRUE(settings().getKeepAlive());
  EXPECT_TRUE(app->sessionHub()->keepAliveOn());
  window->setKeepAlive(false);
  EXPECT_FALSE(settings().getKeepAlive());
  EXPECT_FALSE(app->sessionHub()->keepAliveOn());
}

}  // namespace
}  // namespace main_window_test
