// The session's side of the stream: what it writes for the login, presence, messages,
// subscriptions and roster changes, and how it ends.
#include "protocols/jabber/jabber_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "core/contact_record.h"
#include "core/im_protocol.h"
#include "core/message_record.h"
#include "jabber_harness.h"

namespace {

// Expected output is compared byte for byte, so a change of quote style or attribute order fails
// these tests even where the XML means the same.
const std::string header =
    "<?xml version=\"1.0\"?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" "
    "xmlns=\"jabber:client\" to=\"example.org\">";
const std::string preAuth =
    "<iq type=\"get\" id=\"VuxPreauth\"><query "
    "xmlns=\"jabber:iq:auth\"><username>alice</username></query></iq>";
const std::string rosterRequest =
    "<iq type=\"get\" id=\"Vuxroster\"><query xmlns=\"jabber:iq:roster\"/></iq>";

// The credential is inserted as it stands, so callers pass finished, escaped XML; an empty string
// leaves just the user name and resource.
std::string authWith(const std::string& credential) {
  return "<iq type=\"set\" id=\"Vuxauth\" to=\"example.org\"><query "
         "xmlns=\"jabber:iq:auth\"><username>alice</username>" +
         credential + "<resource>Vux</resource></query></iq>";
}

// An empty name or group stands for a missing one: the roster tests expect no name attribute and
// no group element for it.
CContactRecord contact(const std::string& id, const std::string& name = "",
                       const std::string& group = "") {
  CContactRecord c(PROTOCOL_JABBER);
  c.setContactId(CByteString::fromChars(id.data(), static_cast<int32_t>(id.size())));
  c.setName(CByteString::fromChars(name.data(), static_cast<int32_t>(name.size())));
  c.setGroupName(CByteString::fromChars(group.data(), static_cast<int32_t>(group.size())));
  return c;
}

CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<int32_t>(s.size()));
}

// Walks the login one answer at a time. Emptying the sent text after each step shows that every
// request waits for the answer before it.
TEST(JabberProtocol, LoginSequenceWithDigest) {
  JabberHarness h(PROTOCOL_JABBER, "Alice@Example.org", "Calli0pe");
  // The account holds the login in lower case, and the header and user name expected below are
  // built from that form.
  EXPECT_EQ(std::string(h.account->getLogin().data(), h.account->getLogin().length()),
            "alice@example.org");
  h.connected();
  EXPECT_EQ(h.takeSent(), header);
  h.feed(streamHeader());
  EXPECT_EQ(h.takeSent(), preAuth);
  // Both forms offered: the digest is used and the password never sent.
  h.feed(preAuthAnswer("<username/><password/><digest/><resource/>"));
  // The digest is the SHA-1 of the stream id followed by the password, here "3EE948B0" from
  // streamHeader's default and "Calli0pe". Another default id would change this value.
  EXPECT_EQ(h.takeSent(), authWith("<digest>48fc78be9ec8f86d8ce1c39c320c97c21d62334d</digest>"));
  h.feed("<iq type='result' id='Vuxauth'/>");
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].code, EVENT_CONNECTED);
  EXPECT_EQ(h.events[0].contactId, "alice@example.org");
  // The accepted login raises the connected event and the roster request, but presence is held
  // back until the roster has arrived.
  EXPECT_EQ(h.takeSent(), rosterRequest);
  h.feed("<iq type='result' id='Vuxroster'><query xmlns='jabber:iq:roster'/></iq>");
  // The harness passed an empty status text, yet the first presence says "Logged in".
  // PresenceForms shows that a later status with empty text leaves the element out.
  EXPECT_EQ(h.takeSent(), "<presence><status>Logged in</status><priority>5</priority></presence>");
  EXPECT_EQ(h.disconnectReason(), 0);
}

TEST(JabberProtocol, LoginWithoutAtUsesTheHostAsDomain) {
  JabberHarness h(PROTOCOL_JABBER, "Alice", "pw");
  // Set before connected(), since the header carrying the domain in its "to" attribute is written
  // there.
  h.account->setHost("example.org"_bs);
  h.connected();
  EXPECT_EQ(h.takeSent(), header);
  h.feed(streamHeader());
  EXPECT_EQ(h.takeSent(), preAuth);
}

// The rows pair the offered fields with the connection. A password field alone is answered over
// SSL but refused in plain, a digest is used in plain too, and with neither on offer the request
// still goes out without a credential.
TEST(JabberProtocol, CredentialFollowsWhatTheServerOffersAndTheConnection) {
  const struct {
    const char* fields;
    bool ssl;
    const char* password;
    // An empty string differs from null: the request is then expected, with no password or digest
    // element in it.
    const char* credential;  // null: nothing sent, the login ends refused
  } cases[] = {
      {"<username/><password/><resource/>", true, "a&b<c>\"d'",
       "<password>a&amp;b&lt;c&gt;&quot;d&apos;</password>"},
      {"<username/><password/><resource/>", false, "secret", nullptr},
      {"<username/><digest/><resource/>", false, "Calli0pe",
       "<digest>48fc78be9ec8f86d8ce1c39c320c97c21d62334d</digest>"},
      {"<username/><resource/>", false, "secret", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + (c.ssl ? " over SSL" : " in plain"));
    // A new harness for each row, because a refused login closes its connection.
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", c.password, c.ssl);
    h.connected();
    h.feed(streamHeader());
    // Discards the header and the first request, so the check below sees just the answer to the
    // offered fields.
    h.takeSent();
    h.feed(preAuthAnswer(c.fields));
    if (c.credential == nullptr) {
      EXPECT_EQ(h.takeSent(), "");
      // The session refuses by itself here; the server has sent no error.
      EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
      EXPECT_TRUE(h.connectionClosed());
    } else {
      EXPECT_EQ(h.takeSent(), authWith(c.credential));
      EXPECT_EQ(h.disconnectReason(), 0);
    }
  }
}

// SHA-1 works on 64-byte blocks and adds at least 9 bytes of padding, so one block takes up to 55
// bytes of input. These 71 bytes need a second block, which the 16 bytes of the other digest tests
// never reach.
TEST(JabberProtocol, DigestCoversLongStreamIdsAndPasswords) {
  // A 36-character stream id and a 35-byte password: 71 bytes of digest input.
  const std::string id = "c7fae68e-0076-458d-a07c-17e410a8897f";
  const std::string password = "Th1s-password-is-35-bytes-long-1234";
  // Guards the length the test depends on if the password is ever edited.
  ASSERT_EQ(password.size(), 35u);
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", password);
  h.connected();
  h.feed(streamHeader(id));
  h.takeSent();
  h.feed(preAuthAnswer("<username/><password/><digest/><resource/>"));
  // sha1(id + password), computed independently.
  EXPECT_EQ(h.takeSent(), authWith("<digest>254791229cb8a6e14e428149735d64a7867a05f1</digest>"));
}

TEST(JabberProtocol, RefusedLoginEndsAsAuthorisationFailure) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "wrong");
  h.connected();
  h.feed(streamHeader());
  h.feed(preAuthAnswer("<username/><digest/><resource/>"));
  h.feed(
      "<iq type='error' id='Vuxauth'><query xmlns='jabber:iq:auth'/><error code='401' type='auth'>"
      "<not-authorized xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
  // The refusal shows in the disconnect reason alone; no event other than a log record reaches the
  // sink.
  EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
  EXPECT_TRUE(h.events.empty());
}

TEST(JabberProtocol, PresenceForms) {
  const struct {
    int status;
    const char* text;
    // An empty string means that nothing is written, as for the codes 7 and -1, which match no
    // status.
    const char* sent;
  } cases[] = {
      {STATUS_AWAY, "a<b",
       "<presence><show>away</show><status>a&lt;b</status><priority>5</priority></presence>"},
      {STATUS_AWAY, "", "<presence><show>away</show><priority>5</priority></presence>"},
      {STATUS_ONLINE, "here", "<presence><status>here</status><priority>5</priority></presence>"},
      {STATUS_BUSY, "x",
       "<presence><show>dnd</show><status>x</status><priority>5</priority></presence>"},
      {STATUS_FREE_FOR_CHAT, "", "<presence><show>chat</show><priority>5</priority></presence>"},
      {STATUS_NOT_AVAILABLE, "", "<presence><show>xa</show><priority>5</priority></presence>"},
      {STATUS_INVISIBLE, "", "<presence type=\"invisible\"><priority>5</priority></presence>"},
      {STATUS_INVISIBLE, "t",
       "<presence type=\"invisible\"><status>t</status><priority>5</priority></presence>"},
      {STATUS_OFFLINE, "ignored",
       "<presence type=\"unavailable\"><status>Logged out</status></presence>"},
      {7, "x", ""},
      {-1, "", ""},
  };
  // One session serves all rows in turn, so they also show that a status leaves no trace in the
  // next: the offline row is followed by others without a new login.
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  for (const auto& c : cases) {
    h.session->setStatusWithText(c.status, bytes(c.text));
    EXPECT_EQ(h.takeSent(), c.sent) << c.status << " '" << c.text << "'";
  }
  // A single newline is white space between stanzas, which keeps traffic flowing without adding an
  // element to the stream.
  h.session->keepAlive();
  EXPECT_EQ(h.takeSent(), "\n");
}

TEST(JabberProtocol, LongStatusTextIsCutBeforeEscapingAtACharacter) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  std::string text;
  // The raw text is 60 times 3, or 180 bytes, and would pass a limit of 200 uncut. Escaped it
  // would be 420, so the cut has to be measured on the escaped size.
  for (int i = 0; i < 60; ++i) text += "&\xC3\xA9";  // 5 + 2 escaped bytes per round
  h.session->setStatusWithText(STATUS_AWAY, bytes(text));
  std::string sent = h.takeSent();
  const std::string before = "<presence><show>away</show><status>";
  const std::string after = "</status><priority>5</priority></presence>";
  // These two assertions stop the test before the substring below is taken from a text of another
  // shape.
  ASSERT_EQ(sent.compare(0, before.size(), before), 0);
  ASSERT_EQ(sent.compare(sent.size() - after.size(), after.size(), after), 0);
  std::string inner = sent.substr(before.size(), sent.size() - before.size() - after.size());
  EXPECT_LE(inner.size(), 200u);
  // Whole rounds only: 28 of them make 196 bytes, a 29th "&amp;" would pass 200.
  std::string expected;
  for (int i = 0; i < 28; ++i) expected += "&amp;\xC3\xA9";
  EXPECT_EQ(inner, expected);
}

TEST(JabberProtocol, MessagesAndSubscriptionsAreEscaped) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  CMessageRecord message(contact("bob@example.org"));
  message.setText(bytes("hello & <bob> \xC3\xA9"));
  h.session->sendMessage(message);
  EXPECT_EQ(h.takeSent(),
            "<message type=\"chat\" to=\"bob@example.org\"><body>hello &amp; &lt;bob&gt; "
            "\xC3\xA9</body></message>");

  // A message body of 3000 bytes goes out whole; the limit of 200 applies to the status text, not
  // here.
  std::string body(3000, 'x');
  message.setText(bytes(body));
  h.session->sendMessage(message);
  EXPECT_EQ(h.takeSent(),
            "<message type=\"chat\" to=\"bob@example.org\"><body>" + body + "</body></message>");

  // The quote would end the double-quoted attribute early if it were written unescaped.
  CContactRecord odd = contact("a\"b@example.org");
  h.session->requestAuthorization(odd);
  EXPECT_EQ(h.takeSent(), "<presence type='subscribe' to=\"a&quot;b@example.org\"/>");
  // The event code set on the record selects the answer: accept gives "subscribed", deny gives
  // "unsubscribed".
  odd.setEventCode(EVENT_AUTHORIZATION_ACCEPT);
  h.session->answerAddRequest(odd);
  EXPECT_EQ(h.takeSent(), "<presence type='subscribed' to=\"a&quot;b@example.org\"/>");
  odd.setEventCode(EVENT_AUTHORIZATION_DENY);
  h.session->answerAddRequest(odd);
  EXPECT_EQ(h.takeSent(), "<presence type='unsubscribed' to=\"a&quot;b@example.org\"/>");
}

// The number in the id runs on across adding, renaming and removing, giving add_0, rnm_1 and
// rem_2, so no two changes share a number. Each change is held until a result with its id arrives.
TEST(JabberProtocol, RosterChangesShareOneCounterAndWaitForTheirResult) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  CContactRecord bob = contact("bob@example.org", "Bob & Co", "Friends");
  h.session->addContact(bob);
  EXPECT_EQ(
      h.takeSent(),
      "<iq type='set' id=\"add_0\"><query xmlns=\"jabber:iq:roster\"><item name=\"Bob &amp; Co\" "
      "jid=\"bob@example.org\"><group>Friends</group></item></query></iq>");
  // With neither name nor group, the item is expected to carry the address alone.
  CContactRecord plain = contact("carol@example.org");
  h.session->renameContact(plain);
  EXPECT_EQ(h.takeSent(),
            "<iq type='set' id=\"rnm_1\"><query xmlns=\"jabber:iq:roster\"><item "
            "jid=\"carol@example.org\">"
            "</item></query></iq>");
  h.session->removeContact(plain);
  EXPECT_EQ(
      h.takeSent(),
      "<iq type='set' id=\"rem_2\"><query xmlns=\"jabber:iq:roster\"><item subscription='remove' "
      "jid=\"carol@example.org\"/></query></iq>");
  EXPECT_EQ(h.session->getPendingCount(), 3);

  // An error answer leaves the change pending; a roster push is not a result.
  h.feed(
      "<iq type='error' id='rnm_1'/><iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
      "<item jid='bob@example.org'/></query></iq>");
  EXPECT_TRUE(h.events.empty());

  // The result holds nothing but the id, so the name and group checked below come from the contact
  // kept with the pending change, in their unescaped form.
  h.feed("<iq type='result' id='add_0'/>");
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].code, EVENT_CONTACT_ADDED);
  EXPECT_EQ(h.events[0].contactId, "bob@example.org");
  EXPECT_EQ(h.events[0].name, "Bob & Co");
  EXPECT_EQ(h.events[0].group, "Friends");
  EXPECT_EQ(h.events[0].groupId, "Friends");
  // The subscription request goes out before the contact is reported.
  const std::string subscribe = "<presence type='subscribe' to=\"bob@example.org\"/>";
  ASSERT_GE(h.events[0].sentBefore.size(), subscribe.size());
  // Compares the end of what had been sent at dispatch, which proves the request was the last
  // thing written before the event.
  EXPECT_EQ(h.events[0].sentBefore.substr(h.events[0].sentBefore.size() - subscribe.size()),
            subscribe);

  // The repeated add_0 finds no pending change and raises nothing, so there are two events and not
  // three. Of the three changes, the rename stays pending after its error, hence the count of 1.
  h.feed("<iq type='result' id='rem_2' from='example.org'/><iq type='result' id='add_0'/>");
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[1].code, EVENT_CONTACT_REMOVED);
  EXPECT_EQ(h.session->getPendingCount(), 1);
}

// For this protocol the query element gains the extra namespace and its "ext" attribute, while the
// item keeps the usual form.
TEST(JabberProtocol, GoogleTalkRosterSetCarriesTheGoogleExtension) {
  JabberHarness h(PROTOCOL_GOOGLE_TALK, "alice@gmail.com", "pw", true);
  h.signIn();
  CContactRecord bob = contact("bob@gmail.com");
  h.session->addContact(bob);
  EXPECT_EQ(
      h.takeSent(),
      "<iq type='set' id=\"add_0\"><query xmlns=\"jabber:iq:roster\" xmlns:gr=\"google:roster\" "
      "gr:ext=\"true\"><item jid=\"bob@gmail.com\"></item></query></iq>");
}

TEST(JabberProtocol, FirstDisconnectionReasonWins) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.connected();
  h.session->onEvent(2, CONNECTION_EVENT_NETWORK_LOST);
  EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_GPRS_ERROR);
  // Neither a later event nor a direct call replaces the reason recorded first.
  h.session->onEvent(2, CONNECTION_EVENT_CLOSED);
  h.session->setDisconnectReason(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
  EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_GPRS_ERROR);

  // Needs its own harness, as the first already has a reason. With none recorded before it, a
  // plain close counts as a cause to reconnect.
  JabberHarness closed(PROTOCOL_JABBER, "alice@example.org", "pw");
  closed.session->onEvent(2, CONNECTION_EVENT_CLOSED);
  EXPECT_EQ(closed.disconnectReason(), DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
}

TEST(JabberProtocol, BrokenStreamEndsTheConnectionForAReconnect) {
  const char* streams[] = {
      "<presence from='a@b'><</presence>",                     // not well-formed
      "<!DOCTYPE x [<!ENTITY a 'b'>]><presence from='a@b'/>",  // no document types in a stream
  };
  for (const char* tail : streams) {
    SCOPED_TRACE(tail);
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
    h.connected();
    // The tail is the first thing the session receives, with no stream header before it, and being
    // under 255 bytes it arrives in one piece.
    h.feed(std::string(tail));
    EXPECT_TRUE(h.connectionClosed());
    EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
    // No contact event may come from a broken stream, even though the presence in the second text
    // is well-formed by itself.
    EXPECT_TRUE(h.events.empty());
  }
}

}  // namespace
