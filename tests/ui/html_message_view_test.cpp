/*
 * Builds message records, puts them in a conversation list, has a chat view render that list, and
 * compares the exact HTML the view keeps as its history. Messages go from the list through
 * renderConversation into the view's HTML text and on to an HTML control, whose traffic a spy
 * window procedure can record. The later tests use the number of clear messages to tell a full
 * rebuild from a render that adds only new messages, and take a fresh view's HTML as the
 * reference. The spy's state is static, so it watches one control at a time and has to be attached
 * before the render it measures.
 */
#include "ui/html_message_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/contact_record.h"
#include "core/date_time.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/text_conversion.h"
#include "platform/controls/html_view.h"
#include "dialog_fixture.h"
#include "ui/chat_view.h"
#include "ui/conversation_message_list.h"

namespace {

// Copies by length rather than up to a terminator, giving a standard string that the test macros
// can compare and print.
std::u16string toStd(const CWString& s) { return std::u16string(s.data(), s.length()); }

// The explicit size keeps UTF-8 bytes such as C3 BC as they are, and the result stays usable after
// the argument is gone.
CByteString bytes(const std::string& s) {
  return CByteString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}

// The contact id and name decide how the message is shown: in these tests "You" stands for the
// user's own side and "Vux" for a notice, while other ids count as received. The text is handed
// over as UTF-8. The date is fixed because only hour and minute appear in the expected headers,
// and both must be valid clock values.
CMessageRecord makeMessage(std::int32_t service, const std::string& id, const std::string& name,
                           const std::string& text, int hour, int minute) {
  CContactRecord peer(service);
  peer.setContactId(bytes(id));
  peer.setName(bytes(name));
  CMessageRecord message(peer);
  setMessageTextUtf8(bytes(text), message);
  message.setTimestamp(CDateTime(2026, 12, 19, static_cast<std::uint16_t>(hour),
                                 static_cast<std::uint16_t>(minute), 0));
  return message;
}

// The HTML control with a procedure in front that counts what reaches it.
struct ControlSpy {
  // A window procedure receives no pointer to a test object, so the spy keeps its state in static
  // members, and attach resets what the previous test left there.
  static inline WNDPROC own = nullptr;
  static inline std::vector<UINT> messages;
  static inline std::vector<INLINEIMAGEINFO> images;

  static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messages.push_back(message);
    if (message == DTM_SETIMAGE && lParam != 0) {
      // The structure is copied because the sender's lParam is only good for the duration of the
      // call. The copy holds the bitmap handle, not the bitmap. A null lParam is counted as a
      // message but stores no picture.
      images.push_back(*reinterpret_cast<const INLINEIMAGEINFO*>(lParam));
    }
    // Each message still goes to the control's own procedure, so the control behaves as it would
    // without the spy.
    return CallWindowProcW(own, window, message, wParam, lParam);
  }
  // Call this once per control. A second call on the same window would read back proc as the
  // previous procedure and store it in own, and proc would then call itself without end.
  static void attach(HWND control) {
    messages.clear();
    images.clear();
    own = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSpy::proc)));
  }
  static int count(UINT message) {
    int n = 0;
    for (UINT m : messages) n += m == message ? 1 : 0;
    return n;
  }
};

class HtmlMessageViewTest : public dialog_test::DialogFixture {
 protected:
  // The base fixture comes first because mainWindow is the parent of the chat view's windows. The
  // view is 240 by 200 and is given a pointer to list, so tests only have to append and render.
  void SetUp() override {
    DialogFixture::SetUp();
    chat = std::make_unique<CChatView>();
    ASSERT_TRUE(chat->create(mainWindow.hwnd()));
    chat->resize(0, 0, 240, 200);
    chat->setList(&list);
  }
  // The view goes first, while both the list it points to and its parent window still exist.
  void TearDown() override {
    chat.reset();
    list.clear();
    DialogFixture::TearDown();
  }

  // logView returns a more general type; the cast holds as long as the chat view creates a
  // CHtmlMessageView for its log.
  CHtmlMessageView& view() { return *static_cast<CHtmlMessageView*>(chat->logView()); }
  // Reads the HTML the view has gathered, not what the control has parsed, so it can be checked
  // without any layout.
  std::u16string html() { return toStd(view().htmlText()); }
  // Finds the control object behind the window handle, which gives access to the renderer's height
  // and block count. A handle of another control type would make the cast null, so it must be the
  // HTML control itself.
  vux::controls::HtmlView& control() {
    return *dynamic_cast<vux::controls::HtmlView*>(
        vux::controls::controlOf(chat->htmlControlWindow()));
  }
  // The scroll position belongs to the display, the child window inside the HTML control, so it is
  // asked there and not at the control.
  int scrollTop() {
    return dynamic_cast<vux::controls::HtmlDisplay*>(
               vux::controls::controlOf(view().displayWindow()))
        ->scrollTop();
  }

  // Declared before chat so that it is destroyed after it, because chat keeps a pointer to it.
  CConversationMessageList list;
  std::unique_ptr<CChatView> chat;
};

TEST_F(HtmlMessageViewTest, BuildsTheWindowsAndTakesOverTheDisplay) {
  const HWND container = chat->containerWindow();
  const HWND control = chat->htmlControlWindow();
  EXPECT_EQ(std::u16string(GetWindowClassName(container)), u"HTMLContainer");
  EXPECT_EQ(GetParent(container), mainWindow.hwnd());
  EXPECT_EQ(std::u16string(GetWindowClassName(control)), u"DISPLAYCLASS");
  EXPECT_EQ(GetParent(control), container);
  // The display is the control's first child window. The view has to find exactly this one, since
  // scrolling and the layout report go through it.
  EXPECT_EQ(view().displayWindow(), GetWindow(control, GW_CHILD));
  EXPECT_EQ(CHtmlMessageView::instance(), &view());
  EXPECT_NE(view().displayWindow(), nullptr);

  RECT r{};
  chat->resize(5, 30, 200, 150);
  // GetWindowRect gives screen coordinates, so only width and height are compared. The control is
  // expected to fill the container's new 200 by 150 area.
  GetWindowRect(control, &r);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 150);
}

// Covers the three kinds of message in one history: received in red, own in blue, and a notice in
// FF64FF with no time in its header. A space becomes "&nbsp; ", so " Bob is away" turns into
// "&nbsp; Bob&nbsp; is&nbsp; away", and hour 9 with minute 5 is padded to 09:05.
TEST_F(HtmlMessageViewTest, ExactHtmlOfMessagesSentAndNotices) {
  list.append(makeMessage(PROTOCOL_ICQ, "12345", "Bob", "hi :)", 9, 5));
  list.append(makeMessage(PROTOCOL_ICQ, "You", "Me", "ok", 14, 7));
  list.append(makeMessage(PROTOCOL_ICQ, "Vux", "*** Vux", " Bob is away", 23, 59));
  chat->renderConversation();
  EXPECT_EQ(html(),
            u"<font color=#FF0000><b><i>Bob&nbsp; (09:05):&nbsp; </i></b></font>"
            u"<font color=#000000>hi&nbsp; <img src = AmusedSmile><br></font>"
            u"<font color=#0000FF><b><i>Me&nbsp; (14:07):&nbsp; </i></b></font>"
            u"<font color=#000000>ok<br></font>"
            u"<font color=#FF64FF><b><i>***&nbsp; Vux</i></b></font>"
            u"<font color=#FF64FF><b><i>&nbsp; Bob&nbsp; is&nbsp; away<br></i></b></font>");

  // Rendering again rebuilds the same history rather than appending to it.
  chat->renderConversation();
  EXPECT_EQ(html().size(), toStd(view().htmlText()).size());
  // The first and last positions agree only if the name does not occur twice, so a history
  // appended to itself would fail here.
  EXPECT_EQ(html().find(u"Me&nbsp;"), html().rfind(u"Me&nbsp;"));
}

// One message and the complete HTML expected for it. The what text is printed on failure, since
// the HTML alone hardly tells which rule was broken.
struct MessageCase {
  const char* what;
  std::int32_t service;
  const char* name;
  const char* text;
  int hour, minute;
  const char16_t* expected;
};

class HtmlMessageCaseTest : public HtmlMessageViewTest,
                            public ::testing::WithParamInterface<MessageCase> {};

// The id is "peer" in each case, so the header comes out in the red of received messages and the
// cases differ only in service, name, text and time.
TEST_P(HtmlMessageCaseTest, RendersOneMessage) {
  const MessageCase& c = GetParam();
  list.append(makeMessage(c.service, "peer", c.name, c.text, c.hour, c.minute));
  chat->renderConversation();
  EXPECT_EQ(html(), c.expected) << c.what;
}

// Smileys are matched against what was typed, not against the escaped form: "<)" becomes "&#60;)",
// whose last two characters would otherwise read as the smiley ";)". In "a  b\r\nc" each of the
// two spaces becomes "&nbsp; ", the carriage return stays and the line feed becomes <br>. An empty
// text still gives a body with its closing <br>. The picture for ":-$" comes from the set of the
// message's service.
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlMessageCaseTest,
    ::testing::Values(
        MessageCase{"typed markup is shown literally", PROTOCOL_MSN, "A", "<b>x</b> & y", 0, 0,
                    u"<font color=#FF0000><b><i>A&nbsp; (00:00):&nbsp; </i></b></font>"
                    u"<font color=#000000>&#60;b&#62;x&#60;/b&#62;&nbsp; &amp;&nbsp; y<br>"
                    u"</font>"},
        MessageCase{"runs of spaces, line feeds and a carriage return", PROTOCOL_MSN, "A",
                    "a  b\r\nc", 12, 30,
                    u"<font color=#FF0000><b><i>A&nbsp; (12:30):&nbsp; </i></b></font>"
                    u"<font color=#000000>a&nbsp; &nbsp; b\r<br>c<br></font>"},
        MessageCase{"a smiley in the name is a picture in the header", PROTOCOL_ICQ, "Ann :)",
                    "", 1, 2,
                    u"<font color=#FF0000><b><i>Ann&nbsp; <img src = AmusedSmile>&nbsp; "
                    u"(01:02):&nbsp; </i></b></font><font color=#000000><br></font>"},
        MessageCase{"the service's own smileys", PROTOCOL_YAHOO, "Y", ":-$", 10, 0,
                    u"<font color=#FF0000><b><i>Y&nbsp; (10:00):&nbsp; </i></b></font>"
                    u"<font color=#000000><img src = DonotchatSmile><br></font>"},
        MessageCase{"an escaped bracket is no smiley", PROTOCOL_MSN, "M", "<)", 10, 0,
                    u"<font color=#FF0000><b><i>M&nbsp; (10:00):&nbsp; </i></b></font>"
                    u"<font color=#000000>&#60;)<br></font>"},
        MessageCase{"UTF-8 text becomes UTF-16", PROTOCOL_JABBER, "J\xC3\xBCrgen",
                    "gr\xC3\xBC\xC3\x9F", 9, 9,
                    u"<font color=#FF0000><b><i>J\u00FCrgen&nbsp; (09:09):&nbsp; </i></b></font>"
                    u"<font color=#000000>gr\u00FC\u00DF<br></font>"}));

TEST_F(HtmlMessageViewTest, AddTextStyles) {
  struct Case {
    bool bold, italic;
    COLORREF colour;
    const char16_t* expected;
  };
  // A COLORREF holds red in its lowest byte while HTML writes red first, so the bytes swap ends:
  // 0x123456 has red 56, green 34 and blue 12 and becomes #563412. With both styles on, the bold
  // tag encloses the italic one.
  const Case cases[] = {
      {false, false, 0x123456, u"<font color=#563412>t</font>"},
      {true, false, 0x0000FF, u"<font color=#FF0000><b>t</b></font>"},
      {false, true, 0xFF0000, u"<font color=#0000FF><i>t</i></font>"},
      {true, true, 0x00ABCDEF, u"<font color=#EFCDAB><b><i>t</i></b></font>"},
  };
  for (const Case& c : cases) {
    // addText appends to the history, so without this each case would also see the text of the
    // cases before it.
    view().clear(false);
    view().setBold(c.bold);
    view().setItalic(c.italic);
    view().addText(u"t"_ws, c.colour, PROTOCOL_ICQ, false);
    EXPECT_EQ(html(), c.expected);
  }
}

TEST_F(HtmlMessageViewTest, TheControlGetsTheHistoryAndThePictures) {
  // Attached before the render, because the text and picture messages to be counted are sent while
  // it runs.
  ControlSpy::attach(chat->htmlControlWindow());
  list.append(makeMessage(PROTOCOL_ICQ, "12345", "Bob", "hi :) ;)", 9, 5));
  chat->renderConversation();
  // A height above zero shows that the text was parsed and laid out, not merely sent.
  EXPECT_GT(control().renderer().height(), 0);
  EXPECT_GE(ControlSpy::count(DTM_ADDTEXTW), 1);

  // Both pictures were asked for by name and answered from the view's own bitmaps.
  ASSERT_EQ(ControlSpy::images.size(), 2u);
  // Looked up by the name used in the img tag. Pictures are recorded in the order they are
  // answered, so ":)" is entry 0 and ";)" is entry 1.
  const HBITMAP amused = view().smileySet().findBitmap(u"AmusedSmile"_ws);
  ASSERT_NE(amused, nullptr);
  BITMAP size{};
  ASSERT_NE(GetObjectW(amused, sizeof(size), &size), 0);
  EXPECT_EQ(ControlSpy::images[0].hbm, amused);
  EXPECT_EQ(ControlSpy::images[0].iOrigWidth, size.bmWidth);
  EXPECT_EQ(ControlSpy::images[0].iOrigHeight, size.bmHeight);
  // The bitmap is still owned by the view's smiley set. Were this flag true, the control would be
  // entitled to delete a bitmap that later messages share.
  EXPECT_FALSE(ControlSpy::images[0].bOwnBitmap);
  EXPECT_NE(ControlSpy::images[1].hbm, amused);
  EXPECT_NE(ControlSpy::images[1].hbm, nullptr);
}

// Sends the container the notification an HTML control sends for an img tag. It must return 1 even
// for an unknown or empty name, meaning the request was dealt with, but a picture is set only for
// a known one.
TEST_F(HtmlMessageViewTest, PictureRequestsAreAlwaysHandled) {
  ControlSpy::attach(chat->htmlControlWindow());
  struct Case {
    const char16_t* target;
    bool image;
  };
  const Case cases[] = {{u"AmusedSmile", true}, {u"NoSuchSmile", false}, {u"", false}};
  for (const Case& c : cases) {
    ControlSpy::images.clear();
    NM_HTMLVIEW request{};
    request.hdr.hwndFrom = chat->htmlControlWindow();
    request.hdr.code = NM_INLINE_IMAGE;
    request.szTarget = c.target;
    // The cookie identifies the picture slot within the control. The reply has to carry the same
    // value, 77 here, or the control could not place the bitmap.
    request.dwCookie = 77;
    EXPECT_EQ(SendMessageW(chat->containerWindow(), WM_NOTIFY, 0,
                           reinterpret_cast<LPARAM>(&request)),
              1);
    ASSERT_EQ(ControlSpy::images.size(), c.image ? 1u : 0u);
    if (c.image) {
      EXPECT_EQ(ControlSpy::images[0].dwCookie, 77u);
    }
  }
  // A notification with another code is not claimed, so the container returns 0 for it.
  NMHDR other{chat->htmlControlWindow(), 0, 12345};
  EXPECT_EQ(SendMessageW(chat->containerWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)),
            0);
}

// The first render makes the height non-zero, which gives the later zero a meaning. An emptied
// list must clear both the view's HTML and the control's blocks.
TEST_F(HtmlMessageViewTest, AnEmptyConversationEmptiesTheControl) {
  list.append(makeMessage(PROTOCOL_ICQ, "1", "Bob", "one", 9, 5));
  chat->renderConversation();
  ASSERT_GT(control().renderer().height(), 0);
  list.clear();
  chat->renderConversation();
  EXPECT_EQ(html(), u"");
  EXPECT_EQ(control().renderer().height(), 0);
  EXPECT_EQ(control().renderer().blockCount(), 0u);

  // Having no list at all is allowed and renders like an empty one.
  chat->setList(nullptr);
  chat->renderConversation();
  EXPECT_EQ(html(), u"");
}

TEST_F(HtmlMessageViewTest, KeepsTheNewestMessageInSightAndPagesOnRequest) {
  // At a height of 80 the forty messages cannot fit, so there is something to scroll.
  chat->resize(0, 0, 240, 80);
  for (int i = 0; i < 40; ++i) {
    list.append(makeMessage(PROTOCOL_ICQ, "1", "Bob", "line " + std::to_string(i), 9, i));
  }
  chat->renderConversation();
  const int bottom = scrollTop();
  EXPECT_GT(bottom, 0);
  EXPECT_TRUE(CHtmlMessageView::isScrollPending());

  // The control's report that the content is laid out scrolls to the end once more.
  SendMessageW(view().displayWindow(), WM_VSCROLL, SB_TOP, 0);
  // Moving to the top by hand first makes the next scroll to the end visible; otherwise the
  // position would already equal bottom.
  ASSERT_EQ(scrollTop(), 0);
  SendMessageW(view().displayWindow(), DTM_LAYOUTDONE, 0, 0);
  EXPECT_EQ(scrollTop(), bottom);
  EXPECT_FALSE(CHtmlMessageView::isScrollPending());
  // Without a render in between it is the display's own business again.
  SendMessageW(view().displayWindow(), WM_VSCROLL, SB_TOP, 0);
  SendMessageW(view().displayWindow(), DTM_LAYOUTDONE, 0, 0);
  EXPECT_EQ(scrollTop(), 0);

  SendMessageW(view().displayWindow(), WM_VSCROLL, SB_BOTTOM, 0);
  // A positive argument moves towards older messages and a negative one back towards the newest.
  // Starting from the very end, one step each way must land on bottom again.
  chat->scroll(1);
  const int up = scrollTop();
  EXPECT_LT(up, bottom);
  chat->scroll(-1);
  EXPECT_EQ(scrollTop(), bottom);
}

TEST_F(HtmlMessageViewTest, AViewEndingBeforeItsWindowsGivesTheDisplayItsProcedureBack) {
  const HWND control = chat->htmlControlWindow();
  LONG_PTR own = 0;
  {
    // A view over a fresh control: its display runs the control's procedure afterwards.
    const HWND fresh = CreateWindowExW(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                                       chat->containerWindow(), nullptr, nullptr, nullptr);
    const HWND freshDisplay = GetWindow(fresh, GW_CHILD);
    // The procedure is read before the view exists, to have something to compare with. The inner
    // block limits the view's life: its constructor replaces the procedure and its destructor must
    // put this one back, since the window outlives it.
    own = GetWindowLongPtrW(freshDisplay, GWL_WNDPROC);
    { CHtmlMessageView third(fresh); EXPECT_NE(GetWindowLongPtrW(freshDisplay, GWL_WNDPROC), own); }
    EXPECT_EQ(GetWindowLongPtrW(freshDisplay, GWL_WNDPROC), own);
    DestroyWindow(fresh);
  }
  // The fixture's control has to survive the end of a view that was made over another one.
  EXPECT_TRUE(IsWindow(control));
}

TEST_F(HtmlMessageViewTest, ADestroyedDialogLeavesTheViewWithoutWindows) {
  WNDCLASSW windowClass{};
  // The dialog needs no behaviour of its own. What matters is that destroying it also destroys its
  // child windows, among them those of the view.
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.lpszClassName = u"VuxTestChatDialog";
  RegisterClassW(&windowClass);
  const HWND dialog = CreateWindowExW(0, u"VuxTestChatDialog", u"Chat", WS_VISIBLE, 0, 0, 240, 300,
                                      nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  auto inDialog = std::make_unique<CChatView>();
  ASSERT_TRUE(inDialog->create(dialog));
  list.append(makeMessage(PROTOCOL_ICQ, "1", "Bob", "hi :)", 9, 5));
  inDialog->setList(&list);
  inDialog->renderConversation();
  auto* dialogView = static_cast<CHtmlMessageView*>(inDialog->logView());
  const HWND display = dialogView->displayWindow();
  // instance() names the view made last, here the one in the dialog and no longer the fixture's.
  ASSERT_EQ(CHtmlMessageView::instance(), dialogView);

  // The windows go before the view does, the reverse of the order in the previous test. The view
  // must notice this and drop its handles.
  DestroyWindow(dialog);
  EXPECT_FALSE(IsWindow(display));
  EXPECT_EQ(dialogView->displayWindow(), nullptr);
  EXPECT_EQ(dialogView->control(), nullptr);
  // The fixture's earlier view does not become the instance again; the pointer is simply cleared.
  EXPECT_EQ(CHtmlMessageView::instance(), nullptr);
  // The render above had left a scroll waiting for the layout report, which a destroyed display
  // can no longer send.
  EXPECT_FALSE(CHtmlMessageView::isScrollPending());

  // Using and ending the view afterwards touches no dead window.
  inDialog->renderConversation();
  inDialog->scroll(1);
  inDialog.reset();
  // The fixture's own chat view still works.
  chat->renderConversation();
  SUCCEED();
}


// ---- Rendering only what is new ---------------------------------------------------------

// The HTML a chat view that has never shown anything makes of the list.
std::u16string fullHtml(CConversationMessageList& messages, HWND parent) {
  CChatView fresh;
  // A text no render produces, so a failed creation shows up as a mismatch in the caller's
  // comparison.
  if (!fresh.create(parent)) return u"(no view)";
  fresh.setList(&messages);
  fresh.renderConversation();
  // The string is copied out before fresh and its windows are destroyed on return.
  return toStd(static_cast<CHtmlMessageView*>(fresh.logView())->htmlText());
}

// Makes varied but repeatable messages: senders change in steps of three, texts in steps of five,
// and the number at the end keeps each one distinct. For i = 4 the remainder by three is 1, so it
// is an own message, with the text "  spaced  out   #4" at 13:04. Hours stay within 9 to 20 and
// minutes within 0 to 59.
CMessageRecord numbered(std::int32_t service, int i) {
  static const char* const texts[] = {"hi :)", "a <b> & c\nsecond line :-(", "(y) ;) 8-)",
                                      "&#62;:o plain", "  spaced  out  "};
  const bool mine = i % 3 == 1;
  return makeMessage(service, mine ? "You" : "bob@example.org", mine ? "Me" : "Bob",
                     std::string(texts[i % 5]) + " #" + std::to_string(i), 9 + i % 12, i % 60);
}

// Belongs to no service, passing 0. The time is fixed because the header of a notice does not show
// it.
CMessageRecord notice(const std::string& text) {
  return makeMessage(0, "Vux", "*** Vux", text, 12, 0);
}

// Tests whether a render added to the shown history or rebuilt it. ControlSpy must be attached to
// the chat's control first, or renderWasFull would count nothing and report false.
class IncrementalRenderTest : public HtmlMessageViewTest {
 protected:
  // Renders and tells whether the control was emptied first, as a full rebuild does.
  bool renderWasFull() {
    ControlSpy::messages.clear();
    chat->renderConversation();
    // A full rebuild empties the control before the render empties it again.
    return ControlSpy::count(DTM_CLEAR) == 2;
  }
};

TEST_F(IncrementalRenderTest, MessagesArrivingOneByOneGiveTheHtmlOfAFullRender) {
  CConversationMessageList other;
  ControlSpy::attach(chat->htmlControlWindow());
  // This leaves an empty history behind, so the first message still causes a full rebuild while
  // the following ones are only added.
  chat->renderConversation();  // nothing to show yet
  EXPECT_EQ(html(), u"");

  int next = 0;
  for (; next < 6; ++next) {
    list.append(next == 3 ? notice(" Alice says: hello :)") : numbered(PROTOCOL_JABBER, next));
    const bool full = renderWasFull();
    EXPECT_EQ(full, next == 0) << "message " << next;
    // The reference comes from a separate view with its own control, so its messages do not reach
    // the spy and cannot disturb the counts.
    EXPECT_EQ(html(), fullHtml(list, mainWindow.hwnd())) << "message " << next;
  }
  // Rendering again with nothing new shows the same.
  const std::u16string before = html();
  EXPECT_FALSE(renderWasFull());
  EXPECT_EQ(html(), before);

  // Another conversation, with messages of another service, and back to the first one, which
  // has grown meanwhile.
  other.append(numbered(PROTOCOL_MSN, 40));
  other.append(numbered(PROTOCOL_MSN, 41));
  // A different list is a different history, so the first render after the switch is full and the
  // next one, with one message more, is not.
  chat->setList(&other);
  EXPECT_TRUE(renderWasFull());
  EXPECT_EQ(html(), fullHtml(other, mainWindow.hwnd()));
  other.append(numbered(PROTOCOL_MSN, 42));
  EXPECT_FALSE(renderWasFull());
  EXPECT_EQ(html(), fullHtml(other, mainWindow.hwnd()));

  // These arrive while the other list is shown. Switching back must rebuild and include them, not
  // continue from where this list was last rendered.
  list.append(notice(" Bob is away"));
  list.append(numbered(PROTOCOL_JABBER, next++));
  chat->setList(&list);
  EXPECT_TRUE(renderWasFull());
  EXPECT_EQ(html(), fullHtml(list, mainWindow.hwnd()));
  // Two messages before a single render: the incremental path has to add all that are new, not
  // just the last.
  list.append(numbered(PROTOCOL_JABBER, next++));
  list.append(numbered(PROTOCOL_JABBER, next++));
  EXPECT_FALSE(renderWasFull());
  EXPECT_EQ(html(), fullHtml(list, mainWindow.hwnd()));
  chat->setList(nullptr);
}

// Each change leaves the view with something else than the last render put there, so the next
// render must rebuild everything.
struct FallbackCase {
  // Also used as the suffix of the test name, so it must be unique among the cases and made of
  // letters, digits or underscores.
  const char* what;
  // Gets the optional rather than the list, so that a change can destroy the list and build
  // another at the same address.
  std::function<void(CChatView&, std::optional<CConversationMessageList>&)> change;
};

// GoogleTest finds this by argument lookup and prints the case by name; without it, it would dump
// the object's raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.what; }

class RenderFallbackTest : public HtmlMessageViewTest,
                           public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(RenderFallbackTest, RebuildsEverything) {
  // The optional holds the list inside itself, so the address given to the view stays the same
  // after reset and emplace.
  std::optional<CConversationMessageList> messages(std::in_place);
  for (int i = 0; i < 3; ++i) messages->append(numbered(PROTOCOL_ICQ, i));
  chat->setList(&*messages);
  chat->renderConversation();
  ASSERT_EQ(html(), fullHtml(*messages, mainWindow.hwnd()));

  GetParam().change(*chat, messages);
  // One more message makes adding to the old history look possible, so a render that misses the
  // change would show wrong HTML.
  messages->append(numbered(PROTOCOL_ICQ, 20));
  // Attached only after the change, since a change may replace the control, and the spy would then
  // be watching a window that is no longer used.
  ControlSpy::attach(chat->htmlControlWindow());
  chat->renderConversation();
  EXPECT_EQ(ControlSpy::count(DTM_CLEAR), 2);
  EXPECT_EQ(html(), fullHtml(*messages, mainWindow.hwnd()));
  // The list is local and ends with this test body, before TearDown destroys the chat view, so the
  // view must let go of it here.
  chat->setList(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RenderFallbackTest,
    ::testing::Values(
        FallbackCase{"ClearedAndRefilledLonger",
                     [](CChatView&, std::optional<CConversationMessageList>& m) {
                       m->clear();
                       for (int i = 10; i < 15; ++i) m->append(numbered(PROTOCOL_ICQ, i));
                     }},
        FallbackCase{"ClearedAndRefilledAsLong",
                     [](CChatView&, std::optional<CConversationMessageList>& m) {
                       m->clear();
                       // With the message appended by the test body this makes three, the number
                       // already rendered, so neither the list's address nor its length reveals
                       // the change.
                       for (int i = 10; i < 12; ++i) m->append(numbered(PROTOCOL_ICQ, i));
                     }},
        FallbackCase{"MadeAnewInTheSamePlace",
                     [](CChatView&, std::optional<CConversationMessageList>& m) {
                       m.reset();
                       // The new list sits where the old one was and is longer, which by pointer
                       // and count alone would look like the old one having grown.
                       m.emplace();
                       for (int i = 10; i < 16; ++i) m->append(numbered(PROTOCOL_ICQ, i));
                     }},
        FallbackCase{"AnotherListShownInBetween",
                     [](CChatView& c, std::optional<CConversationMessageList>& m) {
                       // Rendering without a list empties the view, so the old list's messages are
                       // no longer shown when it returns unchanged.
                       c.setList(nullptr);
                       c.renderConversation();
                       c.setList(&*m);
                     }},
        FallbackCase{"TextAddedToTheViewDirectly",
                     [](CChatView& c, std::optional<CConversationMessageList>&) {
                       // The history now ends in text that belongs to no message of the list, and
                       // adding to it would keep that text.
                       c.logView()->addText(u"stray"_ws, 0, PROTOCOL_ICQ, false);
                     }},
        FallbackCase{"ViewClearedDirectly",
                     [](CChatView& c, std::optional<CConversationMessageList>&) {
                       c.logView()->clear(false);
                     }},
        FallbackCase{"ViewMadeAgainForANewDialog",
                     [](CChatView& c, std::optional<CConversationMessageList>&) {
                       // Creates the windows again under the same parent, so the new control
                       // starts empty although the list is the one rendered before.
                       ASSERT_TRUE(c.create(GetParent(c.containerWindow())));
                     }}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.what); });

}  // namespace
