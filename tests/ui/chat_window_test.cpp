/*
 * Drives the chat window through its conversation manager and checks its list, message log, text
 * box, icons and unread marks. ChatHost plays the application for both: it owns the contact list
 * and the hub, and records unread marks and messages to the user. Incoming text enters through the
 * manager, while typed text leaves through the hub into a RecordingSession, which writes it to a
 * shared log. The fixture builds settings, host, manager and window in that order and takes them
 * down in reverse. Conversations belong to the manager and window together and outlive the dialog,
 * so many tests close the dialog and open it again.
 */
#include "ui/chat_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/con_info.h"
#include "core/im_protocol.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/controls/controls.h"
#include "platform/shell/shell.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/chat_view.h"
#include "ui/chat_window_host.h"
#include "ui/conversation_manager.h"
#include "ui/html_message_view.h"
#include "ui/smiley_picker.h"

namespace {

std::string s(const CByteString& b) { return std::string(b.data(), b.length()); }
CByteString bs(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}
// Cuts each 16-bit unit down to one char, so it is fit only for plain ASCII, as in the failure
// messages here.
std::string narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }
std::u16string u16(const CWString& w) { return std::u16string(w.data(), static_cast<std::size_t>(w.length())); }

CContactRecord contact(std::int32_t protocol, const std::string& id, const std::string& name,
                       std::int32_t status = STATUS_ONLINE) {
  CContactRecord c(protocol);
  c.setContactId(bs(id));
  c.setName(bs(name));
  c.setStatus(status);
  return c;
}

// What the sessions were asked to send, as "service|recipient|text".
std::vector<std::string>* sentLog = nullptr;

// A connection that does nothing except write down what it is asked to send. Since sessions are
// made by a plain function with no access to the test, they reach its log through the global
// sentLog.
class RecordingSession : public CImProtocol {
 public:
  explicit RecordingSession(std::int32_t p) : protocol(p) {}
  void connect() override {}
  void setStatusWithText(std::int32_t, const CByteString&) override {}
  void setStatus(std::int32_t) override {}
  std::int32_t sendMessage(const CMessageRecord& m) override {
    // The pointer is set only between SetUp and TearDown of the fixture; at other times a send is
    // dropped.
    if (sentLog != nullptr) {
      sentLog->push_back(std::to_string(protocol) + "|" + s(m.getContact().getContactId()) + "|" +
                         s(m.text()));
    }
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

  std::int32_t protocol;
};

CImProtocol* makeSession(CSessionHub*, CConInfo* account) {
  return new RecordingSession(account->getProtocol());
}

// The application around the manager and the window: the hub with recording sessions, the
// contact list, the settings, each service's connection state and the messages shown.
class ChatHost : public CConversationHost, public CChatWindowHost {
 public:
  explicit ChatHost(CSettings* store) : hub(&contacts, store), store(store) {}

  CSessionHub* sessionHub() override { return &hub; }
  // The service and the id must both match, because the same id may exist on several services. The
  // index returned by top() is the last valid one, hence the <=, and out is left alone when
  // nothing is found.
  bool findListedContact(const CByteString& id, std::int32_t protocol,
                         CContactRecord& out) override {
    for (std::int32_t i = 0; i <= contacts.top(); ++i) {
      const CContactRecord* c = contacts.cell(i);
      if (c != nullptr && c->getProtocol() == protocol && c->getContactId().compare(id) == 0) {
        out = *c;
        return true;
      }
    }
    return false;
  }
  // Keeps only the latest state for each contact. Reading a missing key with [] creates it as
  // false, so a contact never marked reads the same as one whose mark was cleared.
  void updateUnreadMark(const CByteString& id, std::int32_t protocol, bool unread) override {
    marks[{protocol, s(id)}] = unread;
  }
  // Resolves the string here, so that both overloads store finished text and the tests can compare
  // wording instead of ids.
  void postInfoMessage(std::int32_t stringId, std::int32_t style) override {
    CWStringBuf<256> text;
    text.loadString(stringId);
    infos.push_back({u16(text), style});
  }
  // Called while the manager is being constructed, which is why SetUp can read the window right
  // afterwards. The host only remembers the pointer and does not delete it.
  CConversationWindow* createChatWindow(CConversationManager* m) override {
    window = new CChatWindow(m, this);
    return window;
  }

  CSettings* settings() override { return store; }
  // A service that connect() has not touched counts as state 0, not connected.
  std::int32_t connectionState(std::int32_t protocol) override {
    auto it = states.find(protocol);
    return it == states.end() ? 0 : it->second;
  }
  CWString protocolName(std::int32_t protocol) override { return hub.protocolName(protocol); }
  void postInfoMessage(const CWString& text, std::int32_t style) override {
    infos.push_back({u16(text), style});
  }

  // Must stay declared above the hub: members are built in this order and the hub's constructor is
  // handed the address of this array.
  CContactArray contacts;
  CSessionHub hub;
  CSettings* store;
  CChatWindow* window = nullptr;
  std::map<std::int32_t, std::int32_t> states;
  std::map<std::pair<std::int32_t, std::string>, bool> marks;
  std::vector<std::pair<std::u16string, std::int32_t>> infos;
};

class ChatWindowTest : public dialog_test::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/vux-chat-window-XXXXXX";
    home = mkdtemp(pattern);
    // Set before the settings object exists, so that it already finds the temporary folder
    // whenever it looks for its file.
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    settings = std::make_unique<CSettings>();
    // The host keeps a raw pointer to the settings and the manager one to the host, so each is
    // created after what it points to.
    host = std::make_unique<ChatHost>(settings.get());
    manager = std::make_unique<CConversationManager>(host.get());
    window = host->window;
    ASSERT_NE(window, nullptr);
    sentLog = &sent;
  }
  void TearDown() override {
    // Cleared first, so that nothing sent during the teardown reaches the log.
    sentLog = nullptr;
    // The reverse of the order in SetUp: the manager goes while its host still lives, and the host
    // while its settings do. The folder is deleted once none of them is left.
    manager.reset();
    host.reset();
    settings.reset();
    std::system(("rm -rf '" + home + "'").c_str());
    DialogFixture::TearDown();
  }

  void connect(std::int32_t protocol) {
    // The creator must be known before hub.connect, which makes the session through it.
    host->hub.setSessionCreator(protocol, makeSession);
    CConInfo account;
    account.setProtocol(protocol);
    account.setLogin("me"_bs);
    account.setPassword("secret"_bs);
    host->hub.connect(account);
    // The recording session never reports that it signed in, so the connected state that the
    // window asks its host for is set by hand.
    host->states[protocol] = 2;
  }
  // Hands the message straight to the manager, bypassing the hub, so a test can receive on a
  // service that was never connected.
  void receive(std::int32_t protocol, const std::string& id, const std::string& name,
               const std::string& text) {
    CMessageRecord m(contact(protocol, id, name, STATUS_ONLINE));
    m.setProtocol(protocol);
    m.setText(bs(text));
    m.setTimestampNow();
    manager->onIncomingMessage(m);
  }
  void command(WORD id) { SendMessageW(window->dialogWindow(), WM_COMMAND, id, 0); }
  // Replaces the whole text. Tests that press a key afterwards place the caret themselves with
  // EM_SETSEL.
  void type(const std::u16string& text) { SetWindowTextW(window->editWindow(), text.c_str()); }
  std::u16string typed() { return dialog_test::windowText(window->editWindow()); }
  void selectEntry(int entry) {
    SendMessageW(window->listWindow(), LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    // LB_SETCURSEL changes the selection without notifying the parent, so the LBN_SELCHANGE that a
    // tap would cause is sent here, with the control's id in the low word and the code in the high
    // word.
    SendMessageW(window->dialogWindow(), WM_COMMAND,
                 static_cast<WPARAM>(CChatWindow::LIST_ID | (LBN_SELCHANGE << 16)),
                 reinterpret_cast<LPARAM>(window->listWindow()));
  }

  // The list's entries as "text@service:index".
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    HWND list = window->listWindow();
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char16_t buffer[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
      // The item data packs two numbers: the service in the low 16 bits and the index among that
      // service's open ids in the high 16. For example, 0x10005 is printed as "5:1", the second
      // Jabber conversation.
      const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      std::string text;
      for (const char16_t* p = buffer; *p != 0; ++p) text += static_cast<char>(*p);
      out.push_back(text + "@" + std::to_string(data & 0xFFFF) + ":" +
                    std::to_string((data >> 16) & 0xFFFF));
    }
    return out;
  }
  std::string shown() {
    std::int32_t protocol = 0;
    CByteStringBuf<320> id;
    // An empty string stands for no conversation shown, as after the window has closed.
    if (!window->shownConversation(protocol, id)) return "";
    return std::to_string(protocol) + ":" + s(id);
  }
  std::u16string html() {
    // A log view of another kind gives an empty string, which makes the text checks fail rather
    // than crash.
    auto* view = dynamic_cast<CHtmlMessageView*>(window->chatView()->logView());
    return view != nullptr ? u16(view->htmlText()) : std::u16string();
  }
  static bool contains(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
  }
  // Walks the stored messages from the oldest and gives "name|text" for each. The name is the one
  // kept in the message, which is "You" for sent ones.
  std::vector<std::string> history(std::int32_t protocol, const std::string& id) {
    std::vector<std::string> out;
    CConversationMessageList* list = manager->getMessageList(bs(id), protocol);
    if (list == nullptr || list->count() == 0) return out;
    // The position comes from rewind and is moved on by readNext; 0 means that the last message
    // has been read. An empty list returns earlier and is never rewound.
    std::uint32_t n = list->rewind();
    while (n != 0) {
      CMessageRecord m;
      list->readNext(m, n);
      out.push_back(s(m.getContact().getName()) + "|" + s(m.text()));
    }
    return out;
  }

  std::string home;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<ChatHost> host;
  std::unique_ptr<CConversationManager> manager;
  CChatWindow* window = nullptr;
  std::vector<std::string> sent;
};

TEST_F(ChatWindowTest, AnIncomingMessageOpensTheWindowInWritingModeOnItsConversation) {
  EXPECT_EQ(CChatWindow::current(), window);
  EXPECT_FALSE(window->isOpen());
  receive(PROTOCOL_JABBER, "bob@example.org", "Bob", "<b>hi</b> :-)");

  ASSERT_TRUE(window->isOpen());
  HWND dialog = window->dialogWindow();
  EXPECT_EQ(dialog_test::windowText(dialog), u"Vux");
  EXPECT_EQ(window->currentMode(), CChatWindow::MODE_WRITING);
  EXPECT_TRUE(IsWindowVisible(window->editWindow()));
  EXPECT_FALSE(IsWindowVisible(window->listWindow()));
  EXPECT_EQ(GetFocus(), window->editWindow());
  EXPECT_EQ(platform::menuBarOf(dialog), window->currentMenuBar());
  EXPECT_EQ(platform::softKeyLabel(1), u"Send");
  EXPECT_EQ(shown(), "5:bob@example.org");
  EXPECT_EQ(entries(), (std::vector<std::string>{"Bob@5:0"}));
  // Jabber icons start at 254 for status 0, so online, status 1, gives 255.
  EXPECT_EQ(window->statusIconId(), 255);

  // The log: the header with the name, the markup escaped, the smiley as a picture.
  const std::u16string log = html();
  EXPECT_TRUE(contains(log, u"Bob")) << narrow(log);
  EXPECT_TRUE(contains(log, u"&#60;b&#62;hi&#60;/b&#62;")) << narrow(log);
  EXPECT_FALSE(contains(log, u"<b>hi"));
  EXPECT_TRUE(contains(log, u"<img"));
  // The window is in front and shows this conversation, so the message counts as read on arrival.
  EXPECT_FALSE(manager->hasUnread(bs("bob@example.org"), PROTOCOL_JABBER));
}

TEST_F(ChatWindowTest, EqualIdsOnTwoServicesAreTwoConversationsAndRepliesKeepTheirService) {
  connect(PROTOCOL_ICQ);
  connect(PROTOCOL_JABBER);
  // Only the ICQ contact is in the contact list. Both messages arrive without a name, so the ICQ
  // entry takes its name from the list while the Jabber one falls back to its id.
  host->contacts.append(contact(PROTOCOL_ICQ, "12345", "Icq Friend"));
  receive(PROTOCOL_ICQ, "12345", "", "icqtext");
  receive(PROTOCOL_JABBER, "12345", "", "jabbertext");

  // Both listed, each with its own service; the second raised a notice in the first.
  EXPECT_EQ(entries(), (std::vector<std::string>{"Icq Friend@1:0", "12345@5:0"}));
  EXPECT_EQ(shown(), "1:12345");
  EXPECT_TRUE(manager->hasUnread(bs("12345"), PROTOCOL_JABBER));
  EXPECT_FALSE(manager->hasUnread(bs("12345"), PROTOCOL_ICQ));
  // The second message does not switch the conversation. It leaves a notice in the history of the
  // one being shown, so ICQ holds two entries while the Jabber history has only its own text.
  EXPECT_EQ(history(PROTOCOL_ICQ, "12345"),
            (std::vector<std::string>{"Icq Friend|icqtext",
                                      "*** Vux|: new message from 12345 ***"}));
  EXPECT_EQ(history(PROTOCOL_JABBER, "12345"), (std::vector<std::string>{"12345|jabbertext"}));

  // Selecting the Jabber entry shows its history and clears its unread count.
  selectEntry(1);
  EXPECT_EQ(shown(), "5:12345");
  EXPECT_FALSE(manager->hasUnread(bs("12345"), PROTOCOL_JABBER));
  EXPECT_FALSE((host->marks[{PROTOCOL_JABBER, "12345"}]));
  EXPECT_TRUE(contains(html(), u"jabbertext")) << narrow(html());
  EXPECT_FALSE(contains(html(), u"icqtext"));

  type(u"answer");
  command(CChatWindow::COMMAND_SEND);
  // The service number in front proves the routing, since the recipient id alone would fit either
  // contact.
  EXPECT_EQ(sent, (std::vector<std::string>{"5|12345|answer"}));
  EXPECT_EQ(history(PROTOCOL_JABBER, "12345").back(), "You|answer");
  // Still the message and the notice; the reply did not end up here.
  EXPECT_EQ(history(PROTOCOL_ICQ, "12345").size(), 2u);

  // A status change of the ICQ contact leaves the shown Jabber contact's icon alone.
  const std::int32_t icon = window->statusIconId();
  CContactRecord away = contact(PROTOCOL_ICQ, "12345", "Icq Friend", STATUS_AWAY);
  manager->onContactStatusChanged(away);
  // The manager passes on both status changes, but the window must compare the service as well as
  // the id before it touches the icon.
  EXPECT_EQ(window->statusIconId(), icon);
  CContactRecord jabberAway = contact(PROTOCOL_JABBER, "12345", "", STATUS_AWAY);
  manager->onContactStatusChanged(jabberAway);
  // Jabber's first icon, 254, plus 5 for away.
  EXPECT_EQ(window->statusIconId(), 259);
}

TEST_F(ChatWindowTest, TheListIsRebuiltServiceByServiceAndLaterConversationsComeLast) {
  // Opened in this order while the window comes and goes.
  const std::vector<std::pair<std::int32_t, std::string>> opened = {
      {PROTOCOL_GOOGLE_TALK, "g1"}, {PROTOCOL_JABBER, "j1"}, {PROTOCOL_YAHOO, "y1"},
      {PROTOCOL_MSN, "m1"},         {PROTOCOL_AOL, "a1"},    {PROTOCOL_ICQ, "i1"},
      {PROTOCOL_JABBER, "j2"},      {PROTOCOL_ICQ, "i2"}};
  for (const auto& [protocol, id] : opened) {
    manager->openChat(contact(protocol, id, ""));
    // Closing after each one means the list is not being extended entry by entry but is rebuilt
    // from the open ids at the next opening.
    command(CChatWindow::COMMAND_CLOSE_WINDOW);
    EXPECT_FALSE(window->isOpen());
  }
  manager->showChatWindow();
  ASSERT_TRUE(window->isOpen());
  EXPECT_EQ(window->currentMode(), CChatWindow::MODE_LIST);
  // The rebuilt list goes through the services by number, 1 to 6, and within a service in the
  // order of opening: i1 comes before i2 although six other conversations were opened between them
  // and before them.
  EXPECT_EQ(entries(), (std::vector<std::string>{"i1@1:0", "i2@1:1", "a1@2:0", "m1@3:0", "y1@4:0",
                                                 "j1@5:0", "j2@5:1", "g1@6:0"}));
  EXPECT_EQ(shown(), "1:i1");

  // A conversation opened while the window is open is one more entry at the end.
  receive(PROTOCOL_MSN, "m2", "Em Two", "hello");
  // The index is 1 because m1 is already MSN's conversation 0, but the entry goes to the end of
  // the list instead of next to m1.
  EXPECT_EQ(entries().back(), "Em Two@3:1");
  EXPECT_EQ(shown(), "1:i1");
  EXPECT_TRUE(manager->hasUnread(bs("m2"), PROTOCOL_MSN));
}

TEST_F(ChatWindowTest, ListModeShowsTheListAndItsMenuBarAndEnterGoesBackToWritingWhenConnected) {
  connect(PROTOCOL_JABBER);
  // Yahoo is deliberately never connected, which makes this the offline conversation for the Enter
  // check. Opened first, it is entry 0 of the list.
  manager->openChat(contact(PROTOCOL_YAHOO, "yuri", "Yuri"));
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  command(CChatWindow::COMMAND_LIST_MODE);

  EXPECT_EQ(window->currentMode(), CChatWindow::MODE_LIST);
  EXPECT_FALSE(IsWindowVisible(window->editWindow()));
  EXPECT_TRUE(IsWindowVisible(window->listWindow()));
  EXPECT_EQ(GetFocus(), window->listWindow());
  EXPECT_EQ(platform::softKeyLabel(1), u"Close window");
  EXPECT_EQ(shown(), "5:jane");

  // Up and Down do not move the selection.
  platform::deliverKey(VK_UP, true);
  platform::deliverKey(VK_UP, false);
  EXPECT_EQ(shown(), "5:jane");

  // Enter on a conversation whose service is offline warns and stays in list mode.
  selectEntry(0);
  EXPECT_EQ(shown(), "4:yuri");
  platform::deliverKey(VK_RETURN, true);
  EXPECT_EQ(window->currentMode(), CChatWindow::MODE_LIST);
  ASSERT_EQ(host->infos.size(), 1u);
  EXPECT_EQ(host->infos[0], (std::pair<std::u16string, std::int32_t>{u"You are not connected to Yahoo!.", 48}));

  // On a connected one it goes back to writing mode.
  selectEntry(1);
  platform::deliverKey(VK_RETURN, true);
  EXPECT_EQ(window->currentMode(), CChatWindow::MODE_WRITING);
  EXPECT_EQ(GetFocus(), window->editWindow());
  EXPECT_EQ(platform::softKeyLabel(1), u"Send");

  // Back in list mode, letting go of Back closes the window; the conversations stay.
  command(CChatWindow::COMMAND_LIST_MODE);
  // The press alone must leave the window open; only the release closes it.
  platform::pressBack(true);
  EXPECT_TRUE(window->isOpen());
  platform::pressBack(false);
  EXPECT_FALSE(window->isOpen());
  EXPECT_NE(manager->findOpenChat(bs("jane"), PROTOCOL_JABBER), nullptr);
  EXPECT_NE(manager->findOpenChat(bs("yuri"), PROTOCOL_YAHOO), nullptr);
}

TEST_F(ChatWindowTest, BackErasesInTheTextBoxInsteadOfClosing) {
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  type(u"abc");
  // Puts the caret behind the last letter. After SetWindowText it would be at the start, where
  // there is nothing to erase.
  SendMessageW(window->editWindow(), EM_SETSEL, 3, 3);
  platform::pressBack(true);
  platform::pressBack(false);
  EXPECT_EQ(typed(), u"ab");
  EXPECT_TRUE(window->isOpen());
}

// One press of Send: the set-up, what must reach the session, which message the user gets, and
// what is left in the text box. Exactly one of the sent text and the message is filled in for each
// case.
struct SendCase {
  const char* name;
  std::int32_t protocol;
  bool connected;
  bool msnInvisible;
  std::u16string text;
  std::string sentAs;        // empty: nothing sent
  std::u16string message;    // empty: no message
  std::int32_t style;
  std::u16string boxAfter;
};

class ChatWindowSendTest : public ChatWindowTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ChatWindowSendTest, SendChecksTheServiceTheStatusAndTheText) {
  const SendCase& c = GetParam();
  if (c.connected) connect(c.protocol);
  // The user's own MSN status is read from the settings, not from the contact, so storing it is
  // enough to become invisible.
  if (c.msnInvisible) settings->setInt("MSN_status"_bs, STATUS_INVISIBLE);
  manager->openChat(contact(c.protocol, "peer", "Peer"));
  type(c.text);
  command(CChatWindow::COMMAND_SEND);

  EXPECT_EQ(sent, c.sentAs.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sentAs});
  if (c.message.empty()) {
    EXPECT_TRUE(host->infos.empty());
  } else {
    ASSERT_EQ(host->infos.size(), 1u);
    EXPECT_EQ(host->infos[0].first, c.message);
    EXPECT_EQ(host->infos[0].second, c.style);
  }
  // The box is emptied only by a successful send, so a refused text stays for another try.
  EXPECT_EQ(typed(), c.boxAfter);
  // A refusal is told through the host and must not appear in the conversation's history.
  EXPECT_EQ(history(c.protocol, "peer").size(), c.sentAs.empty() ? 0u : 1u);
  if (!c.sentAs.empty()) {
    EXPECT_TRUE(contains(html(), u"You"));
  }
}

// "  hello there  " goes out without its outer spaces, while four spaces trim to nothing, are
// refused and stay in the box untrimmed. The last row pairs an invisible MSN status with a Jabber
// contact, to show that the status check concerns MSN alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatWindowSendTest,
    ::testing::Values(
        SendCase{"TrimmedAndSent", PROTOCOL_JABBER, true, false, u"  hello there  ", "5|peer|hello there", u"", 0, u""},
        SendCase{"OnlySpaces", PROTOCOL_JABBER, true, false, u"    ", "", u"Type a message first.", 16, u"    "},
        SendCase{"Empty", PROTOCOL_JABBER, true, false, u"", "", u"Type a message first.", 16, u""},
        SendCase{"NotConnected", PROTOCOL_GOOGLE_TALK, false, false, u"hi", "", u"You are not connected to Google Talk.", 48, u"hi"},
        SendCase{"MsnInvisible", PROTOCOL_MSN, true, true, u"hi", "",
                 u"Messages cannot be sent while your MSN status is Invisible.", 16, u"hi"},
        SendCase{"MsnVisible", PROTOCOL_MSN, true, false, u"hi", "3|peer|hi", u"", 0, u""},
        SendCase{"InvisibleMsnDoesNotStopJabber", PROTOCOL_JABBER, true, true, u"hi", "5|peer|hi", u"", 0, u""}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(ChatWindowTest, EnterSendsOnlyWithSendByEnter) {
  connect(PROTOCOL_JABBER);
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  // The setting is changed with the window already open, so it has to be looked up at each key
  // press.
  for (int sendByEnter : {0, 1}) {
    SCOPED_TRACE(sendByEnter);
    sent.clear();
    settings->setInt("SendByEnter"_bs, sendByEnter);
    type(u"line");
    SendMessageW(window->editWindow(), EM_SETSEL, 4, 4);
    platform::deliverKey(VK_RETURN, true);
    platform::deliverKey(VK_RETURN, false);
    if (sendByEnter == 1) {
      EXPECT_EQ(sent, (std::vector<std::string>{"5|jane|line"}));
      EXPECT_EQ(typed(), u"");
    } else {
      EXPECT_TRUE(sent.empty());
      // Without the setting Enter belongs to the text box, so only the four typed letters are
      // compared and whatever the key added after them is left open.
      EXPECT_EQ(typed().substr(0, 4), u"line");
    }
  }
}

TEST_F(ChatWindowTest, ClosingConversationsMovesTheServicesLastIntoTheHoleAndTheLastClosesTheWindow) {
  // The first message opens the window on j0; the later ones only add entries and stay unread.
  for (const char* id : {"j0", "j1", "j2"}) receive(PROTOCOL_JABBER, id, "", std::string("text-") + id);
  receive(PROTOCOL_ICQ, "i0", "", "text-i0");
  ASSERT_EQ(entries(), (std::vector<std::string>{"j0@5:0", "j1@5:1", "j2@5:2", "i0@1:0"}));
  ASSERT_EQ(shown(), "5:j0");
  ASSERT_TRUE(manager->hasUnread(bs("j2"), PROTOCOL_JABBER));

  // j0 is not Jabber's last: j2 takes its place and is shown, its messages seen.
  command(CChatWindow::COMMAND_CLOSE_CONVERSATION);
  // Closing index 0 of Jabber's three moves the last id, j2, from index 2 into the hole. Its list
  // entry keeps its place and only its data changes, from 5:2 to 5:0, while j1 keeps index 1.
  EXPECT_EQ(entries(), (std::vector<std::string>{"j1@5:1", "j2@5:0", "i0@1:0"}));
  EXPECT_EQ(s(window->openIdsOf(PROTOCOL_JABBER)->cell(0)[0]), "j2");
  EXPECT_EQ(window->openIdsOf(PROTOCOL_JABBER)->top(), 1);
  EXPECT_EQ(shown(), "5:j2");
  EXPECT_TRUE(contains(html(), u"text-j2"));
  EXPECT_FALSE(manager->hasUnread(bs("j2"), PROTOCOL_JABBER));
  EXPECT_FALSE((host->marks[{PROTOCOL_JABBER, "j2"}]));
  // Only the conversation that came into view was read; j1 was merely left in the list.
  EXPECT_TRUE(manager->hasUnread(bs("j1"), PROTOCOL_JABBER));
  EXPECT_EQ(manager->findOpenChat(bs("j0"), PROTOCOL_JABBER), nullptr);
  EXPECT_TRUE(history(PROTOCOL_JABBER, "j0").empty());

  // i0 is ICQ's last: entry 0 is selected.
  selectEntry(2);
  command(CChatWindow::COMMAND_CLOSE_CONVERSATION);
  // Nothing has to move when the closed conversation is its service's last, so both Jabber entries
  // keep their data.
  EXPECT_EQ(entries(), (std::vector<std::string>{"j1@5:1", "j2@5:0"}));
  EXPECT_EQ(shown(), "5:j1");
  // -1 is the top of an empty array.
  EXPECT_EQ(window->openIdsOf(PROTOCOL_ICQ)->top(), -1);

  // j1 has index 1, now the last one of Jabber, so again no id moves and entry 0 is selected,
  // which is j2.
  command(CChatWindow::COMMAND_CLOSE_CONVERSATION);
  EXPECT_EQ(entries(), (std::vector<std::string>{"j2@5:0"}));
  EXPECT_EQ(shown(), "5:j2");
  // j2's history holds no notices, as nobody else wrote while it was on screen.
  EXPECT_EQ(history(PROTOCOL_JABBER, "j2"), (std::vector<std::string>{"j2|text-j2"}));

  // With no conversation left the window closes itself, and neither the window nor the manager may
  // still report an open one.
  command(CChatWindow::COMMAND_CLOSE_CONVERSATION);
  EXPECT_FALSE(window->isOpen());
  EXPECT_TRUE(window->hasNoConversations());
  EXPECT_EQ(window->currentMessageList(), nullptr);
  EXPECT_FALSE(manager->hasOpenConversations());
}

TEST_F(ChatWindowTest, ClosingTheWindowKeepsConversationsAndHistoriesForTheNextShow) {
  receive(PROTOCOL_JABBER, "jane", "Jane", "first");
  receive(PROTOCOL_MSN, "max", "Max", "second");
  command(CChatWindow::COMMAND_CLOSE_WINDOW);
  EXPECT_FALSE(window->isOpen());
  EXPECT_EQ(window->dialogWindow(), nullptr);
  EXPECT_EQ(window->currentMessageList(), nullptr);
  CByteStringBuf<320> id;
  // With the dialog closed there is no current contact, although both conversations still exist.
  EXPECT_FALSE(window->currentContactId(id));

  // A message while closed opens the window again on its conversation, the list rebuilt.
  receive(PROTOCOL_JABBER, "jane", "Jane", "third");
  ASSERT_TRUE(window->isOpen());
  // Jane wrote first, but the list is rebuilt by service number, which puts MSN, 3, before Jabber,
  // 5.
  EXPECT_EQ(entries(), (std::vector<std::string>{"Max@3:0", "Jane@5:0"}));
  // Opening by a message selects the sender's conversation, not the first entry as showChatWindow
  // does.
  EXPECT_EQ(shown(), "5:jane");
  EXPECT_TRUE(window->currentContactId(id));
  EXPECT_EQ(s(id), "jane");
  const std::u16string log = html();
  EXPECT_TRUE(contains(log, u"first"));
  EXPECT_TRUE(contains(log, u"third"));
  EXPECT_LT(log.find(u"first"), log.find(u"third"));
  EXPECT_EQ(history(PROTOCOL_MSN, "max").size(), 1u);
}

TEST_F(ChatWindowTest, AContactRemovedWhileTheWindowIsClosedIsGoneAtTheNextShow) {
  for (const char* id : {"a", "b", "c"}) manager->openChat(contact(PROTOCOL_JABBER, id, ""));
  command(CChatWindow::COMMAND_CLOSE_WINDOW);
  manager->onContactRemoved(bs("a"), PROTOCOL_JABBER);
  EXPECT_EQ(manager->findOpenChat(bs("a"), PROTOCOL_JABBER), nullptr);

  manager->showChatWindow();
  // Removed with the window closed, a leaves the others in their order: b moves to 0 and c to 1.
  // Filling the hole with the last id would have given c before b.
  EXPECT_EQ(entries(), (std::vector<std::string>{"b@5:0", "c@5:1"}));

  // Removed while open: its entry goes, as a close would.
  manager->onContactRemoved(bs("b"), PROTOCOL_JABBER);
  // b is the conversation on screen and has index 0, so c moves from 1 to 0 and is shown in its
  // place.
  EXPECT_EQ(entries(), (std::vector<std::string>{"c@5:0"}));
  EXPECT_EQ(shown(), "5:c");
  // The same id of another service is not touched.
  manager->onContactRemoved(bs("c"), PROTOCOL_ICQ);
  EXPECT_EQ(entries(), (std::vector<std::string>{"c@5:0"}));
}

TEST_F(ChatWindowTest, TheSmileyCommandInsertsThePickedCodeIntoTheTextBox) {
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  type(u"hi ");
  // The code goes in at the caret, so the caret is set behind the text to keep "hi " as the
  // beginning.
  SendMessageW(window->editWindow(), EM_SETSEL, 3, 3);
  command(CChatWindow::COMMAND_SMILEYS);
  ASSERT_NE(window->smileyPicker(), nullptr);
  HWND popup = window->smileyPicker()->popupWindow();
  ASSERT_NE(popup, nullptr);
  SendMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(window->smileyPicker()->popupWindow(), nullptr);
  const std::u16string text = typed();
  // Return takes the smiley selected when the popup opens. Which one that is stays open; it is
  // enough that some code was added.
  EXPECT_GT(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), u"hi ");

  // A new dialog gets a picker of its own: its popup belongs to the new dialog.
  command(CChatWindow::COMMAND_CLOSE_WINDOW);
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  ASSERT_TRUE(window->isOpen());
  command(CChatWindow::COMMAND_SMILEYS);
  ASSERT_NE(window->smileyPicker(), nullptr);
  popup = window->smileyPicker()->popupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(GetParent(popup), window->dialogWindow());
  SendMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Needs no fixture, because the icon is worked out by a static function from its three arguments
// alone.
TEST(ChatWindowIcons, StatusIconsFollowTheServiceAndStatus) {
  struct Case {
    std::int32_t protocol;
    std::int32_t status;
    bool blocked;
    std::int32_t icon;
  };
  // Most icons are a service's first icon plus the status: Jabber 254 + 6 = 260. A status without
  // an icon of its own, such as AOL 2 or Yahoo 3, falls back to the ICQ row from 230, giving 232
  // and 233, and so does the unknown service 9. Blocking matters only for MSN, with 270 for status
  // 0 and 271 for the others; a blocked ICQ contact keeps 231.
  const Case cases[] = {
      {PROTOCOL_ICQ, 0, false, 230},          {PROTOCOL_ICQ, 5, false, 235},
      {PROTOCOL_AOL, 0, false, 237},          {PROTOCOL_AOL, 1, false, 238},
      {PROTOCOL_AOL, 5, false, 239},          {PROTOCOL_AOL, 6, false, 240},
      {PROTOCOL_AOL, 2, false, 232},          {PROTOCOL_MSN, 0, false, 241},
      {PROTOCOL_MSN, 6, false, 247},          {PROTOCOL_MSN, 0, true, 270},
      {PROTOCOL_MSN, 1, true, 271},           {PROTOCOL_MSN, 5, true, 271},
      {PROTOCOL_YAHOO, 0, false, 248},        {PROTOCOL_YAHOO, 4, false, 251},
      {PROTOCOL_YAHOO, 3, false, 233},        {PROTOCOL_JABBER, 0, false, 254},
      {PROTOCOL_JABBER, 6, false, 260},       {PROTOCOL_GOOGLE_TALK, 0, false, 272},
      {PROTOCOL_GOOGLE_TALK, 5, false, 275},  {PROTOCOL_GOOGLE_TALK, 4, false, 234},
      {PROTOCOL_ICQ, 1, true, 231},           {9, 2, false, 232},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CChatWindow::statusIconFor(c.protocol, c.status, c.blocked), c.icon)
        << c.protocol << "/" << c.status << "/" << c.blocked;
  }
}

TEST_F(ChatWindowTest, AFailedFullScreenSetUpLeavesNoWindow) {
  // The dialog can still be created without this menu bar, so the set-up fails part of the way
  // through.
  useLibraryWithout(kResourceTypeMenuBar, CChatWindow::MENU_BAR_WRITING);
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane"));
  EXPECT_FALSE(window->isOpen());
  // Looks for a dialog of any title, to catch one that was created and then left behind.
  EXPECT_EQ(FindWindowW(WC_DIALOG, nullptr), nullptr);
  // The conversation itself is kept for when the window can open.
  EXPECT_NE(manager->findOpenChat(bs("jane"), PROTOCOL_JABBER), nullptr);
}

}  // namespace

namespace {

TEST_F(ChatWindowTest, MessagesWhileTheWindowIsBehindAreUnreadUntilItComesToTheFront) {
  receive(PROTOCOL_JABBER, "jane", "Jane", "one");
  ASSERT_TRUE(window->isForeground());
  // Another program's window in front.
  HWND other = CreateWindowExW(0, u"VuxTestMainWindow", u"Other", WS_VISIBLE, 0, 0, 240, 320, nullptr,
                               nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_FALSE(window->isForeground());

  receive(PROTOCOL_JABBER, "jane", "Jane", "two");
  // Only "two" counts, as "one" was read while the window was in front.
  EXPECT_EQ(manager->unreadCount(bs("jane"), PROTOCOL_JABBER), 1);
  EXPECT_TRUE((host->marks[{PROTOCOL_JABBER, "jane"}]));
  // Being unread does not hold the text back: it is added to the log at once.
  EXPECT_TRUE(contains(html(), u"two"));

  // The return value is false although the window does come to the front, so it must not be taken
  // for a sign of failure. Coming forward is also what clears the unread count and the host's
  // mark.
  EXPECT_TRUE(window->bringToFront() == false);
  EXPECT_TRUE(window->isForeground());
  EXPECT_FALSE(manager->hasUnread(bs("jane"), PROTOCOL_JABBER));
  EXPECT_FALSE((host->marks[{PROTOCOL_JABBER, "jane"}]));
  DestroyWindow(other);
}

}  // namespace

namespace {

TEST_F(ChatWindowTest, TheStatusIconIsPaintedInTheTopLeftStrip) {
  manager->openChat(contact(PROTOCOL_JABBER, "jane", "Jane", STATUS_AWAY));
  ASSERT_TRUE(window->isOpen());
  EXPECT_EQ(window->statusIconId(), 259);
  // Painting has to be run by hand before the pixels are read.
  platform::paintScreen();
  RECT frame{};
  GetWindowRect(window->dialogWindow(), &frame);
  const std::vector<std::uint32_t> pixels = vux::gdi::screenPixels();
  int coloured = 0;
  for (int y = frame.top; y < frame.top + 16; ++y) {
    for (int x = frame.left; x < frame.left + 16; ++x) {
      // Pixels are stored row by row, so y times the screen width plus x finds one, and the mask
      // ignores the top byte. Whatever is not white counts as part of the icon.
      if ((pixels[static_cast<std::size_t>(y * vux::gdi::kScreenWidth + x)] & 0xFFFFFF) != 0xFFFFFF) ++coloured;
    }
  }
  // More than 16 of the strip's 256 pixels must be coloured, which a single line of 16 would not
  // satisfy.
  EXPECT_GT(coloured, 16);
}

}  // namespace
