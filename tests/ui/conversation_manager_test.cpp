/*
 * Tests the bookkeeping behind chats: which conversations are open, their message histories, the
 * unread counts, and the way of a sent text to the session. The manager works against a fake host,
 * which supplies the contact list, a real session hub and a fake chat window that calls back into
 * the manager as a window would. Incoming messages enter through receive(), sent ones end in a
 * session that logs them. Conversations are told apart by service and id together, so many tests
 * use one id on two services.
 */
#include "ui/conversation_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/con_info.h"
#include "core/im_protocol.h"
#include "core/session_codes.h"
#include "core/session_hub.h"

namespace {

// The conversion goes by length, so the text does not end at a zero byte.
std::string s(const CByteString& b) { return std::string(b.data(), b.length()); }
CByteString bs(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

CContactRecord contact(std::int32_t protocol, const std::string& id, const std::string& name,
                       std::int32_t status = STATUS_ONLINE) {
  CContactRecord c(protocol);
  c.setContactId(bs(id));
  c.setName(bs(name));
  c.setStatus(status);
  return c;
}

// The sender's record is offline on purpose: a status of online seen later cannot have come from
// the message.
CMessageRecord incoming(std::int32_t protocol, const std::string& id, const std::string& name,
                        const std::string& text) {
  CMessageRecord m(contact(protocol, id, name, STATUS_OFFLINE));
  m.setProtocol(protocol);
  m.setText(bs(text));
  m.setTimestampNow();
  return m;
}

// The messages of a history as "sender id|sender name|text".
std::vector<std::string> history(CConversationManager& manager, const std::string& id,
                                 std::int32_t protocol) {
  std::vector<std::string> out;
  // There is no list at all for an unknown service and an empty one for a conversation without
  // messages; both give an empty result here.
  CConversationMessageList* list = manager.getMessageList(bs(id), protocol);
  if (list == nullptr || list->count() == 0) return out;
  // Messages are numbered from 1. readNext() fills the record for the number in n and moves n on
  // to the next one, or to 0 after the last, which ends the loop.
  std::uint32_t n = list->rewind();
  while (n != 0) {
    CMessageRecord m;
    list->readNext(m, n);
    out.push_back(s(m.getContact().getContactId()) + "|" + s(m.getContact().getName()) + "|" +
                  s(m.text()));
  }
  return out;
}

using Key = std::pair<std::int32_t, std::string>;

// The chat window as the manager sees it: whether its dialog exists, what it shows, its list.
class FakeChatWindow : public CConversationWindow {
 public:
  explicit FakeChatWindow(CConversationManager* m) : manager(m) {}
  bool isOpen() const override { return open; }
  bool isForeground() const override { return foreground; }
  bool shownConversation(std::int32_t& protocol, CByteString& id) const override {
    // The two arguments are left as they were when no conversation is shown, so the caller must
    // look at the result first.
    if (!hasShown) return false;
    protocol = shown.first;
    id.assign(bs(shown.second));
    return true;
  }
  // Duplicates are not filtered out, so a manager that added a conversation twice would show up in
  // a test comparing the entries.
  void addConversation(const CContactRecord& c) override {
    entries.push_back({c.getProtocol(), s(c.getContactId())});
  }
  void renderHistory() override { ++renders; }
  // Opens the window in writing mode and shows the conversation, listing it first if it is new. A
  // conversation added earlier by addConversation() is therefore not listed twice.
  void showConversation(const CContactRecord& c) override {
    open = true;
    writingMode = true;
    const Key key{c.getProtocol(), s(c.getContactId())};
    bool listed = false;
    for (const Key& e : entries) listed = listed || e == key;
    if (!listed) entries.push_back(key);
    shown = key;
    hasShown = true;
    manager->getMessageList(c.getContactId(), c.getProtocol());
    ++renders;
  }
  // Switches to the list and selects the first entry; without entries nothing is shown.
  void showList() override {
    open = true;
    writingMode = false;
    hasShown = !entries.empty();
    if (hasShown) shown = entries.front();
  }
  // Notes the call and passes it back, so removal runs from the manager to the window and back
  // into closeConversation(). The entries and the shown conversation are left as they are.
  void removeConversation(const CByteString& id, std::int32_t protocol) override {
    removed.push_back({protocol, s(id)});
    manager->closeConversation(id, protocol);
  }
  void onContactStatusChanged(const CContactRecord& c) override {
    statusChanges.push_back(s(c.getContactId()) + "=" + std::to_string(c.getStatus()));
  }

  CConversationManager* manager;
  bool open = false;
  // The window starts in front, so a message in the shown conversation counts as read until a test
  // puts the window behind.
  bool foreground = true;
  bool writingMode = false;
  bool hasShown = false;
  Key shown;
  std::vector<Key> entries;
  std::vector<Key> removed;
  std::vector<std::string> statusChanges;
  // Counts showConversation() as well as renderHistory(), so tests compare against a value taken
  // after the window was opened.
  int renders = 0;
};

// A session that does nothing except log the messages it is asked to send, as "receiver id|text".
class RecordingSession : public CImProtocol {
 public:
  explicit RecordingSession(std::vector<std::string>* s) : sent(s) {}
  void connect() override {}
  void setStatusWithText(std::int32_t, const CByteString&) override {}
  void setStatus(std::int32_t) override {}
  std::int32_t sendMessage(const CMessageRecord& m) override {
    sent->push_back(s(m.getContact().getContactId()) + "|" + s(m.text()));
    return 0;
  }
  CContactArray getGroupList() override { return CContactArray(); }
  void answerAddRequest(const CContactRecord&) override {}
  void requestAuthorization(const CContactRecord&) override {}
  void addContact(const CContactRecord&) override {}
  void removeContact(const CContactRecord&) override {}
  void renameContact(const CContactRecord&) override {}
  void addGroup(const CContactRecord&) override {}
  std::int32_t getDisconnectReason() override { return 0; }
  void setDisconnectReason(std::int32_t) override {}
  void blockContact(const CContactRecord&) override {}
  void unblockContact(const CContactRecord&) override {}
  void reserved16() override {}
  void reserved17() override {}
  void keepAlive() override {}

  // Not owned: this is the test's own vector, which has to outlive the session.
  std::vector<std::string>* sent;
};

// makeSession() is a plain function and gets just the hub and the connection data, so it finds the
// log through this variable. The test fixture sets it and clears it again.
std::vector<std::string>* sessionLog = nullptr;
CImProtocol* makeSession(CSessionHub*, CConInfo*) { return new RecordingSession(sessionLog); }

class FakeHost : public CConversationHost {
 public:
  // The hub is given the address of the contact array, so contacts must stay declared before hub:
  // members are built in that order and destroyed in reverse.
  FakeHost() : hub(&contacts, nullptr) {}
  CSessionHub* sessionHub() override { return &hub; }
  bool findListedContact(const CByteString& id, std::int32_t protocol,
                         CContactRecord& out) override {
    // top() is the index of the last cell, hence the <=. A cell may be empty, so its pointer is
    // tested before use.
    for (std::int32_t i = 0; i <= contacts.top(); ++i) {
      const CContactRecord* c = contacts.cell(i);
      if (c != nullptr && c->getProtocol() == protocol && c->getContactId().compare(id) == 0) {
        // The result is written only on a match of both service and id.
        out = *c;
        return true;
      }
    }
    return false;
  }
  void updateUnreadMark(const CByteString& id, std::int32_t protocol, bool unread) override {
    // Keeps the latest state for each contact, so a mark that was set and then cleared reads as
    // false.
    marks[{protocol, s(id)}] = unread;
  }
  void postInfoMessage(std::int32_t stringId, std::int32_t style) override {
    infos.push_back({stringId, style});
  }
  CConversationWindow* createChatWindow(CConversationManager* m) override {
    // The pointer is kept as well as returned, so that tests can look at the window and change its
    // state.
    window = new FakeChatWindow(m);
    return window;
  }

  CContactArray contacts;
  CSessionHub hub;
  FakeChatWindow* window = nullptr;
  std::map<Key, bool> marks;
  std::vector<std::pair<std::int32_t, std::int32_t>> infos;
};

class ConversationManagerTest : public ::testing::Test {
 protected:
  // The manager holds the address of host, and sessions write into sent, so the members below are
  // declared in the order in which they depend on each other.
  ConversationManagerTest() : manager(&host) { sessionLog = &sent; }
  ~ConversationManagerTest() override { sessionLog = nullptr; }

  void connect(std::int32_t protocol) {
    // The creator has to be registered before connect(), which uses it to make the session.
    host.hub.setSessionCreator(protocol, makeSession);
    CConInfo account;
    account.setProtocol(protocol);
    account.setLogin("me"_bs);
    account.setPassword("secret"_bs);
    host.hub.connect(account);
  }
  void receive(std::int32_t protocol, const std::string& id, const std::string& name,
               const std::string& text) {
    CMessageRecord m = incoming(protocol, id, name, text);
    manager.onIncomingMessage(m);
  }

  std::vector<std::string> sent;
  FakeHost host;
  CConversationManager manager;
};

TEST_F(ConversationManagerTest, FirstMessageOpensTheWindowOnItsConversation) {
  host.contacts.append(contact(PROTOCOL_ICQ, "111", "Bob"));
  CMessageRecord m = incoming(PROTOCOL_ICQ, "111", "", "hi");
  manager.onIncomingMessage(m);
  EXPECT_EQ(s(m.getContact().getName()), "Bob");  // the caller's record carries the list name
  FakeChatWindow& w = *host.window;
  EXPECT_TRUE(w.open);
  EXPECT_TRUE(w.writingMode);
  EXPECT_EQ(w.shown, (Key{PROTOCOL_ICQ, "111"}));
  EXPECT_EQ(history(manager, "111", PROTOCOL_ICQ), std::vector<std::string>{"111|Bob|hi"});
  // The window opened in front on this very conversation, so the message counts as read.
  EXPECT_FALSE(manager.hasUnread("111"_bs, PROTOCOL_ICQ));
  ASSERT_NE(manager.findOpenChat("111"_bs, PROTOCOL_ICQ), nullptr);
  EXPECT_EQ(manager.findOpenChat("111"_bs, PROTOCOL_AOL), nullptr);
}

TEST_F(ConversationManagerTest, SenderNamesComeFromTheListOfTheSameServiceOnly) {
  // A listed Yahoo! contact with the same id as an unknown Jabber sender.
  host.contacts.append(contact(PROTOCOL_YAHOO, "alex", "Alex Listed"));
  receive(PROTOCOL_JABBER, "alex", "stranger", "one");
  // The message carries no name and its sender is not listed, so the id serves as the name, in the
  // history as well as in the notice that the shown conversation gets.
  receive(PROTOCOL_JABBER, "nameless", "", "two");
  EXPECT_EQ(history(manager, "alex", PROTOCOL_JABBER),
            (std::vector<std::string>{"alex|stranger|one",
                                      "Vux|*** Vux|: new message from nameless ***"}));
  // The name sent with the message wins here because the listed "alex" belongs to another service.
  EXPECT_EQ(s(manager.findOpenChat("alex"_bs, PROTOCOL_JABBER)->getName()), "stranger");
  EXPECT_EQ(manager.findOpenChat("alex"_bs, PROTOCOL_YAHOO), nullptr);
  EXPECT_EQ(history(manager, "nameless", PROTOCOL_JABBER),
            std::vector<std::string>{"nameless|nameless|two"});
  EXPECT_TRUE(history(manager, "alex", PROTOCOL_YAHOO).empty());
}

TEST_F(ConversationManagerTest, MsnSenderListedOfflineIsShownOnline) {
  host.contacts.append(contact(PROTOCOL_MSN, "a@b", "A", STATUS_OFFLINE));
  host.contacts.append(contact(PROTOCOL_ICQ, "5", "I", STATUS_OFFLINE));
  receive(PROTOCOL_MSN, "a@b", "", "x");
  receive(PROTOCOL_ICQ, "5", "", "y");
  // Both the list and the message say offline, so the online status comes from the manager, which
  // treats an MSN contact who writes as online. The ICQ contact in the same position stays
  // offline.
  EXPECT_EQ(manager.findOpenChat("a@b"_bs, PROTOCOL_MSN)->getStatus(), STATUS_ONLINE);
  EXPECT_EQ(manager.findOpenChat("5"_bs, PROTOCOL_ICQ)->getStatus(), STATUS_OFFLINE);
}

TEST_F(ConversationManagerTest, AnotherConversationGetsANoticeAndAnUnreadCount) {
  receive(PROTOCOL_MSN, "b@x", "B", "first");
  FakeChatWindow& w = *host.window;
  ASSERT_EQ(w.shown, (Key{PROTOCOL_MSN, "b@x"}));
  // The window is on another conversation and stays there. The message goes into its own history
  // and is counted, while the shown history gets a notice from "Vux".
  receive(PROTOCOL_AOL, "a", "A", "hello");
  receive(PROTOCOL_AOL, "a", "A", "again");
  EXPECT_EQ(w.shown, (Key{PROTOCOL_MSN, "b@x"}));
  EXPECT_EQ(history(manager, "b@x", PROTOCOL_MSN),
            (std::vector<std::string>{"b@x|B|first", "Vux|*** Vux|: new message from A ***",
                                      "Vux|*** Vux|: new message from A ***"}));
  EXPECT_EQ(history(manager, "a", PROTOCOL_AOL),
            (std::vector<std::string>{"a|A|hello", "a|A|again"}));
  EXPECT_EQ(manager.unreadCount("a"_bs, PROTOCOL_AOL), 2);
  EXPECT_TRUE((host.marks[{PROTOCOL_AOL, "a"}]));
  // Two messages came from "a" and there is still one entry for it.
  EXPECT_EQ(w.entries, (std::vector<Key>{{PROTOCOL_MSN, "b@x"}, {PROTOCOL_AOL, "a"}}));

  // The same id on another service is another conversation.
  receive(PROTOCOL_JABBER, "b@x", "Other B", "not you");
  EXPECT_EQ(manager.unreadCount("b@x"_bs, PROTOCOL_JABBER), 1);
  EXPECT_FALSE(manager.hasUnread("b@x"_bs, PROTOCOL_MSN));
  EXPECT_EQ(history(manager, "b@x", PROTOCOL_MSN).back(),
            "Vux|*** Vux|: new message from Other B ***");

  // Opening it clears the count; closing does not touch counts.
  manager.openChat(contact(PROTOCOL_AOL, "a", "A"));
  // Opening the conversation clears the count and the mark in the contact list together.
  EXPECT_FALSE(manager.hasUnread("a"_bs, PROTOCOL_AOL));
  EXPECT_FALSE((host.marks[{PROTOCOL_AOL, "a"}]));
  manager.closeConversation("b@x"_bs, PROTOCOL_JABBER);
  // The conversation is closed but its count remains, so the contact still has an unread message
  // to show.
  EXPECT_TRUE(manager.hasUnread("b@x"_bs, PROTOCOL_JABBER));
  EXPECT_EQ(manager.findOpenChat("b@x"_bs, PROTOCOL_JABBER), nullptr);
}

TEST_F(ConversationManagerTest, ShownConversationCountsOnlyWhileTheWindowIsBehind) {
  receive(PROTOCOL_YAHOO, "y", "Y", "1");
  FakeChatWindow& w = *host.window;
  // Taken after the window has opened, which already counted as a render.
  const int renders = w.renders;
  receive(PROTOCOL_YAHOO, "y", "Y", "2");
  EXPECT_FALSE(manager.hasUnread("y"_bs, PROTOCOL_YAHOO));
  w.foreground = false;
  receive(PROTOCOL_YAHOO, "y", "Y", "3");
  // With the window behind, the message is both rendered and counted, so the renders are two more
  // by now: one for message 2 and one for this.
  EXPECT_EQ(manager.unreadCount("y"_bs, PROTOCOL_YAHOO), 1);
  EXPECT_EQ(w.renders, renders + 2);
  EXPECT_EQ(history(manager, "y", PROTOCOL_YAHOO).size(), 3u);

  // Nothing selected: counted, not rendered.
  w.hasShown = false;
  receive(PROTOCOL_YAHOO, "y", "Y", "4");
  EXPECT_EQ(manager.unreadCount("y"_bs, PROTOCOL_YAHOO), 2);
  EXPECT_EQ(w.renders, renders + 2);
}

TEST_F(ConversationManagerTest, NoticeTextIsCutByWholePieces) {
  receive(PROTOCOL_ICQ, "shown", "S", "x");
  // The notice holds at most 100 characters and a piece that does not fit is left out whole. The
  // opening piece has 19 and the closing one 4. A name of 77 gives 19 + 77 + 4 = 100, so all fits.
  // With 78 the closing piece would make 101 and is dropped. A name of 81 just fits by itself, and
  // one of 82 is left out, after which the closing piece fits again.
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {77, ": new message from " + std::string(77, 'n') + " ***"},
      {78, ": new message from " + std::string(78, 'n')},
      {81, ": new message from " + std::string(81, 'n')},
      {82, ": new message from  ***"},
      {99, ": new message from  ***"},
  };
  int i = 0;
  for (const auto& [length, expected] : cases) {
    // A new id for each length, so each message comes from a new conversation and puts its own
    // notice into the shown one.
    const std::string id = "c" + std::to_string(i++);
    receive(PROTOCOL_ICQ, id, std::string(length, 'n'), "m");
    EXPECT_EQ(history(manager, "shown", PROTOCOL_ICQ).back(), "Vux|*** Vux|" + expected) << length;
  }
}

TEST_F(ConversationManagerTest, SendingGoesThroughTheHubAndIsStoredAsYou) {
  connect(PROTOCOL_JABBER);
  const CContactRecord peer = contact(PROTOCOL_JABBER, "p@j", "P", STATUS_OFFLINE);
  manager.openChat(peer);
  // The peer is offline, which does not stop a Jabber message.
  EXPECT_TRUE(manager.sendChatMessage(*manager.findOpenChat("p@j"_bs, PROTOCOL_JABBER),
                                      u"hi \u00e9"_ws));
  // The text goes out as UTF-8, in which the accented letter takes two bytes.
  EXPECT_EQ(sent, std::vector<std::string>{"p@j|hi \xc3\xa9"});
  EXPECT_EQ(history(manager, "p@j", PROTOCOL_JABBER),
            std::vector<std::string>{"You|You|hi \xc3\xa9"});

  // Empty texts are neither sent nor stored.
  EXPECT_FALSE(manager.sendChatMessage(peer, u""_ws));
  EXPECT_EQ(sent.size(), 1u);

  // Long texts go cut at 1024 bytes, between characters.
  std::u16string longText(600, u'\u00e9');
  EXPECT_TRUE(manager.sendChatMessage(
      peer, CWString::fromChars(longText.data(), static_cast<std::int32_t>(longText.size()))));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].size(), std::string("p@j|").size() + 1024);
  EXPECT_EQ(history(manager, "p@j", PROTOCOL_JABBER).size(), 2u);
  // Three-byte characters: 341 of them fit, the 342nd is not split.
  std::u16string wide(400, u'\u4e2d');
  EXPECT_TRUE(manager.sendChatMessage(
      peer, CWString::fromChars(wide.data(), static_cast<std::int32_t>(wide.size()))));
  ASSERT_EQ(sent.size(), 3u);
  // 341 * 3 is 1023; one more character would need 1026, so the last byte stays unused.
  EXPECT_EQ(sent[2].size(), std::string("p@j|").size() + 1023);
  // substr(4) takes off the "p@j|" of the log, which leaves the text as it was cut for sending.
  // The history has to hold that text and not the longer one that was typed.
  EXPECT_EQ(history(manager, "p@j", PROTOCOL_JABBER).back(), "You|You|" + sent[2].substr(4));
}

TEST_F(ConversationManagerTest, OfflineMsnAndAolContactsAreRefused) {
  connect(PROTOCOL_MSN);
  connect(PROTOCOL_AOL);
  connect(PROTOCOL_YAHOO);
  // A refused message posts a notice and returns false, and it is neither sent nor stored. The two
  // services give two equal notices.
  for (std::int32_t protocol : {PROTOCOL_MSN, PROTOCOL_AOL}) {
    EXPECT_FALSE(manager.sendChatMessage(contact(protocol, "off", "O", STATUS_OFFLINE), u"x"_ws));
  }
  EXPECT_EQ(host.infos, (std::vector<std::pair<std::int32_t, std::int32_t>>{{40104, 64}, {40104, 64}}));
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(history(manager, "off", PROTOCOL_MSN).empty());
  // Offline is a reason to refuse on MSN and AOL only. Yahoo! takes the message, and an MSN
  // contact who is merely away gets it too.
  EXPECT_TRUE(manager.sendChatMessage(contact(PROTOCOL_YAHOO, "off", "O", STATUS_OFFLINE), u"x"_ws));
  EXPECT_TRUE(manager.sendChatMessage(contact(PROTOCOL_MSN, "on", "O", STATUS_AWAY), u"y"_ws));
  EXPECT_EQ(sent, (std::vector<std::string>{"off|x", "on|y"}));
  // A service number the manager does not know is refused, although the contact is online.
  EXPECT_FALSE(manager.sendChatMessage(contact(9, "z", "Z"), u"x"_ws));
}

TEST_F(ConversationManagerTest, HistoriesAreNumberedAndStartAgainAfterClosing) {
  connect(PROTOCOL_ICQ);
  receive(PROTOCOL_ICQ, "7", "Seven", "a");
  manager.sendChatMessage(contact(PROTOCOL_ICQ, "7", "Seven"), u"b"_ws);
  receive(PROTOCOL_ICQ, "8", "Eight", "c");  // a notice into 7's history
  CConversationMessageList* list = manager.getMessageList("7"_bs, PROTOCOL_ICQ);
  // The received message, the sent one and the notice about "8" share one numbering.
  EXPECT_EQ(list->count(), 3);
  EXPECT_EQ(list->lastNumber(), 3);
  CMessageRecord m;
  std::uint32_t n = 2;
  list->readNext(m, n);  // a number the cursor is not on: found from the head
  EXPECT_EQ(s(m.text()), "b");
  EXPECT_EQ(n, 3u);
  // There is no message with this number. n becomes 0 and the record is emptied, so the "b" read
  // before must not remain in it.
  n = 9;
  list->readNext(m, n);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(m.text().isEmpty());

  host.window->removeConversation("7"_bs, PROTOCOL_ICQ);
  EXPECT_EQ(manager.findOpenChat("7"_bs, PROTOCOL_ICQ), nullptr);
  // Closing dropped the old history, so this message starts a new list at number 1 with a count of
  // 1.
  receive(PROTOCOL_ICQ, "7", "Seven", "again");
  list = manager.getMessageList("7"_bs, PROTOCOL_ICQ);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(list->rewind(), 1u);
}

TEST_F(ConversationManagerTest, ContactChangesReachTheOpenConversation) {
  host.contacts.append(contact(PROTOCOL_JABBER, "r@j", "Old"));
  receive(PROTOCOL_JABBER, "r@j", "", "before");
  // The contact list renames its entry, then tells the conversations.
  host.contacts.cell(0)->setName("New"_bs);
  manager.onContactRenamed(contact(PROTOCOL_JABBER, "r@j", "New"));
  // A rename for somebody without a conversation changes nothing and opens nothing.
  manager.onContactRenamed(contact(PROTOCOL_JABBER, "none", "X"));
  receive(PROTOCOL_JABBER, "r@j", "", "after");
  EXPECT_EQ(s(manager.findOpenChat("r@j"_bs, PROTOCOL_JABBER)->getName()), "New");
  // Stored messages keep the name the sender had when they arrived; the new name applies to the
  // later one.
  EXPECT_EQ(history(manager, "r@j", PROTOCOL_JABBER),
            (std::vector<std::string>{"r@j|Old|before", "r@j|New|after"}));

  receive(PROTOCOL_JABBER, "q@j", "Q", "x");
  manager.onContactStatusChanged(contact(PROTOCOL_JABBER, "r@j", "New", STATUS_AWAY));
  EXPECT_EQ(manager.findOpenChat("r@j"_bs, PROTOCOL_JABBER)->getStatus(), STATUS_AWAY);
  // The changes so far are dropped, so the count below belongs to onProtocolOffline() alone: one
  // report for each of the two open Jabber conversations.
  host.window->statusChanges.clear();
  manager.onProtocolOffline(PROTOCOL_JABBER);
  EXPECT_EQ(manager.findOpenChat("r@j"_bs, PROTOCOL_JABBER)->getStatus(), STATUS_OFFLINE);
  EXPECT_EQ(manager.findOpenChat("q@j"_bs, PROTOCOL_JABBER)->getStatus(), STATUS_OFFLINE);
  EXPECT_EQ(host.window->statusChanges.size(), 2u);

  manager.onContactRemoved("r@j"_bs, PROTOCOL_JABBER);
  // The manager closes the conversation through the window, so the entry also leaves the window's
  // side. The fake then calls closeConversation(), which is why the chat and its history are gone
  // in the checks below.
  EXPECT_EQ(host.window->removed, (std::vector<Key>{{PROTOCOL_JABBER, "r@j"}}));
  EXPECT_EQ(manager.findOpenChat("r@j"_bs, PROTOCOL_JABBER), nullptr);
  EXPECT_TRUE(history(manager, "r@j", PROTOCOL_JABBER).empty());
}

TEST_F(ConversationManagerTest, ShowingTheWindowNeedsAConversation) {
  manager.showChatWindow();
  EXPECT_EQ(host.infos, (std::vector<std::pair<std::int32_t, std::int32_t>>{{40236, 64}}));
  EXPECT_FALSE(host.window->open);
  receive(PROTOCOL_MSN, "m", "M", "x");
  // The window is put back by hand to closed with one entry, because the received message had
  // opened it in writing mode.
  host.window->open = false;
  host.window->entries = {{PROTOCOL_MSN, "m"}};
  manager.showChatWindow();
  EXPECT_TRUE(host.window->open);
  // With a conversation to show, the window opens on its list and not in writing mode, and no
  // second notice is posted.
  EXPECT_FALSE(host.window->writingMode);
  EXPECT_EQ(host.window->shown, (Key{PROTOCOL_MSN, "m"}));
  EXPECT_EQ(host.infos.size(), 1u);
}

// The numbers lie below, above and at zero, and none is a service with conversations. Each kind of
// call is tried with them: receiving, reading the history, counting and opening. None may leave a
// trace or open the window.
TEST_F(ConversationManagerTest, UnknownServicesDoNothing) {
  for (std::int32_t protocol : {0, 7, -1}) {
    receive(protocol, "x", "X", "m");
    EXPECT_EQ(manager.getMessageList("x"_bs, protocol), nullptr);
    manager.addUnread("x"_bs, protocol);
    EXPECT_FALSE(manager.hasUnread("x"_bs, protocol));
    manager.openChat(contact(protocol, "x", "X"));
    EXPECT_EQ(manager.findOpenChat("x"_bs, protocol), nullptr);
  }
  EXPECT_FALSE(host.window->open);
}

}  // namespace
