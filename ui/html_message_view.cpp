#include "ui/html_message_view.h"

#include <cstdint>

#include "platform/controls/controls.h"
#include "platform/user/user.h"
#include "ui/html_text_escape.h"

namespace {

constexpr std::int32_t INITIAL_HTML_CAPACITY = 1024;
// Room for the markup around one piece of text: font colour, bold and italic tags.
constexpr std::int32_t PIECE_MARKUP_UNITS = 48;

// The display procedure has no other way to reach its view; there is one view at a time.
CHtmlMessageView* htmlViewInstance = nullptr;
bool scrollPending = false;
// Revisions are counted over all views, so a view made where an earlier one was never takes
// over its revision.
std::uint64_t lastRevision = 0;

void appendHexByte(CWString& out, std::uint32_t value) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  out.appendChars(&digits[(value >> 4) & 0xF], 1);
  out.appendChars(&digits[value & 0xF], 1);
}

}  // namespace

CHtmlMessageView::CHtmlMessageView(HWND control) : CChatLogView(control) {
  html = newWString(INITIAL_HTML_CAPACITY);
  revisionValue = ++lastRevision;
  scrollPending = false;
  CHtmlMessageView* const previous = htmlViewInstance;
  htmlViewInstance = this;
  if (control != nullptr) {
    display = GetWindow(control, GW_CHILD);
    const LONG_PTR ours = reinterpret_cast<LONG_PTR>(&CHtmlMessageView::displayWindowProc);
    if (display != nullptr && GetWindowLongPtrW(display, GWL_WNDPROC) == ours) {
      // A view over a display that an earlier view took: chain to the display's own procedure,
      // never to this one.
      displayProc = previous != nullptr && previous->display == display ? previous->displayProc
                                                                          : nullptr;
    } else if (display != nullptr) {
      displayProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          display, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CHtmlMessageView::displayWindowProc)));
    }
  }
}

CHtmlMessageView::~CHtmlMessageView() {
  // A display destroyed with its dialog has been forgotten already; only a live one that still
  // runs this view's procedure gets its own back.
  if (display != nullptr && IsWindow(display) && displayProc != nullptr &&
      GetWindowLongPtrW(display, GWL_WNDPROC) ==
          reinterpret_cast<LONG_PTR>(&CHtmlMessageView::displayWindowProc)) {
    SetWindowLongPtrW(display, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(displayProc));
  }
  display = nullptr;
  displayProc = nullptr;
  if (htmlViewInstance == this) {
    htmlViewInstance = nullptr;
    scrollPending = false;
  }
  delete html;
  html = nullptr;
}

CHtmlMessageView* CHtmlMessageView::instance() { return htmlViewInstance; }

bool CHtmlMessageView::isScrollPending() { return scrollPending; }

CWString CHtmlMessageView::htmlText() const {
  if (html == nullptr) return CWString();
  return CWString::fromChars(html->data(), html->length());
}

bool CHtmlMessageView::appendHtml(const CWString& piece) {
  if (html == nullptr) return false;
  const std::int64_t needed = static_cast<std::int64_t>(html->length()) + piece.length() + 1;
  if (needed > 0x7FFFFFF0) return false;
  if (needed > html->capacity()) {
    std::int64_t grown = static_cast<std::int64_t>(html->capacity()) * 2;
    if (grown < needed) grown = needed;
    if (grown > 0x7FFFFFF0) grown = needed;
    CWString* bigger = html->growHeap(static_cast<std::int32_t>(grown));
    if (bigger == nullptr) return false;
    html = bigger;
  }
  CWString writer = CWString::aliasOf(*html);
  writer.append(piece);
  return true;
}

void CHtmlMessageView::addText(const CWString& text, COLORREF colour, std::int32_t service,
                               bool renderNow) {
  revisionValue = ++lastRevision;
  CWString* escaped = escapeHtmlText(text);
  if (escaped == nullptr) return;
  CWString* shown = CSmileySet::substitute(*escaped, service);
  delete escaped;
  if (shown == nullptr) return;

  CWString* piece = newWString(shown->length() + PIECE_MARKUP_UNITS);
  if (piece != nullptr) {
    CWString out = CWString::aliasOf(*piece);
    out.append(u"<font color=#"_ws);
    appendHexByte(out, GetRValue(colour));
    appendHexByte(out, GetGValue(colour));
    appendHexByte(out, GetBValue(colour));
    out.append(u">"_ws);
    if (bold) out.append(u"<b>"_ws);
    if (italic) out.append(u"<i>"_ws);
    out.append(*shown);
    if (italic) out.append(u"</i>"_ws);
    if (bold) out.append(u"</b>"_ws);
    out.append(u"</font>"_ws);
    appendHtml(*piece);
    delete piece;
  }
  delete shown;
  if (renderNow) render();
}

void CHtmlMessageView::clear(bool emptyDisplay) {
  revisionValue = ++lastRevision;
  if (html != nullptr) CWString::aliasOf(*html).clear();
  if (emptyDisplay && htmlControl != nullptr) {
    SendMessageW(htmlControl, DTM_ENDOFSOURCE, 0, 0);
    SendMessageW(htmlControl, DTM_CLEAR, 0, 0);
  }
}

void CHtmlMessageView::render() {
  if (htmlControl == nullptr || html == nullptr) return;
  SendMessageW(htmlControl, DTM_CLEAR, 0, 0);
  html->terminate();
  SendMessageW(htmlControl, DTM_ADDTEXTW, FALSE, reinterpret_cast<LPARAM>(html->data()));
  SendMessageW(htmlControl, DTM_ENDOFSOURCE, 0, 0);
  if (display != nullptr) SendMessageW(display, WM_VSCROLL, SB_BOTTOM, 0);
  scrollPending = true;
}

LRESULT CHtmlMessageView::displayWindowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  CHtmlMessageView* view = htmlViewInstance;
  if (view == nullptr || view->display != window || view->displayProc == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  const WNDPROC own = view->displayProc;
  if (message == DTM_LAYOUTDONE && scrollPending) {
    scrollPending = false;
    const LRESULT result = CallWindowProcW(own, window, message, wParam, lParam);
    SendMessageW(window, WM_VSCROLL, SB_BOTTOM, 0);
    return result;
  }
  if (message == WM_NCDESTROY) {
    // The control goes with the chat dialog: the view forgets both windows and stops serving
    // as the process's view, so nothing is sent to or put back on a dead handle.
    view->display = nullptr;
    view->displayProc = nullptr;
    view->htmlControl = nullptr;
    htmlViewInstance = nullptr;
    scrollPending = false;
  }
  return CallWindowProcW(own, window, message, wParam, lParam);
}
