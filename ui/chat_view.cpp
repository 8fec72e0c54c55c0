/*
 * Creates the history windows and turns a conversation's messages into styled text for them. After
 * create, setList names the conversation and renderConversation first tries to append what is new,
 * then falls back to clearing and rebuilding. That choice rests on the shown fields, which
 * rememberShown and the render methods fill after a complete render and forgetShown wipes when
 * they no longer describe the display. Pictures take the opposite path: the HTML control asks the
 * container for an image, and the container's window procedure answers with a smiley bitmap.
 */
#include "ui/chat_view.h"

#include <new>

#include "core/contact_record.h"
#include "core/date_time.h"
#include "core/process_globals.h"
#include "core/text_conversion.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "ui/html_message_view.h"

namespace {

constexpr const char16_t* CONTAINER_CLASS = u"HTMLContainer";
constexpr UINT CONTAINER_CLASS_STYLE = 0x0001 | 0x0002;  // redraw on vertical and horizontal size

// A COLORREF has blue in its highest colour byte, so sent headers are blue here and received ones
// red.
constexpr COLORREF COLOUR_SENT_HEADER = 0xFF0000;
constexpr COLORREF COLOUR_RECEIVED_HEADER = 0x0000FF;
constexpr COLORREF COLOUR_TEXT = 0x000000;
constexpr COLORREF COLOUR_NOTICE = 0xFF64FF;

// Pads a time part: 7 gives 07, while 12 stays 12.
void appendTwoDigits(CWString& out, std::int32_t value) {
  if (value < 10) out.append(u"0"_ws);
  out.appendDecimal(value);
}

}  // namespace

CChatView::~CChatView() {
  // htmlView points to the same object as view, so it is cleared and not deleted a second time.
  delete view;
  view = nullptr;
  htmlView = nullptr;
}

bool CChatView::create(HWND parent) {
  // A new control starts empty, so what an earlier one showed must not count as already displayed.
  forgetShown();
  const HINSTANCE instance = appInstanceHandle();
  WNDCLASSW existing{};
  // A window class can be registered once per instance; the lookup lets a second create reuse it.
  if (!GetClassInfoW(instance, CONTAINER_CLASS, &existing)) {
    WNDCLASSW windowClass{};
    windowClass.style = CONTAINER_CLASS_STYLE;
    windowClass.lpfnWndProc = &CChatView::containerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = CONTAINER_CLASS;
    RegisterClassW(&windowClass);
  }
  container = CreateWindowExW(0, CONTAINER_CLASS, u"", WS_CHILD | WS_VISIBLE, 0, 0, 120, 120,
                              parent, nullptr, instance, nullptr);
  if (container == nullptr) return false;
  // This call registers DISPLAYCLASS, so it has to come before the window of that class is made.
  if (!InitHTMLControl(instance)) return false;
  htmlControl = CreateWindowExW(0, DISPLAYCLASS, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 100,
                                100, container, nullptr, instance, nullptr);
  if (htmlControl == nullptr) return false;
  delete view;
  htmlView = new (std::nothrow) CHtmlMessageView(htmlControl);
  view = htmlView;
  return view != nullptr;
}

void CChatView::resize(int x, int y, int width, int height) {
  SetWindowPos(container, nullptr, x, y, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
  SetWindowPos(htmlControl, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CChatView::scroll(int direction) {
  if (view == nullptr || htmlControl == nullptr) return;
  // The scroll message goes to the control's child window, not to the control itself. Without a
  // child there is nothing to scroll.
  const HWND display = GetWindow(htmlControl, GW_CHILD);
  if (display == nullptr) return;
  SendMessageW(display, WM_VSCROLL, direction > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
}

void CChatView::setList(CConversationMessageList* list) {
  // Another list, or none, ends what the view showed: a list made later at the same address is
  // a history of its own.
  if (list != messages) forgetShown();
  messages = list;
}

void CChatView::renderConversation() {
  if (view == nullptr) return;
  if (!appendNewMessages()) renderAll();
}

void CChatView::renderAll() {
  // The record is dropped before the display is emptied, so an early return for an empty list
  // leaves no claim about what is shown. In the loop readNext moves the cursor to the next
  // message, and 0 ends the walk.
  forgetShown();
  view->clear(true);
  if (messages == nullptr || messages->count() == 0) return;
  std::uint32_t cursor = messages->rewind();
  const std::uint32_t firstNumber = cursor;
  bool complete = true;
  CMessageRecord message;
  while (cursor != 0) {
    messages->readNext(message, cursor);
    if (shownFirstNumber == 0) {
      // The first message is copied now because the next pass reuses the same object. The number
      // set with it keeps later passes out of this branch.
      shownFirst = message;
      shownFirstNumber = firstNumber;
    }
    // One failed message makes the display incomplete. The record is then forgotten, and the next
    // render rebuilds everything instead of appending after a gap.
    if (!appendMessage(message, false)) complete = false;
  }
  view->render();
  if (complete && shownFirstNumber != 0) {
    // After the loop the object still holds the last message that was read.
    shownLast = message;
    rememberShown();
  } else {
    forgetShown();
  }
}

namespace {

// Whether two messages give the same lines in the history.
bool sameShown(const CMessageRecord& a, const CMessageRecord& b) {
  const CContactRecord& x = a.getContact();
  const CContactRecord& y = b.getContact();
  if (x.getProtocol() != y.getProtocol() || !(x.getContactId() == y.getContactId()) ||
      !(x.getName() == y.getName()) || !(a.text() == b.text())) {
    return false;
  }
  CDateTime s;
  CDateTime t;
  a.getTimestamp(s);
  b.getTimestamp(t);
  return s.year() == t.year() && s.month() == t.month() && s.day() == t.day() &&
         s.hour() == t.hour() && s.minute() == t.minute() && s.second() == t.second();
}

}  // namespace

bool CChatView::appendNewMessages() {
  // The view must hold exactly what the last render left in it, for this list.
  if (htmlView == nullptr || messages == nullptr || shownList != messages ||
      shownFirstNumber == 0 || htmlView->revision() != shownRevision) {
    return false;
  }
  // A list only grows at its end, its messages numbered one after another; anything else (a
  // cleared or renumbered list) shows as counts that disagree or other first and last messages.
  const std::int32_t added = messages->count() - shownCount;
  if (added < 0 || messages->lastNumber() - shownLastNumber != added) return false;
  if (messages->rewind() != shownFirstNumber) return false;
  CMessageRecord message;
  std::uint32_t cursor = shownFirstNumber;
  messages->readNext(message, cursor);
  if (!sameShown(message, shownFirst)) return false;
  // Reading the last shown message again also moves the cursor on to the first new one, or to 0 if
  // there is none.
  cursor = static_cast<std::uint32_t>(shownLastNumber);
  messages->readNext(message, cursor);
  if (!sameShown(message, shownLast)) return false;
  // The cursor and the count must agree on whether anything is new.
  if ((cursor == 0) != (added == 0)) return false;

  bool complete = true;
  while (cursor != 0) {
    messages->readNext(message, cursor);
    if (!appendMessage(message, false)) complete = false;
  }
  view->render();
  if (complete) {
    if (added > 0) shownLast = message;
    rememberShown();
  } else {
    forgetShown();
  }
  return true;
}

void CChatView::forgetShown() {
  shownList = nullptr;
  shownRevision = 0;
  shownCount = 0;
  shownLastNumber = 0;
  shownFirstNumber = 0;
}

// Has to run after the view's render, so that the stored revision is the one a later call will
// find. The first and last messages are stored by the callers.
void CChatView::rememberShown() {
  shownList = messages;
  shownRevision = htmlView != nullptr ? htmlView->revision() : 0;
  shownCount = messages->count();
  shownLastNumber = messages->lastNumber();
}

bool CChatView::appendMessage(const CMessageRecord& message, bool renderNow) {
  const CContactRecord& peer = message.getContact();
  const std::int32_t service = peer.getProtocol();

  CWStringBuf<CContactRecord::NAME_CAPACITY> name;
  utf8ToUtf16(peer.getName(), name);
  // UTF-8 never takes fewer bytes than UTF-16 units, so the text fits with its line feed.
  const CByteString& bytes = message.text();
  CWString* textHeap = newWString(bytes.length() + 1);
  if (textHeap == nullptr) return false;
  // The alias writes into the buffer of textHeap, which is why addText can be given *textHeap
  // below.
  CWString text = CWString::aliasOf(*textHeap);
  utf8ToUtf16(bytes, text);
  text.append(u"\n"_ws);

  // The contact id decides the look: "Vux" marks a notice, "You" a sent message, and other ids a
  // received one.
  const bool notice = peer.getContactId() == "Vux"_bs;
  const COLORREF headerColour =
      peer.getContactId() == "You"_bs ? COLOUR_SENT_HEADER : COLOUR_RECEIVED_HEADER;

  // Bold and italic stay set in the view until changed. A normal message turns them off between
  // header and body, a notice after both parts, so neither leaks its style into the next message.
  view->setItalic(true);
  view->setBold(true);
  if (!notice) {
    CDateTime stamp;
    message.getTimestamp(stamp);
    CWStringBuf<CContactRecord::NAME_CAPACITY + 16> header;
    header.assign(name);
    header.append(u" ("_ws);
    appendTwoDigits(header, stamp.hour());
    header.append(u":"_ws);
    appendTwoDigits(header, stamp.minute());
    header.append(u"): "_ws);
    view->addText(header, headerColour, service, false);
    view->setItalic(false);
    view->setBold(false);
    view->addText(*textHeap, COLOUR_TEXT, service, renderNow);
  } else {
    view->addText(name, COLOUR_NOTICE, service, false);
    view->addText(*textHeap, COLOUR_NOTICE, service, renderNow);
    view->setBold(false);
    view->setItalic(false);
  }
  delete textHeap;
  return true;
}

LRESULT CChatView::containerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) return 0;
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr || header->code != NM_INLINE_IMAGE) return 0;
    const auto* request = reinterpret_cast<const NM_HTMLVIEW*>(header);
    // The procedure is static and has no CChatView at hand, so it reaches the smileys through the
    // view's own instance.
    CHtmlMessageView* view = CHtmlMessageView::instance();
    if (view != nullptr && request->szTarget != nullptr) {
      const HBITMAP bitmap = view->smileySet().findBitmap(CWString::fromCString(request->szTarget));
      BITMAP size{};
      if (bitmap != nullptr && GetObjectW(bitmap, sizeof(size), &size) != 0) {
        INLINEIMAGEINFO image{};
        // The cookie tells the control which of its pending images this bitmap belongs to.
        image.dwCookie = request->dwCookie;
        image.iOrigHeight = size.bmHeight;
        image.iOrigWidth = size.bmWidth;
        image.hbm = bitmap;
        // The bitmap stays with the smiley set; with TRUE the control would delete it and later
        // uses would fail.
        image.bOwnBitmap = FALSE;
        SendMessageW(view->control(), DTM_SETIMAGE, 0, reinterpret_cast<LPARAM>(&image));
      }
    }
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
