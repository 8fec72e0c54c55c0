/*
 * Pins down the value semantics of the account, contact, message and log records and the lookups
 * of the session codes. The tests fill a record through its setters with text longer than a field
 * holds, then copy, assign or clear it and read it back through the getters. Copying and assigning
 * differ in what they carry over, above all for the event code and a message's protocol, so both
 * are checked side by side. The helpers below convert between standard strings and the byte
 * strings of the records.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/log_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "tests/core/string_printers.h"

namespace {

std::string str(const CByteString& s) { return toStdString(s); }

// The length is passed along with the pointer, so no terminator is searched for. Sizes are
// narrowed to 32 bits, which the strings used here, 4000 characters at the longest, fit easily.
CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}

TEST(ConInfoTest, SettersCutAtEachFieldsCapacity) {
  CConInfo account(PROTOCOL_MSN, "host"_bs, 1863, "me@example.org"_bs, "pw"_bs, STATUS_AWAY, 10);
  EXPECT_EQ(account.getProtocol(), PROTOCOL_MSN);
  EXPECT_EQ(str(account.getHost()), "host");
  EXPECT_EQ(account.getPort(), 1863);
  EXPECT_EQ(account.getStatus(), STATUS_AWAY);
  EXPECT_EQ(account.getAttemptsCount(), 10);
  EXPECT_FALSE(account.getUseSsl());
  EXPECT_TRUE(account.getAuthCookie().isEmpty());
  EXPECT_TRUE(account.getStatusText().isEmpty());

  // Forty characters against a capacity of 35: the first 35 stay and the last five are dropped,
  // with no error reported.
  const std::string forty(40, 'p');
  account.setPassword(bytes(forty));
  EXPECT_EQ(str(account.getPassword()), forty.substr(0, 35));

  // Pairs a setter with its getter as member pointers, so one loop can check five fields. A new
  // text field of the same shape needs one more row with its capacity.
  struct Case {
    void (CConInfo::*set)(const CByteString&);
    const CByteString& (CConInfo::*get)() const;
    std::size_t capacity;
  };
  const Case cases[] = {
      {&CConInfo::setHost, &CConInfo::getHost, 35},
      {&CConInfo::setLogin, &CConInfo::getLogin, 320},
      {&CConInfo::setPassword, &CConInfo::getPassword, 35},
      {&CConInfo::setAuthCookie, &CConInfo::getAuthCookie, 256},
      {&CConInfo::setStatusText, &CConInfo::getStatusText, 255},
  };
  // The length has to exceed the largest capacity in the table, 320 for the login; otherwise the
  // cut would not happen and the length check would fail.
  const std::string longText(400, 'x');
  for (const Case& c : cases) {
    (account.*c.set)(bytes(longText));
    EXPECT_EQ((account.*c.get)().length(), static_cast<std::int32_t>(c.capacity));
  }

  // Constructor arguments are cut the same way.
  CConInfo cut(PROTOCOL_ICQ, bytes(longText), 5190, bytes(longText), bytes(forty), 0, 1);
  EXPECT_EQ(cut.getHost().length(), 35);
  EXPECT_EQ(cut.getLogin().length(), 320);
  EXPECT_EQ(cut.getPassword().length(), 35);
}

TEST(ConInfoTest, WideHostKeepsTheLowByteOfEachUnit) {
  // U+0131 has the low byte 0x31, which is the character 1, so narrowing gives a plain address. A
  // conversion that put a placeholder in for characters outside ASCII would fail here.
  CConInfo account(PROTOCOL_MSN, u"10.0.0.\u0131"_ws, 1863, "me"_bs, "pw"_bs, 0, 0);
  EXPECT_EQ(str(account.getHost()), "10.0.0.1");
  account.setHostFromWide(u"sb.example"_ws);
  EXPECT_EQ(str(account.getHost()), "sb.example");
}

TEST(ConInfoTest, CopyTakesEverythingButTheEventCode) {
  CConInfo account(PROTOCOL_JABBER, "xmpp"_bs, 5222, "me"_bs, "pw"_bs, STATUS_BUSY, 3);
  account.setUseSsl(true);
  account.setAuthCookie("cookie"_bs);
  account.setStatusText("busy"_bs);
  account.setEventCode(EVENT_ACCOUNT_INCOMPLETE);
  const CConInfo copy(account);
  // The code belongs to one raised event rather than to the account, so a copy starts at 0
  // although the source carries one.
  EXPECT_EQ(copy.getEventCode(), 0);
  EXPECT_EQ(copy.getProtocol(), PROTOCOL_JABBER);
  EXPECT_TRUE(copy.getUseSsl());
  EXPECT_EQ(str(copy.getHost()), "xmpp");
  EXPECT_EQ(copy.getPort(), 5222);
  EXPECT_EQ(str(copy.getLogin()), "me");
  EXPECT_EQ(str(copy.getPassword()), "pw");
  EXPECT_EQ(str(copy.getAuthCookie()), "cookie");
  EXPECT_EQ(str(copy.getStatusText()), "busy");
  EXPECT_EQ(copy.getStatus(), STATUS_BUSY);
  EXPECT_EQ(copy.getAttemptsCount(), 3);
}

// Gives a value to each field that expectSameFields compares, so a field forgotten by a copy shows
// up as a difference. The event code is left for the tests to set, because they check it
// separately. A field added to the record belongs in both helpers.
CContactRecord fullContact() {
  CContactRecord c(PROTOCOL_AOL);
  c.setName("Name"_bs);
  c.setContactId("id"_bs);
  c.setGroupName("Buddies"_bs);
  c.setGroupId("7"_bs);
  c.setStatusText(u"away text"_ws);
  c.setItemId("42"_bs);
  c.setEntryKind(CContactRecord::ENTRY_CONTACT);
  c.setStatus(STATUS_AWAY);
  c.setAuthorized(true);
  c.setCapabilities(0x55);
  c.blocked = true;
  c.itemType = 3;
  return c;
}

// The event code is left out on purpose: copies start without one and assignment leaves the
// target's own, so it may differ between records that are otherwise the same.
void expectSameFields(const CContactRecord& a, const CContactRecord& b) {
  EXPECT_EQ(a.getProtocol(), b.getProtocol());
  EXPECT_EQ(a.getName(), b.getName());
  EXPECT_EQ(a.getContactId(), b.getContactId());
  EXPECT_EQ(a.getGroupName(), b.getGroupName());
  EXPECT_EQ(a.getGroupId(), b.getGroupId());
  EXPECT_EQ(a.getStatusText(), b.getStatusText());
  EXPECT_EQ(a.getItemId(), b.getItemId());
  EXPECT_EQ(a.getEntryKind(), b.getEntryKind());
  EXPECT_EQ(a.getStatus(), b.getStatus());
  EXPECT_EQ(a.getAuthorized(), b.getAuthorized());
  EXPECT_EQ(a.getCapabilities(), b.getCapabilities());
  EXPECT_EQ(a.blocked, b.blocked);
  EXPECT_EQ(a.itemType, b.itemType);
}

TEST(ContactRecordTest, CopyAndAssignTakeEveryFieldButTheEventCode) {
  CContactRecord source = fullContact();
  source.setEventCode(EVENT_CONTACT_ADDED);

  const CContactRecord copy(source);
  EXPECT_EQ(copy.getEventCode(), 0);
  expectSameFields(copy, source);

  CContactRecord target(PROTOCOL_MSN);
  // The target gets a code different from the source's, which tells the two behaviours apart:
  // copying resets the code to 0, while assignment leaves what the target had.
  target.setEventCode(EVENT_CONTACT_REMOVED);
  target = source;
  EXPECT_EQ(target.getEventCode(), EVENT_CONTACT_REMOVED);
  expectSameFields(target, source);
}

TEST(ContactRecordTest, FieldsAreCutAtTheirCapacities) {
  CContactRecord c;
  const std::string longText(400, 'y');
  c.setName(bytes(longText));
  c.setContactId(bytes(longText));
  c.setGroupName(bytes(longText));
  c.setGroupId(bytes(longText));
  c.setItemId(bytes(longText));
  EXPECT_EQ(c.getName().length(), 100);
  EXPECT_EQ(c.getContactId().length(), 320);
  EXPECT_EQ(c.getGroupName().length(), 50);
  EXPECT_EQ(c.getGroupId().length(), 50);
  EXPECT_EQ(c.getItemId().length(), 10);

  // The status text is wide and its limit counts UTF-16 units, so 300 units are cut to the first
  // 255.
  const std::u16string wide(300, u'w');
  c.setStatusText(CWString::fromChars(wide.data(), 300));
  EXPECT_EQ(toStdU16(c.getStatusText()), wide.substr(0, 255));
}

TEST(ContactRecordTest, ClearKeepsStatusTextBlockedFlagAndTheRecordsIdentity) {
  CContactRecord c = fullContact();
  c.setEventCode(EVENT_CONTACT_STATUS_CHANGED);
  // Clearing is partial. The names, ids, status, authorization and item type are reset, while the
  // values checked in the second half survive, so a cleared record is not the same as a new one.
  c.clear();
  EXPECT_TRUE(c.getName().isEmpty());
  EXPECT_TRUE(c.getContactId().isEmpty());
  EXPECT_TRUE(c.getGroupName().isEmpty());
  EXPECT_TRUE(c.getGroupId().isEmpty());
  EXPECT_TRUE(c.getItemId().isEmpty());
  EXPECT_EQ(c.getStatus(), 0);
  EXPECT_FALSE(c.getAuthorized());
  EXPECT_EQ(c.itemType, 0);

  EXPECT_EQ(toStdU16(c.getStatusText()), u"away text");
  EXPECT_TRUE(c.blocked);
  EXPECT_EQ(c.getProtocol(), PROTOCOL_AOL);
  EXPECT_EQ(c.getEventCode(), EVENT_CONTACT_STATUS_CHANGED);
  EXPECT_EQ(c.getCapabilities(), 0x55);
  EXPECT_EQ(c.getEntryKind(), CContactRecord::ENTRY_CONTACT);
}

TEST(ContactRecordTest, ContactArrayAndMapStoreCopiesWithoutEventCodes) {
  CContactRecord c = fullContact();
  c.setEventCode(EVENT_CONTACT_ADDED);
  CContactArray list;
  // The array stores its own copy through the copying rule above, so the stored record has code 0
  // while the original still has its own.
  list.append(c);
  EXPECT_EQ(list.at(0).getEventCode(), 0);
  expectSameFields(list.at(0), c);
  const CContactArray copy(list);
  EXPECT_EQ(copy.cell(0)->getContactId(), c.getContactId());

  CContactMap map;
  // The map is keyed by the contact id, and a lookup copies the stored record out into the
  // caller's variable.
  map.insertOrReplace(c.getContactId(), c);
  CContactRecord found;
  ASSERT_TRUE(map.find("id"_bs, &found));
  expectSameFields(found, c);
}

TEST(MessageRecordTest, DefaultsAndPeerConstructor) {
  const CMessageRecord empty;
  EXPECT_EQ(empty.getProtocol(), 0);
  EXPECT_EQ(empty.text().capacity(), 1500);
  EXPECT_EQ(empty.text().length(), 0);
  // The date starts with ones so that the zeros below prove that getTimestamp overwrote it; a date
  // that was already zero would prove nothing.
  CDateTime stamp(1, 1, 1, 1, 1, 1);
  empty.getTimestamp(stamp);
  EXPECT_EQ(stamp.year(), 0);
  EXPECT_EQ(stamp.minute(), 0);

  // The peer supplies the protocol of the message and is stored as its contact, but the peer's
  // event code is not taken along.
  CContactRecord peer = fullContact();
  peer.setEventCode(EVENT_MESSAGE_RECEIVED);
  const CMessageRecord message(peer);
  EXPECT_EQ(message.getProtocol(), PROTOCOL_AOL);
  EXPECT_EQ(message.getContact().getEventCode(), 0);
  EXPECT_EQ(message.getContact().getContactId(), peer.getContactId());
  EXPECT_EQ(message.getCodePage(), 0);
}

TEST(MessageRecordTest, TextGrowsToFitAndKeepsTheEnlargedCapacity) {
  CMessageRecord message;
  const std::string big(4000, 'm');
  message.setText(bytes(big));
  EXPECT_EQ(str(message.text()), big);
  // The text exceeds the default capacity of 1500, so the buffer grows to exactly 4000. Setting
  // ten bytes afterwards shortens the text but does not give the space back.
  EXPECT_EQ(message.text().capacity(), 4000);
  message.setText("ten bytes!"_bs);
  EXPECT_EQ(str(message.text()), "ten bytes!");
  EXPECT_EQ(message.text().capacity(), 4000);
  message.clearText();
  EXPECT_TRUE(message.text().isEmpty());
}

TEST(MessageRecordTest, GetTextWritesThroughWithinTheCapacity) {
  CMessageRecord message;
  message.setText("hello"_bs);
  // The returned string is an alias onto the message's own buffer, so the append below changes the
  // message itself without another setText.
  CByteString alias = message.getText();
  EXPECT_EQ(alias.kind(), STRING_KIND_ALIAS);
  alias.append(" world"_bs);
  EXPECT_EQ(str(message.text()), "hello world");
  // An alias cannot enlarge the buffer: the requested 100000 is limited to the capacity of 1500.
  alias.setLength(100000);
  EXPECT_EQ(message.text().length(), 1500);
}

TEST(MessageRecordTest, CopyTakesEverythingAssignKeepsTheTargetsProtocol) {
  CContactRecord peer = fullContact();
  peer.setProtocol(PROTOCOL_MSN);
  CMessageRecord source(peer);
  source.setEventCode(EVENT_MESSAGE_RECEIVED);
  source.setText("hi"_bs);
  source.setCodePage(1252);
  source.setMessageBoxFlags(48);
  source.setTimestamp(CDateTime(2026, 12, 19, 4, 30, 5));

  const CMessageRecord copy(source);
  EXPECT_EQ(copy.getProtocol(), PROTOCOL_MSN);
  EXPECT_EQ(copy.getEventCode(), EVENT_MESSAGE_RECEIVED);
  EXPECT_EQ(str(copy.text()), "hi");
  // Different addresses show that the copy owns a separate buffer and does not share the source's.
  EXPECT_NE(copy.text().data(), source.text().data());
  EXPECT_EQ(copy.getCodePage(), 1252);
  EXPECT_EQ(copy.getMessageBoxFlags(), 48);

  // A default message has protocol 0 and assignment leaves it so, even though the contact inside
  // now says MSN. Unlike for contacts, the event code is carried over.
  CMessageRecord target;
  target = source;
  EXPECT_EQ(target.getProtocol(), 0);
  EXPECT_EQ(target.getContact().getProtocol(), PROTOCOL_MSN);
  EXPECT_EQ(target.getEventCode(), EVENT_MESSAGE_RECEIVED);
  EXPECT_EQ(str(target.text()), "hi");
  EXPECT_EQ(target.getCodePage(), 1252);
  EXPECT_EQ(target.getMessageBoxFlags(), 48);
  CDateTime stamp;
  target.getTimestamp(stamp);
  EXPECT_EQ(stamp.hour(), 4);
  EXPECT_EQ(stamp.minute(), 30);

  // Changing the source after the assignment must not reach the target, which would happen if both
  // shared one buffer.
  source.setText("changed"_bs);
  EXPECT_EQ(str(target.text()), "hi");
}

TEST(MessageRecordTest, TimestampNowIsAPlausibleLocalTime) {
  CMessageRecord message;
  message.setTimestampNow();
  CDateTime stamp;
  message.getTimestamp(stamp);
  // The exact time cannot be known in advance, so the fields are checked against ranges. The
  // year's lower bound relies on the machine's clock being set.
  EXPECT_GE(stamp.year(), 2024);
  EXPECT_GE(stamp.month(), 1);
  EXPECT_LE(stamp.month(), 12);
  EXPECT_GE(stamp.day(), 1);
  EXPECT_LE(stamp.day(), 31);
  EXPECT_LE(stamp.hour(), 23);
}

TEST(LogRecordTest, TakesTheOwnersProtocolAndCutsItsText) {
  CContactRecord owner(PROTOCOL_YAHOO);
  // The record keeps the pointer it was given instead of a copy. Owner is declared first, so it is
  // destroyed after the log.
  CLogRecord log(&owner);
  EXPECT_EQ(log.getProtocol(), PROTOCOL_YAHOO);
  EXPECT_EQ(log.getOwner(), &owner);
  log.setText(bytes(std::string(2000, 'l')));
  EXPECT_EQ(log.getText().length(), 1700);
}

TEST(SessionCodesTest, DisplayNamesAndKnownEvents) {
  const std::pair<std::int32_t, std::u16string> names[] = {
      {PROTOCOL_ICQ, u"ICQ"},       {PROTOCOL_AOL, u"AOL"},
      {PROTOCOL_MSN, u"MSN"},       {PROTOCOL_YAHOO, u"Yahoo!"},
      {PROTOCOL_JABBER, u"Jabber"}, {PROTOCOL_GOOGLE_TALK, u"Google Talk"},
      {0, u"UNKNOWN"},              {7, u"UNKNOWN"},
      {-1, u"UNKNOWN"},
  };
  for (const auto& [id, name] : names) EXPECT_EQ(toStdU16(protocolDisplayName(id)), name) << id;

  int known = 0;
  // The range goes beyond both ends of the event codes, so the count of 40 also fails when a code
  // outside them is accepted. A new event changes this number.
  for (std::int32_t code = -1; code <= 80; ++code) known += isSessionEvent(code) ? 1 : 0;
  EXPECT_EQ(known, 40);
  for (std::int32_t code : {0, 7, 9, 18, 76, 77}) EXPECT_FALSE(isSessionEvent(code)) << code;
  EXPECT_EQ(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT, 1);
  EXPECT_EQ(DISCONNECTION_STATUS_GPRS_ERROR, 10);
}

}  // namespace
