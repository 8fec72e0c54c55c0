/*
 * Drives a session hub through requests, events and timers and compares what it did with the lines
 * recorded by the scripted sessions and the sink. A test typically connects an account, lets a
 * session report something or moves the virtual clock, and then takes the recorded lines. Taking
 * empties a recording, so an expectation covers what happened since the last take, and calls that
 * merely prepare a test are taken and dropped. In "MSN#2" the number counts the sessions made in
 * the whole test, not those of one service. The later sections cover reconnecting, keep-alive and
 * sessions that end while their own event is handled.
 */
#include "core/session_hub.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/con_info.h"
#include "core/im_protocol.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "tests/core/session_hub_fixture.h"
#include "ui/protocol_event_sink.h"

namespace {

using Calls = std::vector<std::string>;

TEST_F(SessionHubTest, ConnectMakesTheSessionAndTellsTheSink) {
  hub.connect(account(PROTOCOL_JABBER));
  CImProtocol* made = hub.session(PROTOCOL_JABBER);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(hub.account(PROTOCOL_JABBER), nullptr);
  EXPECT_EQ(script.take(), (Calls{"Jabber#1 made", "Jabber#1 connect"}));
  // The 5 is Jabber's protocol id. The line carries no event name because this operation is called
  // with a code of 0.
  EXPECT_EQ(sink.take(), (Calls{"onProtocolConnecting 5"}));
  // The session reads the hub's own copy of the account, and the account reached the settings.
  EXPECT_EQ(script.sessions.back()->sessionAccount(), hub.account(PROTOCOL_JABBER));
  // Keys are made of the service's display name and the field, so the stored login is read back as
  // "Jabber_login".
  CByteStringBuf<128> login;
  settings->getString("Jabber_login"_bs, login);
  EXPECT_EQ(std::string(login.data(), login.length()), "alice@example.org");
}

TEST_F(SessionHubTest, IncompleteAccountsRaiseAnEventAndMakeNoSession) {
  // Covers each of the two required fields missing alone and both missing together.
  struct Case {
    const char* login;
    const char* password;
  } cases[] = {{"", "pw"}, {"alice", ""}, {"", ""}};
  for (const Case& c : cases) {
    CConInfo incomplete(PROTOCOL_MSN, "host"_bs, 1863, CByteString::fromCString(c.login),
                        CByteString::fromCString(c.password), STATUS_ONLINE, 10);
    // The check comes before anything is made: no session is created, the hub keeps no account,
    // and the single sink call carries the reason. One call is expected even when both fields are
    // empty.
    hub.connect(incomplete);
    EXPECT_EQ(hub.session(PROTOCOL_MSN), nullptr);
    EXPECT_EQ(hub.account(PROTOCOL_MSN), nullptr);
    EXPECT_EQ(sink.take(), (Calls{"onAccountIncomplete 3 EVENT_ACCOUNT_INCOMPLETE"})) << c.login << "/" << c.password;
  }
  EXPECT_TRUE(script.take().empty());
}

TEST_F(SessionHubTest, AServiceWithoutASessionClassGetsNoneAndIgnoresRequests) {
  // A null creator stands for a service that the hub knows but cannot make a session for.
  hub.setSessionCreator(PROTOCOL_YAHOO, nullptr);
  hub.connect(account(PROTOCOL_YAHOO));
  EXPECT_EQ(hub.session(PROTOCOL_YAHOO), nullptr);
  EXPECT_EQ(hub.account(PROTOCOL_YAHOO), nullptr);
  // The sink hears of the attempt before the hub finds that no session can be made, so this one
  // call is expected although the slot stays empty. No disconnection follows it.
  EXPECT_EQ(sink.take(), (Calls{"onProtocolConnecting 4"}));

  CContactRecord contact(PROTOCOL_YAHOO);
  contact.setContactId("bob"_bs);
  contact.setName("Bob"_bs);
  // These requests are valid in themselves, with an id, a name and a text, so the missing session
  // is what stops them and no complaint about their contents is raised.
  hub.addContact(contact);
  hub.removeContact(contact);
  hub.renameContact(contact);
  hub.answerAddRequest(contact);
  hub.setStatus(PROTOCOL_YAHOO, STATUS_AWAY, "out"_bs);
  CMessageRecord message(contact);
  message.setText("hi"_bs);
  // The result is true although no session took the message, so it does not tell a caller that the
  // message was sent.
  EXPECT_TRUE(hub.sendMessage(message));
  hub.disconnect(PROTOCOL_YAHOO, false);
  // Unknown ids are refused the same way.
  hub.setStatus(9, STATUS_AWAY, "x"_bs);
  hub.disconnect(0, false);
  EXPECT_TRUE(sink.take().empty());
  EXPECT_TRUE(script.take().empty());
}

TEST_F(SessionHubTest, ConnectingAgainReplacesTheSessionAndKeepsTheHubsAccount) {
  hub.connect(account(PROTOCOL_MSN));
  CConInfo* copy = hub.account(PROTOCOL_MSN);
  // Marks the hub's copy with a count that neither account passed to connect has, so the test can
  // tell whether the second connect overwrote it.
  copy->setAttemptsCount(3);
  script.take();
  sink.take();

  CConInfo other(PROTOCOL_MSN, "other.example"_bs, 1864, "alice@example.org"_bs, "pw2"_bs,
                 STATUS_AWAY, 10);
  hub.connect(other);
  // The old session is deleted before the new one is made, so a service does not have two
  // connected sessions at once here.
  EXPECT_EQ(script.take(), (Calls{"MSN#1 deleted", "MSN#2 made", "MSN#2 connect"}));
  EXPECT_EQ(sink.take(), (Calls{"onProtocolDisconnected 3 EVENT_DISCONNECTED", "onProtocolConnecting 3"}));
  // The account object stays at the same address with its old host and count. An automatic
  // reconnect goes through the same steps, and resetting the count there would make it retry
  // without end.
  EXPECT_EQ(hub.account(PROTOCOL_MSN), copy);
  EXPECT_EQ(copy->getAttemptsCount(), 3);
  EXPECT_EQ(std::string(copy->getHost().data(), copy->getHost().length()), "host.example");
  // The new account did reach the settings.
  CByteStringBuf<128> host;
  // The settings and the hub's copy now differ: other.example was stored, while the running
  // session still uses host.example.
  settings->getString("MSN_host"_bs, host);
  EXPECT_EQ(std::string(host.data(), host.length()), "other.example");
}

TEST_F(SessionHubTest, AConnectFromInsideTheOldSessionsDisconnectionWins) {
  hub.connect(account(PROTOCOL_MSN));
  script.take();
  // The user connects again while the disconnection of the old session is being shown.
  sink.duringNextEvent = [&] { hub.connect(account(PROTOCOL_MSN)); };
  // The outer connect deletes MSN#1 and reports the disconnection, and inside that report the
  // nested connect makes MSN#2. When control returns, the outer call finds the slot taken and
  // leaves it alone; without that check a third session would appear and replace the second.
  hub.connect(account(PROTOCOL_MSN));
  EXPECT_EQ(script.take(), (Calls{"MSN#1 deleted", "MSN#2 made", "MSN#2 connect"}));
  ASSERT_NE(hub.session(PROTOCOL_MSN), nullptr);
  EXPECT_EQ(script.sessions.back()->sessionAccount(), hub.account(PROTOCOL_MSN));
}

TEST_F(SessionHubTest, RequestsAreCheckedBeforeTheyReachTheSession) {
  // Connecting in the order of the ids makes each session's number equal its protocol id, which is
  // why the table can expect MSN#3 and Jabber#5.
  for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) hub.connect(account(p));
  script.take();
  sink.take();
  sink.takeDispatched();

  // One request and its outcome: either an event that refuses it or a line from the session, and
  // for AOL's rename neither. For "send", the name column holds the message text.
  struct Case {
    const char* what;
    std::int32_t protocol;
    const char* contactId;
    const char* name;
    std::vector<std::string> dispatched;
    std::vector<std::string> sessionCalls;
  } cases[] = {
      {"add", PROTOCOL_MSN, "", "x", {"3 EVENT_ADD_CONTACT_INVALID"}, {}},
      {"add", PROTOCOL_MSN, "bob", "", {}, {"MSN#3 addContact bob"}},
      {"remove", PROTOCOL_YAHOO, "", "", {"4 EVENT_REMOVE_CONTACT_INVALID"}, {}},
      {"remove", PROTOCOL_YAHOO, "bob", "", {}, {"Yahoo!#4 removeContact bob"}},
      {"rename", PROTOCOL_JABBER, "", "Bob", {"5 EVENT_RENAME_CONTACT_NO_ID"}, {}},
      {"rename", PROTOCOL_JABBER, "bob", "", {"5 EVENT_RENAME_CONTACT_NO_NAME"}, {}},
      {"rename", PROTOCOL_JABBER, "bob", "Bob", {}, {"Jabber#5 renameContact bob Bob"}},
      {"rename", PROTOCOL_ICQ, "123", "Bob", {}, {"ICQ#1 renameContact 123 Bob"}},
      // Renaming is not offered for AOL.
      {"rename", PROTOCOL_AOL, "bob", "Bob", {}, {}},
      {"answer", PROTOCOL_GOOGLE_TALK, "bob", "", {}, {"Google Talk#6 answerAddRequest bob 13"}},
      {"send", PROTOCOL_MSN, "bob", "", {"3 EVENT_SEND_EMPTY_TEXT"}, {}},
      {"send", PROTOCOL_MSN, "", "hello", {"3 EVENT_SEND_NO_RECIPIENT"}, {}},
      {"send", PROTOCOL_MSN, "bob", "hello", {}, {"MSN#3 sendMessage bob hello"}},
  };
  for (const Case& c : cases) {
    CContactRecord contact(c.protocol);
    contact.setContactId(CByteString::fromCString(c.contactId));
    contact.setName(CByteString::fromCString(c.name));
    const std::string what = c.what;
    if (what == "add") {
      hub.addContact(contact);
    } else if (what == "remove") {
      hub.removeContact(contact);
    } else if (what == "rename") {
      hub.renameContact(contact);
    } else if (what == "answer") {
      // The answer travels in the event code. The session writes it as a number, hence the 13 in
      // the expected line.
      contact.setEventCode(EVENT_AUTHORIZATION_ACCEPT);
      hub.answerAddRequest(contact);
    } else {
      CMessageRecord message(contact);
      message.setText(CByteString::fromCString(c.name));
      // A refused message also returns true; the refusal is visible in the dispatched event alone.
      EXPECT_TRUE(hub.sendMessage(message));
    }
    // Both sides are compared for each row, so a request that raises its event and still reaches
    // the session fails.
    EXPECT_EQ(sink.takeDispatched(), c.dispatched) << what << " " << c.contactId << "/" << c.name;
    EXPECT_EQ(script.take(), c.sessionCalls) << what << " " << c.contactId << "/" << c.name;
  }
}

TEST_F(SessionHubTest, SetStatusForwardsAndStoresTheAccount) {
  hub.connect(account(PROTOCOL_ICQ));
  hub.connect(account(PROTOCOL_AOL));
  // Puts a known text into the hub's ICQ account, to show that the status change below leaves it
  // as it is.
  hub.account(PROTOCOL_ICQ)->setStatusText("kept"_bs);
  script.take();

  // ICQ gets the plain status call and the text is dropped, while AOL gets status and text in one
  // call. The numbers in the expected lines are the status values, 2 for busy and 5 for away.
  hub.setStatus(PROTOCOL_ICQ, STATUS_BUSY, "ignored"_bs);
  hub.setStatus(PROTOCOL_AOL, STATUS_AWAY, "lunch"_bs);
  EXPECT_EQ(script.take(), (Calls{"ICQ#1 setStatus 2", "AOL#2 setStatusWithText 5 lunch"}));
  EXPECT_EQ(hub.account(PROTOCOL_ICQ)->getStatus(), STATUS_BUSY);
  EXPECT_EQ(std::string(hub.account(PROTOCOL_ICQ)->getStatusText().data(),
                        hub.account(PROTOCOL_ICQ)->getStatusText().length()),
            "kept");
  EXPECT_EQ(hub.account(PROTOCOL_AOL)->getStatus(), STATUS_AWAY);
  // The new status is written to the settings at once, without waiting for a disconnect, and for
  // AOL the text goes with it.
  EXPECT_EQ(settings->getInt("ICQ_status"_bs), STATUS_BUSY);
  EXPECT_EQ(settings->getInt("AOL_status"_bs), STATUS_AWAY);
  CByteStringBuf<128> text;
  settings->getString("AOL_defStatus"_bs, text);
  EXPECT_EQ(std::string(text.data(), text.length()), "lunch");
}

// Which sink operations each event code reaches.
struct DispatchCase {
  std::int32_t code;
  // The operation names in the order of the calls. An empty list means that the user interface is
  // not called, which still leaves open whether the code is an event.
  std::vector<std::string> calls;
};

// Combines the hub fixture with a parameter, so each code runs as a test of its own with a new hub
// and an empty recording.
class SessionHubDispatchTest : public SessionHubTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(SessionHubDispatchTest, EachCodeReachesItsSinkOperation) {
  const DispatchCase& c = GetParam();
  // The record has to suit the operation that will receive it: onMessageReceived takes a message
  // record and onAccountIncomplete an account. A new code whose operation takes one of these needs
  // its own case label, since the default raises a contact record.
  switch (c.code) {
    case EVENT_MESSAGE_RECEIVED:
    case EVENT_INFO_MESSAGE:
    case EVENT_CONNECTION_LOST_NOTICE:
    case EVENT_SEND_EMPTY_TEXT:
    case EVENT_SEND_NO_RECIPIENT: {
      CMessageRecord record;
      record.setProtocol(PROTOCOL_AOL);
      record.setEventCode(c.code);
      hub.dispatchEvent(record);
      break;
    }
    case EVENT_ACCOUNT_INCOMPLETE: {
      CConInfo record(account(PROTOCOL_AOL));
      record.setEventCode(c.code);
      hub.dispatchEvent(record);
      break;
    }
    default: {
      CContactRecord record(PROTOCOL_AOL);
      record.setEventCode(c.code);
      hub.dispatchEvent(record);
      break;
    }
  }
  // Taking the names leaves the dispatched events in place, so the next expectation can still read
  // them.
  EXPECT_EQ(sink.takeOps(), c.calls) << "code " << c.code;
  // Drivers see every event, also those the user interface does not react to.
  EXPECT_EQ(!sink.takeDispatched().empty(), isSessionEvent(c.code)) << "code " << c.code;
}

// A lost connection is the one row with several operations. The rows with an empty list hold two
// different kinds: events such as EVENT_GROUP_LISTED, which still reach onEventDispatched, and
// numbers that are no event and reach nothing.
INSTANTIATE_TEST_SUITE_P(
    Codes, SessionHubDispatchTest,
    ::testing::Values(
        DispatchCase{EVENT_CONTACT_ADDED, {"onContactAdded"}},
        DispatchCase{EVENT_CONTACT_REMOVED, {"onContactRemoved"}},
        DispatchCase{EVENT_MESSAGE_RECEIVED, {"onMessageReceived"}},
        DispatchCase{EVENT_CONTACT_STATUS_CHANGED, {"onContactStatusChanged"}},
        DispatchCase{EVENT_CONNECTION_LOST,
                     {"onProtocolDisconnected", "onConnectionLost", "showConnectionLostReport"}},
        DispatchCase{EVENT_CONNECTED, {"onProtocolConnected"}},
        DispatchCase{EVENT_INFO_MESSAGE, {"showInfoMessage"}},
        DispatchCase{EVENT_DISCONNECTED, {"onProtocolDisconnected"}},
        DispatchCase{EVENT_AUTHORIZATION_REQUEST, {"onAuthorizationRequest"}},
        DispatchCase{EVENT_CONTACT_RENAMED, {"onContactRenamed"}},
        DispatchCase{EVENT_GROUP_ADDED, {"onGroupAdded"}},
        DispatchCase{EVENT_CONTACT_BLOCKED, {"onContactBlocked"}},
        DispatchCase{EVENT_CONTACT_ALLOWED, {"onContactAllowed"}},
        DispatchCase{EVENT_ACCOUNT_INCOMPLETE, {"onAccountIncomplete"}},
        DispatchCase{EVENT_CONTACT_ALREADY_LISTED, {"showAlreadyInListMessage"}},
        DispatchCase{EVENT_SSI_ADD_FAILED, {"showAddContactFailedMessage"}},
        DispatchCase{EVENT_CONTACT_ADD_FAILED, {"showAddContactFailedMessage"}},
        DispatchCase{EVENT_CONNECTION_LOST_NOTICE, {"showConnectionLostReport"}},
        DispatchCase{EVENT_SIGNED_IN_ELSEWHERE, {"showSignedInElsewhereMessage"}},
        DispatchCase{EVENT_MISSED_MESSAGES, {"showMissedMessagesMessage"}},
        DispatchCase{EVENT_STATUS_TEXT_CHANGED, {"onStatusTextChanged"}},
        DispatchCase{EVENT_LOG, {"onLog"}},
        // Codes the user interface has no reaction to, and values that are no event.
        DispatchCase{EVENT_AUTHORIZATION_ACCEPT, {}}, DispatchCase{EVENT_AUTHORIZATION_DENY, {}},
        DispatchCase{EVENT_CONTACT_SUBSCRIBED, {}}, DispatchCase{EVENT_SEND_EMPTY_TEXT, {}},
        DispatchCase{EVENT_SEND_NO_RECIPIENT, {}}, DispatchCase{EVENT_SSI_RENAME_FAILED, {}},
        DispatchCase{EVENT_GROUP_LISTED, {}}, DispatchCase{EVENT_CONTACT_UNSUBSCRIBED, {}},
        DispatchCase{7, {}}, DispatchCase{18, {}}, DispatchCase{77, {}}, DispatchCase{0, {}}));

TEST_F(SessionHubTest, ConnectionLostReachesTheSinkThreeTimesForTheSameService) {
  CContactRecord lost(PROTOCOL_AOL);
  lost.setEventCode(EVENT_CONNECTION_LOST);
  hub.dispatchEvent(lost);
  // The first two calls carry the original code. The third needs a message record, so it arrives
  // as a separate notice event, and its protocol must still be 2 although the record is a
  // different one.
  EXPECT_EQ(sink.take(), (Calls{"onProtocolDisconnected 2 EVENT_CONNECTION_LOST",
                                "onConnectionLost 2 EVENT_CONNECTION_LOST",
                                "showConnectionLostReport 2 EVENT_CONNECTION_LOST_NOTICE"}));
}

TEST_F(SessionHubTest, TheHubFillsInWhatTheSinkNeeds) {
  CContactRecord listed(PROTOCOL_ICQ);
  listed.setContactId("12345"_bs);
  listed.setName("Carol"_bs);
  // The fixture gave the hub a pointer to this array, so the hub sees the new contact without
  // being told.
  contacts.append(listed);

  CContactRecord missed(PROTOCOL_ICQ);
  missed.setEventCode(EVENT_MISSED_MESSAGES);
  missed.setContactId("12345"_bs);
  // The event arrives with an id and no name. The hub looks the id up in the contact list and
  // writes the name into the caller's record, which is why it can be checked after the call.
  hub.dispatchEvent(missed);
  EXPECT_EQ(std::string(missed.getName().data(), missed.getName().length()), "Carol");
  missed.setContactId("999"_bs);
  // No contact has this id, so the id itself is used as the name. It also replaces "Carol", which
  // the record still held from the first dispatch.
  hub.dispatchEvent(missed);
  EXPECT_EQ(std::string(missed.getName().data(), missed.getName().length()), "999");
  // Byte for byte: no case folding.
  missed.setContactId("1234"_bs);
  // "1234" is the beginning of the listed "12345", so a comparison that stopped at the shorter
  // length would wrongly find Carol.
  EXPECT_EQ(hub.findContact(missed), nullptr);

  CContactRecord peer(PROTOCOL_ICQ);
  CMessageRecord message(peer);
  message.setEventCode(EVENT_MESSAGE_RECEIVED);
  // A value that the hub's own code page is not, so the test can see that dispatching replaced it.
  message.setCodePage(-7);
  hub.dispatchEvent(message);
  EXPECT_EQ(message.getCodePage(), hub.codePage());
  EXPECT_NE(hub.codePage(), -7);
}

TEST_F(SessionHubTest, WithoutASinkNothingIsDispatched) {
  hub.setEventSink(nullptr);
  CContactRecord peer(PROTOCOL_ICQ);
  CMessageRecord message(peer);
  message.setEventCode(EVENT_MESSAGE_RECEIVED);
  message.setCodePage(-7);
  hub.dispatchEvent(message);
  // The code page is untouched, so the hub returns before it fills in the record and does not
  // merely skip the sink call.
  EXPECT_EQ(message.getCodePage(), -7);
  EXPECT_TRUE(sink.take().empty());
}

TEST_F(SessionHubTest, ProtocolNames) {
  const std::pair<std::int32_t, std::u16string> names[] = {
      {1, u"ICQ"}, {2, u"AOL"}, {3, u"MSN"}, {4, u"Yahoo!"}, {5, u"Jabber"}, {6, u"Google Talk"},
      {0, u"UNKNOWN"}, {7, u"UNKNOWN"}, {-1, u"UNKNOWN"}};
  // Ids on both sides of the valid range, 0 and 7, and a negative one give the fallback name
  // instead of an empty string.
  for (const auto& [protocol, name] : names) {
    CWString got = hub.protocolName(protocol);
    EXPECT_EQ(std::u16string(got.data(), got.length()), name) << protocol;
  }
}

// --- Reconnection -------------------------------------------------------------------------

TEST_F(SessionHubTest, LostConnectionsReconnectUntilTheAttemptsAreUsedUp) {
  // Must be stored before loaded is called, because the account takes its count from this setting
  // at that moment.
  settings->setInt("Attempts"_bs, 2);
  hub.connect(loaded(PROTOCOL_ICQ));
  script.take();
  sink.take();
  // Each loss uses up one attempt: the first replaces ICQ#1 with ICQ#2 and leaves 1, the second
  // replaces ICQ#2 with ICQ#3 and leaves 0.
  for (int loss = 1; loss <= 2; ++loss) {
    // A lost data network counts against the same attempts.
    script.sessions.back()->report(loss == 1 ? DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT
                                             : DISCONNECTION_STATUS_GPRS_ERROR);
    // Reporting a loss just leaves a status on the session; the replacement happens when the check
    // expires.
    advance(CSessionHub::RECONNECT_CHECK_MS);
    const std::string next = "ICQ#" + std::to_string(loss + 1);
    EXPECT_EQ(script.take(), (Calls{"ICQ#" + std::to_string(loss) + " deleted", next + " made",
                                    next + " connect"}));
    EXPECT_EQ(sink.take(), (Calls{"onProtocolDisconnected 1 EVENT_DISCONNECTED", "onProtocolConnecting 1"}));
    EXPECT_EQ(hub.account(PROTOCOL_ICQ)->getAttemptsCount(), 2 - loss);
  }
  // The third loss finds the count at 0, so the session is deleted and no new one is made.
  script.sessions.back()->report(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  advance(CSessionHub::RECONNECT_CHECK_MS);
  EXPECT_EQ(script.take(), (Calls{"ICQ#3 deleted"}));
  // The normal disconnection comes first, as for the earlier losses. Giving up then adds the
  // lost-connection event with its three operations.
  EXPECT_EQ(sink.take(), (Calls{"onProtocolDisconnected 1 EVENT_DISCONNECTED",
                                "onProtocolDisconnected 1 EVENT_CONNECTION_LOST",
                                "onConnectionLost 1 EVENT_CONNECTION_LOST",
                                "showConnectionLostReport 1 EVENT_CONNECTION_LOST_NOTICE"}));
  EXPECT_EQ(hub.session(PROTOCOL_ICQ), nullptr);
  EXPECT_EQ(hub.account(PROTOCOL_ICQ), nullptr);

  // The user's next connect starts with the full count again.
  hub.connect(loaded(PROTOCOL_ICQ));
  EXPECT_EQ(hub.account(PROTOCOL_ICQ)->getAttemptsCount(), 2);
}

TEST_F(SessionHubTest, TheReconnectCheckEndsSessionsByTheirStatus) {
  // The status decides what the user is told after the session has ended. With no attempts left, a
  // network error shows its own report in place of the lost-connection one, and a plain disconnect
  // adds nothing.
  struct Case {
    std::int32_t protocol;
    std::int32_t status;
    std::int32_t attempts;
    bool needsReconnect;
    std::vector<std::string> sinkCalls;
  } cases[] = {
      {PROTOCOL_MSN, DISCONNECTION_STATUS_GPRS_ERROR, 0, false,
       {"onProtocolDisconnected 3 EVENT_DISCONNECTED", "showNetworkErrorReport"}},
      {PROTOCOL_MSN, DISCONNECTION_STATUS_DISCONNECT, 5, false,
       {"onProtocolDisconnected 3 EVENT_DISCONNECTED"}},
      {PROTOCOL_YAHOO, DISCONNECTION_STATUS_AUTHORIZATION_FAILED, 5, false,
       {"onProtocolDisconnected 4 EVENT_DISCONNECTED", "showAuthorizationFailedReport 4"}},
      {PROTOCOL_JABBER, DISCONNECTION_STATUS_OTHER_LOGIN, 5, false,
       {"onProtocolDisconnected 5 EVENT_DISCONNECTED", "showSignedInElsewhereMessage 5"}},
      // The AIM/ICQ session retrying its login shows no authorisation report.
      {PROTOCOL_AOL, DISCONNECTION_STATUS_AUTHORIZATION_FAILED, 5, true,
       {"onProtocolDisconnected 2 EVENT_DISCONNECTED"}},
      {PROTOCOL_ICQ, DISCONNECTION_STATUS_AUTHORIZATION_FAILED, 5, true,
       {"onProtocolDisconnected 1 EVENT_DISCONNECTED", "showAuthorizationFailedReport 1"}},
      // A hand-edited negative count gives up at once instead of never.
      {PROTOCOL_GOOGLE_TALK, DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT, -5, false,
       {"onProtocolDisconnected 6 EVENT_DISCONNECTED", "onProtocolDisconnected 6 EVENT_CONNECTION_LOST",
        "onConnectionLost 6 EVENT_CONNECTION_LOST", "showConnectionLostReport 6 EVENT_CONNECTION_LOST_NOTICE"}},
  };
  for (const Case& c : cases) {
    CConInfo given(account(c.protocol));
    // The count reaches the hub because the slot is empty here: each case ends with its session
    // and account gone, so connect copies the account it is given.
    given.setAttemptsCount(c.attempts);
    hub.connect(given);
    CScriptedSession* made = script.sessions.back();
    made->reconnectWanted = c.needsReconnect;
    // Drops the call made while connecting, so the expectation covers the check alone.
    sink.take();
    made->report(c.status);
    advance(CSessionHub::RECONNECT_CHECK_MS);
    EXPECT_EQ(sink.take(), c.sinkCalls) << c.protocol << " status " << c.status;
    // Session and account go together in each case. A remaining account would hand its old attempt
    // count to the next connect.
    EXPECT_EQ(hub.session(c.protocol), nullptr);
    EXPECT_EQ(hub.account(c.protocol), nullptr);
  }
}

TEST_F(SessionHubTest, TheAolSessionRetriesThroughKeepAliveWhileItHasNoStatus) {
  hub.connect(account(PROTOCOL_AOL));
  hub.connect(account(PROTOCOL_ICQ));
  // Both sessions ask for a retry, but the check listens to AOL's alone. Keep-alive is not
  // switched on in this test, so the expected line comes from the reconnect check.
  script.sessions[0]->reconnectWanted = true;
  script.sessions[1]->reconnectWanted = true;
  script.take();
  advance(CSessionHub::RECONNECT_CHECK_MS);
  EXPECT_EQ(script.take(), (Calls{"AOL#1 keepAlive"}));
}

TEST_F(SessionHubTest, TheCheckComesSoonerAfterAFinalStatus) {
  hub.connect(account(PROTOCOL_MSN));
  hub.connect(account(PROTOCOL_JABBER));
  // Moves the clock to the middle of a period, so that the times below are measured from the
  // reports and not from the start of the timer.
  advance(1000);
  script.take();
  // The check runs 2000 ms after a lost connection, 200 ms after any other status, and the
  // last service in the check's order decides: here Jabber's refusal after MSN's loss.
  script.sessions[0]->report(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  // MSN reports at 1000 ms, which makes the check due at 3000; at 2999 nothing has happened yet.
  advance(1999);
  EXPECT_TRUE(script.take().empty());
  // Jabber's report at 2999 ms sets the timer anew with 200 ms, so the check is now due at 3199
  // instead of 3000.
  script.sessions[1]->report(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
  advance(199);
  EXPECT_TRUE(script.take().empty());
  advance(1);
  // One expiry deals with both services: MSN lost its connection and gets a new session, while
  // Jabber was refused and is just deleted.
  EXPECT_EQ(script.take(), (Calls{"MSN#1 deleted", "MSN#3 made", "MSN#3 connect", "Jabber#2 deleted"}));
}

TEST_F(SessionHubTest, TheCheckKeepsRunningWhenAnEndedSessionReports) {
  hub.connect(account(PROTOCOL_MSN));
  hub.connect(account(PROTOCOL_AOL));
  script.sessions[1]->reconnectWanted = true;
  hub.disconnect(PROTOCOL_MSN, false);
  // A session that reports after it has left its slot (from its destructor, say) must not
  // stop the periodic check, on which the AOL session's retries depend.
  hub.onSessionDisconnected();
  script.take();
  advance(CSessionHub::RECONNECT_CHECK_MS);
  EXPECT_EQ(script.take(), (Calls{"AOL#2 keepAlive"}));
  // An id of -1 means that the timer is stopped.
  EXPECT_NE(hub.reconnectTimerIdValue(), -1);
}

// --- Keep-alive ---------------------------------------------------------------------------

TEST_F(SessionHubTest, KeepAliveRunsWhileASessionExists) {
  // Switching keep-alive on records the wish, but the timer waits for a sign-in; making sessions
  // does not start it either.
  hub.setKeepAlive(true);
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  hub.connect(account(PROTOCOL_JABBER));
  hub.connect(account(PROTOCOL_ICQ));
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  // One sign-in is enough to start the timer for the whole hub. ICQ has not signed in, yet it gets
  // its keepAlive below as well.
  script.sessions[0]->signIn();
  EXPECT_NE(hub.keepAliveTimerIdValue(), -1);
  script.take();

  // The period is 30 seconds here: nothing at 29999 ms, the first round at 30000. The second round
  // shows that the timer repeats.
  advance(29999);
  EXPECT_TRUE(script.take().empty());
  advance(1);
  // The sessions are served in the order of their protocol ids, ICQ before Jabber, although Jabber
  // connected first.
  EXPECT_EQ(script.take(), (Calls{"ICQ#2 keepAlive", "Jabber#1 keepAlive"}));
  advance(30000);
  EXPECT_EQ(script.take(), (Calls{"ICQ#2 keepAlive", "Jabber#1 keepAlive"}));

  // The timer is shared, so it must survive the end of one session and stop with the last one.
  hub.disconnect(PROTOCOL_JABBER, false);
  EXPECT_NE(hub.keepAliveTimerIdValue(), -1);
  hub.disconnect(PROTOCOL_ICQ, false);
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  script.take();
  advance(60000);
  EXPECT_TRUE(script.take().empty());
}

TEST_F(SessionHubTest, KeepAliveCanBeSwitchedOnAndOff) {
  hub.connect(account(PROTOCOL_MSN));
  script.sessions[0]->signIn();
  // Signing in starts the timer only if keep-alive is on, and here it is still off.
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  // The session signed in earlier and will not do so again, so switching on has to start the timer
  // itself.
  hub.setKeepAlive(true);
  EXPECT_TRUE(hub.keepAliveOn());
  EXPECT_NE(hub.keepAliveTimerIdValue(), -1);
  hub.setKeepAlive(false);
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  script.take();
  advance(60000);
  EXPECT_TRUE(script.take().empty());
}

TEST_F(SessionHubTest, TheKeepAlivePeriodIsClampedToWhatTheOptionsAccept) {
  const std::pair<std::int32_t, std::int32_t> periods[] = {
      // "-3" reads as -27 (digits only, no sign); either way far below the least period.
      {30, 30000}, {0, 5000}, {-3, 5000}, {5, 5000}, {299, 299000}, {1000000, 299000}};
  for (const auto& [seconds, ms] : periods) {
    settings->setInt("KeepAliveInterval"_bs, seconds);
    // Read back instead of using the written number, because the store can return a different one
    // for a negative value. The last check needs the value as the store gives it.
    const std::int32_t stored = settings->getInt("KeepAliveInterval"_bs);
    // Switched off and on again so that the timer starts anew with the period just stored.
    hub.setKeepAlive(false);
    // From the second round on this replaces the previous session, so the session number grows by
    // one each time and equals the number of sessions made.
    hub.connect(account(PROTOCOL_MSN));
    hub.setKeepAlive(true);
    script.take();
    // Checks both sides of the limit. A setting of 0 gives 5000 ms, so nothing may come at 4999
    // and one round must come at 5000; a setting of 1000000 is held to 299000.
    advance(ms - 1);
    EXPECT_TRUE(script.take().empty()) << seconds;
    advance(1);
    EXPECT_EQ(script.take(), (Calls{"MSN#" + std::to_string(script.sessions.size()) + " keepAlive"}))
        << seconds;
    // The setting stays as it was.
    EXPECT_EQ(settings->getInt("KeepAliveInterval"_bs), stored);
  }
}

TEST_F(SessionHubTest, StoppedTimersForgetTheirIds) {
  EXPECT_EQ(hub.reconnectTimerIdValue(), -1);
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  hub.setKeepAlive(true);
  hub.connect(account(PROTOCOL_MSN));
  script.sessions[0]->signIn();
  // Kept because the hub forgets the id when the timer stops, and the late expiry below needs it.
  const std::int32_t keepAliveId = hub.keepAliveTimerIdValue();
  ASSERT_NE(keepAliveId, -1);
  ASSERT_NE(hub.reconnectTimerIdValue(), -1);
  hub.disconnect(PROTOCOL_MSN, false);
  EXPECT_EQ(hub.keepAliveTimerIdValue(), -1);
  // An expiry with the old id runs nothing.
  script.take();
  sink.take();
  // A timer message may already be on its way when its timer is stopped. The hub compares the id
  // with its current ones, finds no match and does nothing.
  hub.onTimer(static_cast<std::uint32_t>(keepAliveId));
  EXPECT_TRUE(script.take().empty());
}

// --- Sessions on the stack ----------------------------------------------------------------

TEST_F(SessionHubTest, ASessionIsNotDeletedWhileItsEventIsBeingHandled) {
  hub.connect(account(PROTOCOL_JABBER));
  CScriptedSession* first = script.sessions.back();
  script.take();
  // The session asks for authorisation; the dialog runs a nested loop, and meanwhile the
  // session's connection is lost and the reconnect check replaces it.
  sink.duringNextEvent = [&] {
    // The action runs while the session's raise call is still waiting below it on the stack. The
    // check takes the session out of its slot and makes a new one, but sets the old one aside as
    // retired, since deleting it would pull the object away from its own running method.
    first->report(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
    advance(CSessionHub::RECONNECT_CHECK_MS);
    EXPECT_TRUE(first->alive());
    EXPECT_EQ(hub.retiredSessionCount(), 1);
    EXPECT_NE(hub.session(PROTOCOL_JABBER), first);
  };
  // Goes from the session into the hub and the sink, where the action above replaces the session,
  // and then back into the session, which reads its account. That account must therefore live as
  // long as the retired session.
  first->raiseThenTouch(EVENT_AUTHORIZATION_REQUEST);
  EXPECT_TRUE(first->alive());
  EXPECT_EQ(script.take(), (Calls{"Jabber#2 made", "Jabber#2 connect", "Jabber#1 touched after the event as alice@example.org"}));
  // The next expiry outside any dispatch deletes it.
  advance(CSessionHub::RECONNECT_CHECK_MS);
  // The deletion waits for an expiry with no dispatch in progress. The new Jabber session has no
  // status to act on, so it adds no line.
  EXPECT_EQ(script.take(), (Calls{"Jabber#1 deleted"}));
  EXPECT_EQ(hub.retiredSessionCount(), 0);
}

TEST_F(SessionHubTest, TheUserCanEndASessionFromInsideItsOwnEvent) {
  hub.connect(account(PROTOCOL_MSN));
  hub.connect(account(PROTOCOL_YAHOO));
  CScriptedSession* msn = script.sessions[0];
  script.take();
  // Runs inside the MSN session's event, so the two disconnects differ: MSN's session is on the
  // stack and has to wait, Yahoo's is not.
  sink.duringNextEvent = [&] {
    hub.disconnect(PROTOCOL_MSN, false);
    // Another service's session is not on the stack and goes at once.
    hub.disconnect(PROTOCOL_YAHOO, false);
  };
  msn->raiseThenTouch(EVENT_CONTACT_ADDED);
  // The Yahoo session is gone before control returns to the MSN session, which shows that waiting
  // applies to the session being dispatched and not to each one ended meanwhile.
  EXPECT_EQ(script.take(), (Calls{"Yahoo!#2 deleted", "MSN#1 touched after the event as alice@example.org"}));
  // The slot is free at once even though the object still exists, so a new connect would not meet
  // the old session.
  EXPECT_EQ(hub.session(PROTOCOL_MSN), nullptr);
  // No session is left in a slot, yet the check must still run once more, or the retired session
  // would stay undeleted.
  advance(CSessionHub::RECONNECT_CHECK_MS);
  EXPECT_EQ(script.take(), (Calls{"MSN#1 deleted"}));
}

}  // namespace
