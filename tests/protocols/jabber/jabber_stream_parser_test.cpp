// The reader's side: what the server's bytes turn into, whatever the chunk boundaries.
#include "protocols/jabber/jabber_stream_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "core/session_codes.h"
#include "jabber_harness.h"

namespace {

// A whole session from the server's side, as prosody sends it.
const std::string loginTranscript =
    streamHeader("c7fae68e-0076-458d-a07c-17e410a8897f", "example.org") +
    "<stream:features><auth xmlns='http://jabber.org/features/iq-auth'/></stream:features>" +
    preAuthAnswer("<username/><password/><digest/><resource/>") +
    "<iq from='example.org' type='result' id='Vuxauth'/>"
    "<iq type='result' id='Vuxroster'><query xmlns='jabber:iq:roster' ver='1'>"
    "<item jid='Bob@Example.org/x' name='Bob &amp; \xC3\xA9ve' "
    "subscription='both'><group>Fr</group>"
    "<group>Friends &lt;3</group></item>"
    "<item jid='carol@example.org'/>"
    "</query></iq>"
    "<presence from='Bob@Example.ORG/Home/Desk' to='alice@example.org/Vux'><show>away</show>"
    "<status>gone &lt;fishing&gt; \xF0\x9F\x8E\xA3</status><delay xmlns='urn:xmpp:delay' "
    "stamp='x'/></presence>"
    "<message type='chat' from='carol@example.org/pc' to='alice@example.org'><body>hello &amp; "
    "&lt;bob&gt; "
    "\xC3\xA9</body><html "
    "xmlns='http://jabber.org/protocol/xhtml-im'><body>ignored</body></html></message>";

// Feeds the same transcript in nine piece sizes and demands the same events and the same sent
// bytes each time. With one-byte pieces every tag, entity and multi-byte character is split across
// calls.
TEST(JabberStreamParser, ChunkBoundariesChangeNothing) {
  std::string referenceSent;
  std::vector<RecordedEvent> reference;
  // 255 has to stay first: that round fills the reference which the other rounds are compared
  // with.
  for (size_t piece : {255u, 1u, 2u, 3u, 5u, 7u, 13u, 64u, 100u}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "Calli0pe");
    h.connected();
    h.feed(loginTranscript, piece);
    ASSERT_EQ(h.disconnectReason(), 0);
    if (piece == 255u) {
      // Copied, because the harness is destroyed at the end of the round.
      reference = h.events;
      referenceSent = h.allSent();
      continue;
    }
    EXPECT_EQ(h.allSent(), referenceSent);
    // Fatal on purpose: the loop below indexes h.events by the length of the reference and would
    // read past the end of a shorter list.
    ASSERT_EQ(h.events.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
      EXPECT_EQ(h.events[i].code, reference[i].code) << i;
      EXPECT_EQ(h.events[i].contactId, reference[i].contactId) << i;
      EXPECT_EQ(h.events[i].statusText, reference[i].statusText) << i;
      EXPECT_EQ(h.events[i].status, reference[i].status) << i;
      EXPECT_EQ(h.events[i].text, reference[i].text) << i;
      EXPECT_EQ(h.events[i].group, reference[i].group) << i;
    }
  }
  // And what the reference itself read.
  ASSERT_EQ(reference.size(), 5u);
  // The five events in the order of the transcript: signed in, two roster items, one presence, one
  // message.
  EXPECT_EQ(reference[0].code, EVENT_CONNECTED);
  EXPECT_EQ(reference[1].code, EVENT_CONTACT_ADDED);
  EXPECT_EQ(reference[1].contactId, "Bob@Example.org/x");  // roster jids are kept as they are
  EXPECT_EQ(reference[1].name, "Bob & \xC3\xA9ve");
  EXPECT_EQ(reference[1].group, "Friends <3");  // the second group wins
  EXPECT_EQ(reference[1].groupId, "Friends <3");
  EXPECT_EQ(reference[2].contactId, "carol@example.org");
  // An item without a name takes its jid as the name, and one without a group gets an empty group.
  EXPECT_EQ(reference[2].name, "carol@example.org");
  EXPECT_EQ(reference[2].group, "");
  EXPECT_EQ(reference[3].code, EVENT_CONTACT_STATUS_CHANGED);
  EXPECT_EQ(reference[3].contactId, "bob@example.org");
  EXPECT_EQ(reference[3].status, STATUS_AWAY);
  // The 15 bytes end just before the four-byte character, so what becomes of that character is
  // left to the comparison between rounds.
  EXPECT_EQ(reference[3].statusText.substr(0, 15), "gone <fishing> ");
  EXPECT_EQ(reference[4].code, EVENT_MESSAGE_RECEIVED);
  EXPECT_EQ(reference[4].contactId, "carol@example.org");
  // The text comes from the body directly under the message; the one nested in the html element
  // does not replace it.
  EXPECT_EQ(reference[4].text, "hello & <bob> \xC3\xA9");
  // The initial presence shows that the roster was read to its end, since an abandoned roster
  // brings none.
  EXPECT_NE(
      referenceSent.find("<presence><status>Logged in</status><priority>5</priority></presence>"),
      std::string::npos);
}

// Maps presence stanzas to events. A missing type means available, but an empty one is ignored
// like "probe" and "error". A stanza without a sender is dropped as well, since there is no
// contact to report.
TEST(JabberStreamParser, PresenceForms) {
  const struct {
    const char* stanza;
    int code;  // 0: nothing dispatched
    // The events about subscriptions are expected to carry STATUS_ONLINE although the stanza says
    // nothing of availability.
    int status;
    const char* contactId;
    // "busy" is passed on, but "Not Found" comes out empty. With type "unsubscribed" it turns the
    // event into EVENT_CONTACT_ADD_FAILED; in an ordinary presence the contact is simply online.
    // Writing its space as a character reference makes no difference.
    const char* statusText;
  } cases[] = {
      {"<presence from='b@x.org/r'/>", EVENT_CONTACT_STATUS_CHANGED, STATUS_ONLINE, "b@x.org", ""},
      {"<presence from='b@x.org'><show>chat</show></presence>", EVENT_CONTACT_STATUS_CHANGED,
       STATUS_ONLINE, "b@x.org", ""},
      {"<presence from='b@x.org'><show>away</show></presence>", EVENT_CONTACT_STATUS_CHANGED,
       STATUS_AWAY, "b@x.org", ""},
      {"<presence from='b@x.org'><show>xa</show></presence>", EVENT_CONTACT_STATUS_CHANGED,
       STATUS_NOT_AVAILABLE, "b@x.org", ""},
      {"<presence from='b@x.org'><show>dnd</show><status>busy</status></presence>",
       EVENT_CONTACT_STATUS_CHANGED, STATUS_BUSY, "b@x.org", "busy"},
      {"<presence from='b@x.org'><show>a<!-- split -->way</show></presence>",
       EVENT_CONTACT_STATUS_CHANGED, STATUS_AWAY, "b@x.org", ""},
      {"<presence type='unavailable' from='B@X.ORG/Home'/>", EVENT_CONTACT_STATUS_CHANGED,
       STATUS_OFFLINE, "b@x.org", ""},
      {"<presence type='subscribe' from='b@x.org'/>", EVENT_AUTHORIZATION_REQUEST, STATUS_ONLINE,
       "b@x.org", ""},
      {"<presence type='subscribed' from='b@x.org'/>", EVENT_CONTACT_SUBSCRIBED, STATUS_ONLINE,
       "b@x.org", ""},
      {"<presence type='unsubscribed' from='b@x.org'/>", EVENT_CONTACT_UNSUBSCRIBED, STATUS_ONLINE,
       "b@x.org", ""},
      {"<presence type='unsubscribed' from='b@x.org'><status>Not Found</status></presence>",
       EVENT_CONTACT_ADD_FAILED, STATUS_ONLINE, "b@x.org", ""},
      {"<presence type='unsubscribed' from='b@x.org'><status>Not&#32;Found</status></presence>",
       EVENT_CONTACT_ADD_FAILED, STATUS_ONLINE, "b@x.org", ""},
      {"<presence from='b@x.org'><status>Not Found</status></presence>",
       EVENT_CONTACT_STATUS_CHANGED, STATUS_ONLINE, "b@x.org", ""},
      // A resource may hold '/': the bare jid ends at the first one.
      {"<presence from='b@x.org/a/b'/>", EVENT_CONTACT_STATUS_CHANGED, STATUS_ONLINE, "b@x.org",
       ""},
      {"<presence type='probe' from='b@x.org'/>", 0, 0, "", ""},
      {"<presence type='error' from='b@x.org'/>", 0, 0, "", ""},
      {"<presence type='' from='b@x.org'/>", 0, 0, "", ""},
      {"<presence><show>away</show></presence>", 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stanza);
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
    // The counts below rely on signIn leaving no events of its own in the list.
    h.signIn();
    // Pieces of three bytes split tag names, attribute values and the character reference, so
    // every row also tests reassembly.
    h.feed(c.stanza, 3);
    // Leaves before the checks that read events[0], which does not exist for such a row.
    if (c.code == 0) {
      EXPECT_TRUE(h.events.empty());
      continue;
    }
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].code, c.code);
    EXPECT_EQ(h.events[0].status, c.status);
    EXPECT_EQ(h.events[0].contactId, c.contactId);
    EXPECT_EQ(h.events[0].statusText, c.statusText);
  }
}

// Text beyond the limit is cut, and the event is still dispatched.
TEST(JabberStreamParser, StatusTextIsKeptTo255Units) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xC3\xA9";
  h.feed("<presence from='b@x.org'><status>" + text + "</status></presence>");
  ASSERT_EQ(h.events.size(), 1u);
  // The limit counts characters here, not bytes: 255 of the 300 remain, and at two bytes each that
  // makes 510.
  EXPECT_EQ(h.events[0].statusText, text.substr(0, 510));
}

// Chat, normal and untyped messages are reported; group chat, headlines, errors and messages
// without a sender are not.
TEST(JabberStreamParser, Messages) {
  const std::string big(3000, 'm');
  const struct {
    std::string stanza;
    bool dispatched;
    // May be empty for a dispatched message: one with just a subject, or with a body only inside
    // html, is still reported, but without text.
    std::string text;
  } cases[] = {
      {"<message from='c@x.org/r' type='chat'><body>a &amp; b</body></message>", true, "a & b"},
      {"<message from='c@x.org' type='normal'><body>n</body></message>", true, "n"},
      {"<message from='c@x.org'><body>untyped</body></message>", true, "untyped"},
      {"<message from='c@x.org'><subject>s</subject></message>", true, ""},
      {"<message from='c@x.org'><html><body>only html</body></html></message>", true, ""},
      {"<message from='c@x.org'><body>" + big + "</body></message>", true, big},
      {"<message from='c@x.org' type='groupchat'><body>g</body></message>", false, ""},
      {"<message from='c@x.org' type='headline'><body>h</body></message>", false, ""},
      {"<message from='c@x.org' type='error'><body>e</body></message>", false, ""},
      {"<message><body>no sender</body></message>", false, ""},
  };
  for (const auto& c : cases) {
    // Cut to 60 characters so that the row with the 3000-character body does not flood the failure
    // output.
    SCOPED_TRACE(c.stanza.substr(0, 60));
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
    h.signIn();
    h.feed(c.stanza, 7);
    if (!c.dispatched) {
      EXPECT_TRUE(h.events.empty());
      continue;
    }
    ASSERT_EQ(h.events.size(), 1u);
    EXPECT_EQ(h.events[0].code, EVENT_MESSAGE_RECEIVED);
    EXPECT_EQ(h.events[0].contactId, "c@x.org");
    EXPECT_EQ(h.events[0].text, c.text);
  }
}

TEST(JabberStreamParser, HugeBodyIsCutAtACharacterBoundary) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  // The two leading bytes decide where the limit of 65536 falls: two bytes of a three-byte
  // character fit before it and the third does not.
  std::string body = "xy";
  while (body.size() < 70000) body += "\xE2\x82\xAC";  // 2 + 3n bytes: 64 KiB falls inside a '€'
  h.feed("<message from='c@x.org'><body>" + body + "</body></message>");
  ASSERT_EQ(h.events.size(), 1u);
  // 2 + 3 * 21844 = 65534 bytes hold whole characters. The next one would end at 65537, so it is
  // dropped entirely instead of leaving half a character in the text.
  EXPECT_EQ(h.events[0].text.size(), 65536u - 2);
  EXPECT_EQ(h.events[0].text, body.substr(0, 65534));
}

TEST(JabberStreamParser, RosterResultQueryWithoutNamespaceIsAbandoned) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  // The argument becomes the content of the roster answer: a proper query, one without a
  // namespace, and a proper one again.
  h.signIn(
      "<query xmlns='jabber:iq:roster'><item jid='a@x.org'/></query><query><item "
      "jid='b@x.org'/></query>"
      "<query xmlns='jabber:iq:roster'><item jid='c@x.org'/></query>");
  // Items up to the end of the foreign query were read; nothing after it is.
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0].contactId, "a@x.org");
  EXPECT_EQ(h.events[1].contactId, "b@x.org");
  // No initial presence after an abandoned roster.
  EXPECT_EQ(h.allSent().find("<presence>"), std::string::npos);
}

TEST(JabberStreamParser, RosterItemsCutAtCharacterBoundaries) {
  std::string name, group;
  for (int i = 0; i < 60; ++i) name += "\xC3\xA9";  // 120 bytes; 100 splits nothing
  // Now 121 bytes. The "x" and 49 two-byte characters fill 99, and the next character would need
  // bytes 100 and 101, so a limit of 100 keeps 99.
  name = "x" + name;                                // now byte 100 is inside a character
  for (int i = 0; i < 30; ++i) group += "\xE2\x82\xAC";
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn("<query xmlns='jabber:iq:roster'><item jid='a@x.org' name='" + name + "'><group>" +
           group + "</group></item><item name='no jid'/></query>");
  ASSERT_EQ(h.events.size(), 1u);  // an item without a jid is skipped
  EXPECT_EQ(h.events[0].name, name.substr(0, 99));
  // The group is 90 bytes long and keeps 48, which is sixteen whole three-byte characters.
  EXPECT_EQ(h.events[0].group, group.substr(0, 48));
}

TEST(JabberStreamParser, LoginAnswersComeOnlyFromTheServerAndOnlyInTheirStep) {
  // Another user can send iqs to the guessable full jid; none of them may end the login or
  // touch the roster.
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  // Goes through the login by hand instead of calling signIn, so that stanzas can be slipped in
  // between its steps.
  h.connected();
  h.feed(streamHeader());
  h.feed(
      "<iq type='error' id='Vuxauth' from='mallory@example.org/x'/>");  // before the step, forged
  h.feed(preAuthAnswer("<username/><digest/><resource/>"));
  // The same stanza as before, but now the login answer is really awaited. The step no longer
  // rules it out, so only the sender can.
  h.feed("<iq type='error' id='Vuxauth' from='mallory@example.org/x'/>");
  h.feed(
      "<iq type='result' id='Vuxroster' from='mallory@example.org'><query xmlns='jabber:iq:roster'>"
      "<item jid='evil@x.org'/></query></iq>");
  EXPECT_EQ(h.disconnectReason(), 0);
  EXPECT_TRUE(h.events.empty());
  // The user's own bare jid is accepted as the sender of an answer, and further down so are the
  // full jid and a missing sender.
  h.feed("<iq type='result' id='Vuxauth' from='alice@example.org'/>");
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].code, EVENT_CONNECTED);
  // A second answer to the same step is not taken again.
  h.feed("<iq type='result' id='Vuxauth'/><iq type='error' id='Vuxauth'/>");
  // Neither the repeated success nor the late error has any effect once the login step is over.
  EXPECT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.disconnectReason(), 0);
  h.feed(
      "<iq type='result' id='Vuxroster' from='alice@example.org/Vux'><query "
      "xmlns='jabber:iq:roster'>"
      "<item jid='bob@x.org'/></query></iq>");
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[1].contactId, "bob@x.org");
  // The sender would be acceptable here, since none is given, but the roster has already been
  // taken, so the item must not be added.
  h.feed(
      "<iq type='result' id='Vuxroster'><query xmlns='jabber:iq:roster'><item "
      "jid='late@x.org'/></query></iq>");
  EXPECT_EQ(h.events.size(), 2u);
}

TEST(JabberStreamParser, RosterResultsFromOtherUsersAreIgnored) {
  JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
  h.signIn();
  CContactRecord bob(PROTOCOL_JABBER);
  bob.setContactId("bob@x.org"_bs);
  // The first add of a session uses the id "add_0", which the answers below refer to. The contact
  // is reported only once the server confirms it.
  h.session->addContact(bob);
  // The first answer has the right id but a foreign sender; the second has an acceptable sender
  // but no number after "add_".
  h.feed(
      "<iq type='result' id='add_0' from='mallory@example.org/r'/><iq type='result' id='add_'/>");
  EXPECT_TRUE(h.events.empty());
  // The genuine answer still counts after the two ignored ones, and the server's name is compared
  // without regard to case.
  h.feed("<iq type='result' id='add_0' from='EXAMPLE.org'/>");
  ASSERT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.events[0].code, EVENT_CONTACT_ADDED);
}

// Input that could grow without bound has to end the connection instead of being collected.
TEST(JabberStreamParser, RunawayInputIsRefused) {
  std::string deep;  // nested far deeper than any stanza
  // Only 600 bytes in total, so it is the nesting and not the size that gets this input refused.
  for (int i = 0; i < 200; ++i) deep += "<a>";
  // The attribute's quote is not closed within 100 KiB, so no complete tag ever forms.
  const std::string endless = "<presence from='" + std::string(100 * 1024, 'x');
  for (const std::string& input : {deep, endless}) {
    JabberHarness h(PROTOCOL_JABBER, "alice@example.org", "pw");
    h.signIn();
    h.feed(input, 1024);
    EXPECT_TRUE(h.connectionClosed());
    // The reason asks for a new connection, the same as when the server ends the stream.
    EXPECT_EQ(h.disconnectReason(), DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  }
}

}  // namespace
