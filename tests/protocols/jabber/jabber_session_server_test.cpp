// The real session against a real server: prosody on loopback with the digest login, the
// session's bytes carried over plain TCP, and a second real client (slixmpp) on the other end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "child_process.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "jabber_harness.h"
#include "prosody_server.h"

namespace {

using nlohmann::json;

// Hands over the length explicitly, so the bytes need no terminating zero. The cast limits the
// input to what an int32_t can count.
CByteString view(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<int32_t>(s.size()));
}

// Here the session runs inside the test process, driven through the harness, so the tests call its
// methods directly and read the events it recorded. Only the server and the second client are
// separate processes.
class JabberSessionServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access("/usr/bin/prosody", X_OK) != 0) return;
    server = new ProsodyServer;
    // The error text doubles as the failure flag that SetUp reads, hence a fallback for an empty
    // message.
    if (!server->start())
      startError = server->error.empty() ? "prosody did not start" : server->error;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // With no server the test is skipped; with a server that failed to start it fails. Either way
  // its body does not run.
  void SetUp() override {
    if (server == nullptr) GTEST_SKIP() << "prosody is not installed";
    ASSERT_TRUE(startError.empty()) << startError;
  }

  // Only begins the login: it returns before the server has accepted or refused. Callers wait for
  // EVENT_CONNECTED or for a disconnect reason before they use the session. The connection goes to
  // the plain port.
  std::unique_ptr<JabberHarness> signIn(const std::string& login, const std::string& password) {
    auto h = std::make_unique<JabberHarness>(PROTOCOL_JABBER, login, password, false, STATUS_ONLINE,
                                             "", server->plainPort);
    h->connected();
    return h;
  }

  // The caller owns the client, so it lives as long as the caller's variable. On return it has
  // reported its session start, unless the check below failed.
  std::unique_ptr<ChildProcess> peer(const std::string& jid, const std::string& password) {
    auto p = std::make_unique<ChildProcess>();
    EXPECT_TRUE(p->start({"/usr/bin/python3", fixtureFolder() + "/xmpp_peer.py", jid, password,
                          std::to_string(server->plainPort)}));
    EXPECT_TRUE(p->waitFor([](const json& l) { return l.value("event", "") == "session_start"; }))
        << "the second client did not sign in";
    return p;
  }

  static ProsodyServer* server;
  static std::string startError;
};

ProsodyServer* JabberSessionServerTest::server = nullptr;
std::string JabberSessionServerTest::startError;

// With an empty key only the event name is compared. Otherwise one field must match as well:
// ("presence", "type", "subscribe") passes a subscription request but not a plain presence. The
// strings are captured by copy because the predicate outlives the call.
auto peerEvent(const std::string& name, const std::string& key = "",
               const std::string& value = "") {
  return [=](const json& l) {
    return l.value("event", "") == name && (key.empty() || l.value(key, "") == value);
  };
}

// One contact goes through adding, mutual authorization, presence, messages, renaming and removal.
// Each step waits for its effect on the other side before the next begins, because later steps
// need the state left by earlier ones.
TEST_F(JabberSessionServerTest, RosterPresenceMessagesAndSubscriptions) {
  auto alice = signIn("alice@digest.localhost", "Calli0pe");
  ASSERT_TRUE(alice->waitForEvent(EVENT_CONNECTED)) << alice->allSent();
  // The initial presence follows the (empty) roster; the server echoes it back.
  ASSERT_TRUE(alice->waitForEvent(EVENT_CONTACT_STATUS_CHANGED, "alice@digest.localhost"));
  auto bob = peer("bob@digest.localhost", "bobpw");

  // The same record serves for adding, renaming and removing; the contact id ties the three
  // together, and only the name is changed in between.
  CContactRecord contact(PROTOCOL_JABBER);
  contact.setContactId("bob@digest.localhost"_bs);
  contact.setName(view("Bob & Co \xC3\xA9"));
  contact.setGroupName(view("Friends <3"));
  alice->session->addContact(contact);
  // The name and the group contain characters that must be escaped in XML, so the comparison
  // covers writing them out as well as reading the server's answer.
  const RecordedEvent* added = alice->waitForEvent(EVENT_CONTACT_ADDED, "bob@digest.localhost");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->name, "Bob & Co \xC3\xA9");
  EXPECT_EQ(added->group, "Friends <3");
  ASSERT_TRUE(bob->waitFor(peerEvent("presence", "type", "subscribe")));

  bob->send({{"op", "subscribed"}, {"to", "alice@digest.localhost"}});
  bob->send({{"op", "subscribe"}, {"to", "alice@digest.localhost"}});
  // bob's two stanzas cause two separate events: his consent to alice's request, and his own
  // request, which alice still has to answer.
  ASSERT_TRUE(alice->waitForEvent(EVENT_CONTACT_SUBSCRIBED, "bob@digest.localhost"));
  ASSERT_TRUE(alice->waitForEvent(EVENT_AUTHORIZATION_REQUEST, "bob@digest.localhost"));
  CContactRecord answer(PROTOCOL_JABBER);
  answer.setContactId("bob@digest.localhost"_bs);
  // The decision travels in the record's event code; the contact id says whose request it answers.
  answer.setEventCode(EVENT_AUTHORIZATION_ACCEPT);
  alice->session->answerAddRequest(answer);
  ASSERT_TRUE(bob->waitFor(peerEvent("presence", "type", "subscribed")));

  bob->send({{"op", "presence"}, {"show", "away"}, {"status", "gone <fishing>"}});
  const RecordedEvent* away = nullptr;
  // Looks through the whole list on each pass and insists on STATUS_AWAY, since bob's other
  // presence produces the same event code with a different status.
  ASSERT_TRUE(alice->pump([&] {
    for (const auto& e : alice->events)
      if (e.code == EVENT_CONTACT_STATUS_CHANGED && e.contactId == "bob@digest.localhost" &&
          e.status == STATUS_AWAY)
        away = &e;
    return away != nullptr;
  }));
  // The pointer leads into the harness's event vector, which may move its elements as it grows. It
  // has to be read before anything else is pumped.
  EXPECT_EQ(away->statusText, "gone <fishing>");

  bob->send(
      {{"op", "message"}, {"to", "alice@digest.localhost"}, {"body", "hello & <alice> \xC3\xA9"}});
  const RecordedEvent* message =
      alice->waitForEvent(EVENT_MESSAGE_RECEIVED, "bob@digest.localhost");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text, "hello & <alice> \xC3\xA9");

  std::string big;
  // Three characters in four bytes each time, 4000 bytes in all, with 1000 characters to escape.
  for (int i = 0; i < 1000; ++i) big += "a<\xC3\xA9";
  CContactRecord peerContact(PROTOCOL_JABBER);
  peerContact.setContactId("bob@digest.localhost"_bs);
  CMessageRecord outgoing(peerContact);
  outgoing.setText(view(big));
  alice->session->sendMessage(outgoing);
  auto got = bob->waitFor(peerEvent("message"));
  ASSERT_TRUE(got);
  // Comparing the whole body, not just its length, also catches lost or swapped pieces.
  EXPECT_EQ(got->value("body", ""), big);

  // Nothing is expected back from the keep-alive itself. The status that follows can reach bob
  // only if the stream is still intact after it.
  alice->session->keepAlive();
  alice->session->setStatusWithText(STATUS_BUSY, view("in a <meeting>"));
  // STATUS_BUSY goes out as the show value "dnd". Text and show are checked on the same stanza, so
  // an older presence cannot satisfy the wait.
  ASSERT_TRUE(bob->waitFor([](const json& l) {
    return l.value("event", "") == "presence" && l.value("show", "") == "dnd" &&
           l.value("status", "") == "in a <meeting>";
  }));

  contact.setName(view("Robert"));
  alice->session->renameContact(contact);
  const RecordedEvent* renamed = alice->waitForEvent(EVENT_CONTACT_RENAMED, "bob@digest.localhost");
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->name, "Robert");
  alice->session->removeContact(contact);
  ASSERT_TRUE(alice->waitForEvent(EVENT_CONTACT_REMOVED, "bob@digest.localhost"));
  // A reason of 0 means that no step ended the session.
  EXPECT_EQ(alice->disconnectReason(), 0);
}

// The forged stanzas bear the ids of the session's own login, roster and add requests. They name
// no sender; an XMPP server puts in the address of the user who sent them, and that is what tells
// them from genuine answers.
TEST_F(JabberSessionServerTest, ForgedLoginAnswersFromAnotherUserChangeNothing) {
  auto alice = signIn("alice@digest.localhost", "Calli0pe");
  ASSERT_TRUE(alice->waitForEvent(EVENT_CONNECTED));
  auto bob = peer("bob@digest.localhost", "bobpw");
  // The server delivers these to alice's guessable full jid.
  bob->send({{"op", "raw"},
             {"xml",
              "<iq type='error' id='Vuxauth' to='alice@digest.localhost/Vux'/>"
              "<iq type='result' id='Vuxroster' to='alice@digest.localhost/Vux'><query "
              "xmlns='jabber:iq:roster'><item jid='evil@digest.localhost'/></query></iq>"
              "<iq type='result' id='add_0' to='alice@digest.localhost/Vux'/>"}});
  // A message afterwards shows that everything before it was read.
  bob->send({{"op", "message"}, {"to", "alice@digest.localhost/Vux"}, {"body", "after"}});
  ASSERT_TRUE(alice->waitForEvent(EVENT_MESSAGE_RECEIVED, "bob@digest.localhost"));
  // Without this check the test would also pass if the server had dropped the stanzas, and would
  // then prove nothing about the session.
  ASSERT_NE(alice->received.find("id='Vuxauth'"), std::string::npos)
      << "the server did not pass them on";
  // The error under the login's id must not count as a refused login, and the roster item must not
  // show up as a contact.
  EXPECT_EQ(alice->disconnectReason(), 0);
  for (const auto& e : alice->events) EXPECT_NE(e.contactId, "evil@digest.localhost");
}

// Each row signs in with a new harness, which goes away at the end of its round.
TEST_F(JabberSessionServerTest, LoginOutcomes) {
  const struct {
    const char* login;
    const char* password;
    int reason;  // 0: signed in
  } cases[] = {
      {"alice@digest.localhost", "Calli0pe", 0},
      {"long@digest.localhost", "Th1s-password-is-35-bytes-long-1234", 0},
      {"alice@digest.localhost", "wrong", DISCONNECTION_STATUS_AUTHORIZATION_FAILED},
      // The stock module offers only the plain password, which a plain connection never sends.
      {"alice@localhost", "alicepw", DISCONNECTION_STATUS_AUTHORIZATION_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " / " + c.password);
    auto h = signIn(c.login, c.password);
    // Stops at whichever outcome comes first. The check for an empty list has to precede the look
    // at events[0].
    ASSERT_TRUE(h->pump([&] {
      return h->disconnectReason() != 0 ||
             (!h->events.empty() && h->events[0].code == EVENT_CONNECTED);
    }));
    EXPECT_EQ(h->disconnectReason(), c.reason) << h->allSent();
    // Holds for the accepted rows too, which shows that they got in with the digest alone.
    EXPECT_EQ(h->allSent().find("<password>"), std::string::npos);
  }
}

// Both sign-ins use the same login, and the harness gives them the same resource, so the server
// sees a conflict and not a second device.
TEST_F(JabberSessionServerTest, ServerEndingTheStreamIsAReconnectReason) {
  auto first = signIn("alice@digest.localhost", "Calli0pe");
  ASSERT_TRUE(first->waitForEvent(EVENT_CONNECTED));
  // Signing in again with the same resource makes the server end the older stream.
  auto second = signIn("alice@digest.localhost", "Calli0pe");
  ASSERT_TRUE(second->waitForEvent(EVENT_CONNECTED));
  // Pumps the older session, since it is that one whose stream the server ends; the newer one has
  // already connected.
  ASSERT_TRUE(first->pump([&] { return first->disconnectReason() != 0; }));
  // Losing the stream this way has to be told apart from a refused login: LoginOutcomes expects a
  // different reason there.
  EXPECT_EQ(first->disconnectReason(), DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
}

}  // namespace
