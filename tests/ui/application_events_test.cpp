// The event sink's boxes and reports, and what the application does with the sessions' events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/socket_worker.h"
#include "tests/ui/application_fixture.h"
#include "ui/authorization_request_dialog.h"
#include "ui/conversation_manager.h"
#include "ui/error_details_dialog.h"

namespace application_test {
namespace {

// Feeds events to the application as sessions would and checks what comes out: message boxes,
// report and question dialogs, the contact list, stored conversations, sounds and vibration. An
// event goes through dispatch to the event sink and on to the application. Boxes and dialogs open
// inside that call, so the steps that answer them have to be queued beforehand. Tests then compare
// the recorded platform events with the application's own state, read through listed and history.
// Reading the events empties the record, so tests also use it to separate one stage from the next.
class ApplicationEventsTest : public ApplicationFixture {
 protected:
  void SetUp() override {
    ApplicationFixture::SetUp();
    ASSERT_TRUE(startApplication());
    platform::takeEvents();
  }

  // The application's own copy of the contact list, as "protocol:id:name" lines.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    CContactArray& list = app->contacts();
    // top() is the highest index in use and -1 for an empty list, hence the <=. A cell can be null
    // and is then skipped, so the lines keep the list's order without gaps.
    for (std::int32_t i = 0; i <= list.top(); ++i) {
      const CContactRecord* c = list.cell(i);
      if (c == nullptr) continue;
      out.push_back(std::to_string(c->getProtocol()) + ":" + str(c->getContactId()) + ":" +
                    str(c->getName()));
    }
    return out;
  }

  // Delivers a message with id, name and text passed on as given. A question about an unknown
  // sender opens within this call, so its answer must already be queued.
  void receive(std::int32_t protocol, const char* id, const char* name, const char* text) {
    CContactRecord peer = contact(protocol, id, name);
    CMessageRecord message(peer);
    message.setText(bytes(text));
    dispatch(message, EVENT_MESSAGE_RECEIVED);
  }

  std::vector<std::string> history(std::int32_t protocol, const char* id) {
    std::vector<std::string> out;
    CConversationManager* manager = app->conversationManager();
    if (manager == nullptr) return out;
    CConversationMessageList* list = manager->getMessageList(bytes(id), protocol);
    if (list == nullptr) return out;
    // rewind gives the position of the first message and readNext moves n on; 0 marks the end, so
    // an empty conversation skips the loop. A missing manager or list also reads as no messages.
    for (std::uint32_t n = list->rewind(); n != 0;) {
      CMessageRecord m;
      list->readNext(m, n);
      out.push_back(str(m.getText()));
    }
    return out;
  }
};

struct BoxCase {
  const char* what;
  std::int32_t code;
  std::int32_t protocol;
  std::u16string (*text)();
  UINT style;
};

TEST_F(ApplicationEventsTest, EventsThatAreBoxesShowTheirTextWithTheServiceName) {
  // The names the hub gives the missed-messages box: the listed contact's name.
  CContactRecord listedContact = contact(PROTOCOL_MSN, "pal@example.com", "Pal");
  dispatch(listedContact, EVENT_CONTACT_ADDED);
  platform::takeEvents();
  const BoxCase cases[] = {
      {"already listed", EVENT_CONTACT_ALREADY_LISTED, PROTOCOL_ICQ,
       [] { return resourceString(40153, 100); }, 16},
      {"server-list add failed", EVENT_SSI_ADD_FAILED, PROTOCOL_AOL,
       [] { return resourceString(40121, 255); }, 16},
      {"add failed", EVENT_CONTACT_ADD_FAILED, PROTOCOL_JABBER,
       [] { return resourceString(40121, 255); }, 16},
      {"signed in elsewhere", EVENT_SIGNED_IN_ELSEWHERE, PROTOCOL_YAHOO,
       [] { return resourceString(40133, 100) + u"Yahoo!" + resourceString(40132, 100); }, 16},
      {"missed messages", EVENT_MISSED_MESSAGES, PROTOCOL_MSN,
       [] { return u"MSN" + resourceString(40170, 100) + u"Pal" + resourceString(40172, 100); },
       16},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    // This record has no name, so the "Pal" in the missed-messages box has to be looked up from
    // the listed contact.
    CContactRecord record = contact(c.protocol, "pal@example.com");
    thenAnswer(IDOK);
    dispatch(record, c.code);
    auto boxes = eventsOf("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    std::u16string expected = c.text();
    // The box shows at most 99 characters, so a longer expected text, for instance two resource
    // strings joined around a service name, is cut to the same length before comparing.
    if (expected.size() > 99) expected.resize(99);
    EXPECT_EQ(boxes[0].text, expected);
    EXPECT_EQ(boxes[0].caption, resourceString(40122, 30));
    EXPECT_EQ(boxes[0].style, c.style);
  }
}

TEST_F(ApplicationEventsTest, InformationLineShowsTheWholeTextWithItsStyleOrInformation) {
  thenAnswer(IDOK);
  app->postInfoMessage(CWString::fromCString(u"Saved \u00e9t\u00e9"), 48);
  thenAnswer(IDOK);
  CMessageRecord plain;
  plain.setText(bytes("no style given"));
  // This record sets no style, so the box falls back to 64, while the 48 passed with the first
  // message comes through unchanged.
  dispatch(plain, EVENT_INFO_MESSAGE);
  thenAnswer(IDOK);
  app->showNotConnectedMessage();
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"Saved \u00e9t\u00e9");
  EXPECT_EQ(boxes[0].style, 48u);
  EXPECT_EQ(boxes[1].text, u"no style given");
  EXPECT_EQ(boxes[1].style, 64u);
  EXPECT_EQ(boxes[2].text, resourceString(40221));
  EXPECT_EQ(boxes[2].style, 16u);
}

TEST_F(ApplicationEventsTest, ErrorReportsRunTheDetailsDialogOnTheModalStack) {
  CMainWindow* window = app->mainWindowObject();
  std::vector<std::u16string> texts;
  std::vector<std::int32_t> depths;
  auto record = [&](HWND) {
    CErrorDetailsDialog* dialog = CErrorDetailsDialog::current();
    // ASSERT_NE returns only from this lambda, not from the test, so the test checks the size of
    // texts before it indexes them.
    ASSERT_NE(dialog, nullptr);
    texts.push_back(ustr(dialog->getReport().getText()));
    // Read while the dialog is open: 1 means that it is on the modal stack. The count must be back
    // at 0 once the reports are closed.
    depths.push_back(window->modalWindows().count());
  };
  // Each report takes two steps: this one looks and leaves the dialog open, the next one closes
  // it.
  then(record);
  thenCommand(CErrorDetailsDialog::COMMAND_CLOSE);
  CMessageRecord lost;
  lost.setProtocol(PROTOCOL_JABBER);
  dispatch(lost, EVENT_CONNECTION_LOST_NOTICE);
  then(record);
  thenCommand(CErrorDetailsDialog::COMMAND_CLOSE);
  CContactRecord refused(PROTOCOL_MSN);
  app->eventSink()->showAuthorizationFailedReport(refused);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], resourceString(40126, 220) + u"Jabber" + resourceString(40127, 220));
  EXPECT_EQ(texts[1], resourceString(40128, 200) + u"MSN" + resourceString(40129, 200));
  EXPECT_EQ(depths, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(window->modalWindows().count(), 0);
}

TEST_F(ApplicationEventsTest, NetworkReportIsShownOncePerLossOfTheNetwork) {
  networkNoticeShown = false;
  then([](HWND) {});
  thenCommand(CErrorDetailsDialog::COMMAND_CLOSE);
  app->eventSink()->showNetworkErrorReport();
  // The same loss again: nothing to answer.
  app->eventSink()->showNetworkErrorReport();
  // The socket layer reports a new loss.
  networkNoticeShown = false;
  then([](HWND) {});
  thenCommand(CErrorDetailsDialog::COMMAND_CLOSE);
  app->eventSink()->showNetworkErrorReport();
  auto dialogs = eventsOf("dialog");
  std::int32_t reports = 0;
  for (const auto& d : dialogs) {
    if (d.templateId == CErrorDetailsDialog::TEMPLATE_ID) ++reports;
  }
  // Three calls but two dialogs: the second call stays silent because networkNoticeShown has not
  // been cleared since the first report.
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(steps.empty());
}

TEST_F(ApplicationEventsTest, IncompleteAccountAsksOnlyWhenTheUserChoseTheStatus) {
  CConInfo account;
  account.setProtocol(PROTOCOL_YAHOO);
  // Not interactive: silent.
  dispatch(account, EVENT_ACCOUNT_INCOMPLETE);
  EXPECT_TRUE(eventsOf("messageBox").empty());

  app->setSinkInteractive(true);
  thenAnswer(IDOK);
  std::int32_t accountsTemplate = 0;
  // Steps are taken in order: the queued answer goes to the box, this one to the accounts dialog
  // that opens after it. Setting accountsTemplate only shows that the step ran; the dialog's real
  // template id is checked in the recorded events.
  then([&](HWND dialog) {
    accountsTemplate = 123;
    SendMessageW(dialog, WM_COMMAND, 40058, 0);
  });
  dispatch(account, EVENT_ACCOUNT_INCOMPLETE);
  app->setSinkInteractive(false);
  auto events = platform::takeEvents();
  std::u16string boxText;
  bool accountsOpened = false;
  for (const auto& e : events) {
    if (e.kind == "messageBox") boxText = e.text;
    if (e.kind == "dialog" && e.templateId == 123) accountsOpened = true;
  }
  EXPECT_EQ(boxText, resourceString(40227, 100) + u"Yahoo!" + resourceString(40228, 100));
  EXPECT_TRUE(accountsOpened);
  EXPECT_EQ(accountsTemplate, 123);
}

TEST_F(ApplicationEventsTest, ContactListFollowsAddRenameRemoveAndDisconnection) {
  connectSignedIn(PROTOCOL_JABBER);
  connectSignedIn(PROTOCOL_GOOGLE_TALK);
  // Three group cases follow. The name "~" alone becomes "common", "~x" is an ordinary name and
  // stays, and an empty group id moves the contact to "Unsorted" even though a group name is
  // given.
  CContactRecord tilde = contact(PROTOCOL_JABBER, "a@x", "A", "g1", "~");
  CContactRecord tildeX = contact(PROTOCOL_JABBER, "b@x", "B", "g2", "~x");
  CContactRecord noGroup = contact(PROTOCOL_JABBER, "c@x", "C", "", "Named");
  CContactRecord sameIdElsewhere = contact(PROTOCOL_GOOGLE_TALK, "a@x", "Other A");
  dispatch(tilde, EVENT_CONTACT_ADDED);
  dispatch(tildeX, EVENT_CONTACT_ADDED);
  dispatch(noGroup, EVENT_CONTACT_ADDED);
  dispatch(sameIdElsewhere, EVENT_CONTACT_ADDED);
  // A second add of a listed contact adds no second copy.
  dispatch(tilde, EVENT_CONTACT_ADDED);

  CMainWindow* window = app->mainWindowObject();
  const CContactRecord* a = window->findContact(bytes("a@x"), PROTOCOL_JABBER);
  const CContactRecord* b = window->findContact(bytes("b@x"), PROTOCOL_JABBER);
  const CContactRecord* c = window->findContact(bytes("c@x"), PROTOCOL_JABBER);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(str(a->getGroupName()), "common");
  EXPECT_EQ(str(b->getGroupName()), "~x");
  EXPECT_EQ(str(c->getGroupName()), "Unsorted");
  EXPECT_EQ(str(c->getGroupId()), "***Unsorted_Vux_group_id***<.><.>");
  // Service and id together identify a contact: a@x is listed once under 5, Jabber, in spite of
  // its second add, and once under 6, Google Talk.
  EXPECT_EQ(listed(), (std::vector<std::string>{"5:a@x:A", "5:b@x:B", "5:c@x:C", "6:a@x:Other A"}));

  CContactRecord renamed = contact(PROTOCOL_JABBER, "b@x", "Bea");
  dispatch(renamed, EVENT_CONTACT_RENAMED);
  // The removal names only service and id, and must leave the contact with the same id on Google
  // Talk alone.
  CContactRecord removed = contact(PROTOCOL_JABBER, "a@x");
  dispatch(removed, EVENT_CONTACT_REMOVED);
  EXPECT_EQ(listed(), (std::vector<std::string>{"5:b@x:Bea", "5:c@x:C", "6:a@x:Other A"}));
  EXPECT_EQ(window->findContact(bytes("a@x"), PROTOCOL_JABBER), nullptr);
  EXPECT_NE(window->findContact(bytes("a@x"), PROTOCOL_GOOGLE_TALK), nullptr);

  // The service's contacts leave with its session; the other service's stay.
  app->disconnectProtocol(PROTOCOL_JABBER);
  EXPECT_EQ(listed(), (std::vector<std::string>{"6:a@x:Other A"}));
  EXPECT_FALSE(window->isProtocolConnected(PROTOCOL_JABBER));
  EXPECT_TRUE(window->isProtocolConnected(PROTOCOL_GOOGLE_TALK));
}

TEST_F(ApplicationEventsTest, UnknownSenderIsAskedAboutBeforeTheMessageIsStored) {
  connectSignedIn(PROTOCOL_JABBER);
  std::vector<std::string> storedWhileAsking;
  // Looks at the history while the question is still open, so the step has to answer the box
  // itself before it ends.
  then([&](HWND) {
    storedWhileAsking = history(PROTOCOL_JABBER, "stranger%40x");
    EXPECT_TRUE(platform::answerMessageBox(IDNO));
  });
  // Id and name both contain percent escapes: %40 would decode to @ and %20 to a blank. The id
  // must stay as it is because the conversation is looked up by it; the name is decoded for
  // display.
  receive(PROTOCOL_JABBER, "stranger%40x", "Big%20Boss", "hello");
  EXPECT_TRUE(storedWhileAsking.empty());
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].style, 36u);
  // The whole id, byte for byte as the session gave it.
  EXPECT_EQ(boxes[0].text, resourceString(40241, 100) + u"stranger%40x" + resourceString(40242, 200));
  EXPECT_EQ(history(PROTOCOL_JABBER, "stranger%40x"), (std::vector<std::string>{"hello"}));
  // Only the name is decoded.
  CContactRecord* chat = app->conversationManager()->findOpenChat(bytes("stranger%40x"), PROTOCOL_JABBER);
  if (chat != nullptr) {
    EXPECT_EQ(str(chat->getName()), "Big Boss");
  }
  // A decoded id would have filed the message under stranger@x, so that conversation must be
  // empty.
  EXPECT_EQ(app->conversationManager()->getMessageList(bytes("stranger@x"), PROTOCOL_JABBER)->count(), 0);

  // A listed contact on another service with the same id is still unknown here.
  CContactRecord elsewhere = contact(PROTOCOL_GOOGLE_TALK, "twin@x", "Twin");
  dispatch(elsewhere, EVENT_CONTACT_ADDED);
  thenAnswer(IDNO);
  receive(PROTOCOL_JABBER, "twin@x", "Twin", "hi");
  EXPECT_EQ(eventsOf("messageBox").size(), 1u);

  // A listed sender is not asked about; an empty message is dropped.
  CContactRecord friendly = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(friendly, EVENT_CONTACT_ADDED);
  receive(PROTOCOL_JABBER, "pal@x", "Pal", "yo");
  receive(PROTOCOL_JABBER, "pal@x", "Pal", "");
  EXPECT_TRUE(eventsOf("messageBox").empty());
  EXPECT_EQ(history(PROTOCOL_JABBER, "pal@x"), (std::vector<std::string>{"yo"}));
}

TEST_F(ApplicationEventsTest, UnknownSenderYesRunsTheAddContactDialogForThatContact) {
  connectSignedIn(PROTOCOL_JABBER);
  bool addDialogShown = false;
  thenAnswer(IDYES);
  then([&](HWND dialog) {
    addDialogShown = true;
    SendMessageW(dialog, WM_COMMAND, 40058, 0);  // cancel
  });
  receive(PROTOCOL_JABBER, "new@x", "New", "add me");
  EXPECT_TRUE(addDialogShown);
  // Cancelling the add dialog does not lose the message; it is stored all the same.
  EXPECT_EQ(history(PROTOCOL_JABBER, "new@x"), (std::vector<std::string>{"add me"}));
}

TEST_F(ApplicationEventsTest, OneUnknownSenderQuestionAtATimeTheOthersWaitInOrder) {
  connectSignedIn(PROTOCOL_JABBER);
  std::size_t stepsLeftWhileFirst = 0;
  then([&](HWND) {
    // More messages arrive while the question is open; a nested question would take the
    // next step.
    receive(PROTOCOL_JABBER, "one@x", "One", "second from one");
    receive(PROTOCOL_JABBER, "two@x", "Two", "from two");
    receive(PROTOCOL_JABBER, "two@x", "Two", "again from two");
    // Two steps were queued and the first is running, so 1 means that none of the three messages
    // used up the second. A nested question would have left 0.
    stepsLeftWhileFirst = steps.size();
    EXPECT_TRUE(platform::answerMessageBox(IDNO));
  });
  // Asked again only for the other sender.
  thenAnswer(IDNO);
  receive(PROTOCOL_JABBER, "one@x", "One", "first from one");
  EXPECT_EQ(stepsLeftWhileFirst, 1u);
  auto boxes = eventsOf("messageBox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find(u"one@x"), std::u16string::npos);
  EXPECT_NE(boxes[1].text.find(u"two@x"), std::u16string::npos);
  // The chat window opened on the first conversation; it also notes the other sender's
  // message there.
  std::vector<std::string> fromOne = history(PROTOCOL_JABBER, "one@x");
  // At least two, because the note about the other sender may be there as well. What is fixed is
  // the order: the message that raised the question comes before the one that arrived during it.
  ASSERT_GE(fromOne.size(), 2u);
  EXPECT_EQ(fromOne[0], "first from one");
  EXPECT_EQ(fromOne[1], "second from one");
  EXPECT_EQ(history(PROTOCOL_JABBER, "two@x"),
            (std::vector<std::string>{"from two", "again from two"}));
}

TEST_F(ApplicationEventsTest, AuthorizationRequestsAreShownOneAfterAnother) {
  CScriptedSession* session = connectSignedIn(PROTOCOL_JABBER);
  ASSERT_NE(session, nullptr);
  script.take();
  std::vector<std::string> shown;
  then([&](HWND) {
    shown.push_back(str(CAuthorizationRequestDialog::current()->request().getContactId()));
    CContactRecord second = contact(PROTOCOL_JABBER, "second@x");
    // Three queued steps remain at this point. If the second request opened its dialog at once, it
    // would use some of them and raise the modal count to 2.
    const std::size_t before = steps.size();
    dispatch(second, EVENT_AUTHORIZATION_REQUEST);
    EXPECT_EQ(steps.size(), before) << "no second dialog while the first is open";
    EXPECT_EQ(app->mainWindowObject()->modalWindows().count(), 1);
  });
  // Answers the first dialog; only then does the waiting request open its own, which takes the
  // last two steps.
  thenCommand(CAuthorizationRequestDialog::COMMAND_ACCEPT);
  then([&](HWND) {
    shown.push_back(str(CAuthorizationRequestDialog::current()->request().getContactId()));
  });
  thenCommand(CAuthorizationRequestDialog::COMMAND_DENY);
  CContactRecord first = contact(PROTOCOL_JABBER, "first@x");
  dispatch(first, EVENT_AUTHORIZATION_REQUEST);
  EXPECT_EQ(shown, (std::vector<std::string>{"first@x", "second@x"}));
  // Each answer goes to the contact of its own request, with 13 for accept and 14 for deny.
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 answerAddRequest first@x 13",
                                                     "Jabber#1 answerAddRequest second@x 14"}));
  EXPECT_EQ(app->mainWindowObject()->modalWindows().count(), 0);
}

TEST_F(ApplicationEventsTest, ComingOnlinePlaysTheUserOnlineNotification) {
  connectSignedIn(PROTOCOL_JABBER);
  app->settings()->setInt(bytes("UserOnlineSound"), 1);
  app->settings()->setString(bytes("UserOnlineSoundFile"), bytes("online.wav"));
  app->settings()->setInt(bytes("UserOnlineVibrate"), 1);
  CContactRecord pal = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(pal, EVENT_CONTACT_ADDED);
  platform::takeEvents();
  struct Change {
    const char* id;
    std::int32_t status;
    bool notifies;
  };
  // The rows must run in this order, as pal@x keeps the status of the row before: offline to away
  // notifies, away to online does not. ghost@x has no known status and is treated as if it had
  // been offline.
  const Change changes[] = {
      {"pal@x", STATUS_AWAY, true},      // from offline
      {"pal@x", STATUS_ONLINE, false},   // already online
      {"pal@x", STATUS_OFFLINE, false},  // going offline
      {"ghost@x", STATUS_ONLINE, true},  // not listed at all
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.status));
    CContactRecord record = contact(PROTOCOL_JABBER, c.id, "", "g1", "Friends", c.status);
    dispatch(record, EVENT_CONTACT_STATUS_CHANGED);
    auto events = platform::takeEvents();
    std::size_t sounds = 0;
    std::size_t vibrations = 0;
    for (const auto& e : events) {
      if (e.kind == "sound") {
        ++sounds;
        // The setting holds a bare file name, which is completed with the Windows directory.
        EXPECT_EQ(e.text, u"\\Windows\\online.wav");
      }
      if (e.kind == "vibrate") ++vibrations;
    }
    EXPECT_EQ(sounds, c.notifies ? 1u : 0u);
    // Sounds are counted exactly, but for vibration only its presence matters, so the number of
    // vibrate events is left open.
    EXPECT_EQ(vibrations > 0, c.notifies);
  }
}

TEST_F(ApplicationEventsTest, MessageForTheShownConversationIsQuietUnlessEveryMessageNotifies) {
  connectSignedIn(PROTOCOL_JABBER);
  app->settings()->setInt(bytes("NewMsgSound"), 1);
  app->settings()->setString(bytes("NewMsgSoundFile"), bytes("msg.wav"));
  CContactRecord pal = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(pal, EVENT_CONTACT_ADDED);
  CContactRecord other = contact(PROTOCOL_JABBER, "other@x", "Other");
  dispatch(other, EVENT_CONTACT_ADDED);
  app->openChatWithContact(pal);
  platform::takeEvents();
  // Each count empties the record and so covers just the message before it; that is why the last
  // check expects 1 and not 2.
  auto sounds = [&] { return eventsOf("sound").size(); };
  receive(PROTOCOL_JABBER, "pal@x", "Pal", "shown");
  EXPECT_EQ(sounds(), 0u);
  receive(PROTOCOL_JABBER, "other@x", "Other", "not shown");
  EXPECT_EQ(sounds(), 1u);
  // With this setting on, the shown conversation loses its exemption and sounds like the others.
  app->settings()->setInt(bytes("NotifyEveryMessage"), 1);
  receive(PROTOCOL_JABBER, "pal@x", "Pal", "shown again");
  EXPECT_EQ(sounds(), 1u);
}

TEST_F(ApplicationEventsTest, StatusTextChangesReachOnlyMsnContacts) {
  connectSignedIn(PROTOCOL_MSN);
  connectSignedIn(PROTOCOL_YAHOO);
  // The same contact and the same change go to both services, so only the service can explain the
  // two different results below.
  for (std::int32_t protocol : {PROTOCOL_MSN, PROTOCOL_YAHOO}) {
    CContactRecord added = contact(protocol, "pal@x", "Pal", "g1", "Friends", STATUS_ONLINE);
    dispatch(added, EVENT_CONTACT_ADDED);
    CContactRecord changed = contact(protocol, "pal@x");
    changed.setStatusText(CWString::fromCString(u"at lunch"));
    dispatch(changed, EVENT_STATUS_TEXT_CHANGED);
  }
  CMainWindow* window = app->mainWindowObject();
  EXPECT_EQ(ustr(window->findContact(bytes("pal@x"), PROTOCOL_MSN)->getStatusText()), u"at lunch");
  EXPECT_EQ(ustr(window->findContact(bytes("pal@x"), PROTOCOL_YAHOO)->getStatusText()), u"");
}

TEST_F(ApplicationEventsTest, EventsAfterTheOwnerIsClearedAreDropped) {
  // Without an owner the sink drops what it is given: the added contact reaches neither the window
  // nor the application's list, and the message from an unlisted sender raises no question.
  app->eventSink()->setOwner(nullptr);
  CContactRecord pal = contact(PROTOCOL_JABBER, "pal@x", "Pal");
  dispatch(pal, EVENT_CONTACT_ADDED);
  receive(PROTOCOL_JABBER, "pal@x", "Pal", "hi");
  EXPECT_EQ(app->mainWindowObject()->findContact(bytes("pal@x"), PROTOCOL_JABBER), nullptr);
  EXPECT_EQ(app->contacts().top(), -1);
  EXPECT_TRUE(eventsOf("messageBox").empty());
  // Attached again, so that the test ends with the sink connected to the application as before.
  app->eventSink()->setOwner(app);
}

}  // namespace
}  // namespace application_test
