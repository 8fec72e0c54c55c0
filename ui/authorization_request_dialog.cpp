/*
 * Shows one authorization request in a modal dialog and keeps the user's answer in a private copy
 * of that request. The constructor stores a denial first, so a dialog that ends without a decision
 * reads as a refusal, and finish replaces it when the user accepts. Messages reach dialogProc,
 * which finds the object and passes them to handleMessage: WM_INITDIALOG fills in the text, the
 * two commands lead to finish. The caller reads the answer from the object once run has returned.
 */
#include "ui/authorization_request_dialog.h"

#include "core/session_codes.h"
#include "core/text_conversion.h"
#include "ui/modal_window_host.h"

CDialogInstances CAuthorizationRequestDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;
constexpr std::int32_t kTextBeforeId = 40260;
constexpr std::int32_t kTextAfterId = 40261;

// Appends as much of source as fits, leaving room for the terminating NUL.
void appendCut(CWString& target, const CWString& source) {
  // With a capacity of 300 and a length of 290 the room is 9; a full target gives 0 and stays
  // unchanged.
  const std::int32_t room = target.capacity() - 1 - target.length();
  if (room > 0) target.append(source.left(room));
}

}  // namespace

CAuthorizationRequestDialog::CAuthorizationRequestDialog(const CContactRecord& requestRecord,
                                                         CApplication* app)
    : requestCopy(requestRecord), application(app) {
  requestCopy.setEventCode(EVENT_AUTHORIZATION_DENY);
  // dialogProc offers instances.current() to objectFor, so the object is registered before run can
  // bring the first message.
  instances.add(this);
}

CAuthorizationRequestDialog::~CAuthorizationRequestDialog() {
  // After an answered dialog finish has already removed the object; this call covers one that
  // ended without an answer.
  instances.remove(this);
  application = nullptr;
}

INT_PTR CAuthorizationRequestDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CAuthorizationRequestDialog* CAuthorizationRequestDialog::current() {
  return static_cast<CAuthorizationRequestDialog*>(instances.current());
}

void CAuthorizationRequestDialog::makeCurrent(CAuthorizationRequestDialog* dialog) {
  instances.add(dialog);
}

INT_PTR CALLBACK CAuthorizationRequestDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                         LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CAuthorizationRequestDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                          lParam);
}

INT_PTR CAuthorizationRequestDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CWStringBuf<50> caption;
      caption.loadString(kCaptionString);
      if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return TRUE;
      showRequest(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      if (command != COMMAND_ACCEPT && command != COMMAND_DENY) return FALSE;
      finish(command == COMMAND_ACCEPT);
      return TRUE;
    }
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

void CAuthorizationRequestDialog::showRequest(HWND dialog) {
  textItem = GetDlgItem(dialog, TEXT_ITEM);
  CWStringBuf<300> text;
  text.loadString(kTextBeforeId);
  CWStringBuf<100> contactId;
  utf8ToUtf16(requestCopy.getContactId(), contactId);
  appendCut(text, contactId);
  CWStringBuf<100> after;
  after.loadString(kTextAfterId);
  appendCut(text, after);
  SetWindowTextW(textItem, text.cStr());
}

void CAuthorizationRequestDialog::finish(bool accepted) {
  if (hwnd() == nullptr) return;
  if (accepted) {
    requestCopy.setEventCode(EVENT_AUTHORIZATION_ACCEPT);
    // The check box has to be read before endDialog takes the window away. A denial leaves
    // alsoAddWanted at its initial false.
    alsoAddWanted = IsDlgButtonChecked(hwnd(), ALSO_ADD_ITEM) == 1;
  }
  popModalWindow();
  instances.remove(this);
  endDialog(0);
}
