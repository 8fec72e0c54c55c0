/*
 * Runs a modal full-screen dialog around a copied error report. The constructor lists the object
 * in instances and run starts the dialog; dialogProc then finds the object for each message and
 * hands it to handleMessage. Close, support and the Escape key all end in finish, which keeps the
 * modal window stack, the instance list and the window in step.
 */
#include "ui/error_details_dialog.h"

#include "ui/modal_window_host.h"
#include "ui/support_page.h"

// The constexpr constructor lets this be initialised at compile time, before any dialog object
// could be added.
CDialogInstances CErrorDetailsDialog::instances;

namespace {

constexpr std::int32_t kCaptionString = 40122;
constexpr int kTextMargin = 5;

}  // namespace

CErrorDetailsDialog::CErrorDetailsDialog(CApplication* app, CSettings& settingsStore)
    : application(app), settings(settingsStore) {
  instances.add(this);
}

CErrorDetailsDialog::~CErrorDetailsDialog() {
  // Does nothing after finish has removed the entry, but is needed when the dialog never opened,
  // because the constructor had already listed it.
  instances.remove(this);
  application = nullptr;
}

void CErrorDetailsDialog::setReport(const CErrorReport& source) {
  report = source;
}

INT_PTR CErrorDetailsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CErrorDetailsDialog* CErrorDetailsDialog::current() {
  return static_cast<CErrorDetailsDialog*>(instances.current());
}

INT_PTR CALLBACK CErrorDetailsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CErrorDetailsDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

INT_PTR CErrorDetailsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CWStringBuf<50> caption;
      caption.loadString(kCaptionString);
      if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) {
        // The set-up has ended the dialog with -1 already; only the stack entry is left.
        popModalWindow();
        instances.remove(this);
        return TRUE;
      }
      showReport(dialog);
      // The focus was placed here; the dialog manager must not move it.
      return FALSE;
    }
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      if (command == COMMAND_CLOSE) {
        finish(0);
        return TRUE;
      }
      if (command == COMMAND_SUPPORT) {
        openSupportPage(report, settings);
        finish(0);
        return TRUE;
      }
      return FALSE;
    }
    case WM_KEYUP:
      if (wParam != VK_ESCAPE) return FALSE;
      finish(0);
      return TRUE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

void CErrorDetailsDialog::showReport(HWND dialog) {
  textBox = GetDlgItem(dialog, TEXT_ITEM);
  RECT client{};
  GetClientRect(dialog, &client);
  // The box is inset by the margin on all four sides: a client area of 240 by 268 gives a box at
  // 5, 5 measuring 230 by 258.
  MoveWindow(textBox, client.left + kTextMargin, client.top + kTextMargin,
             client.right - client.left - 2 * kTextMargin,
             client.bottom - client.top - 2 * kTextMargin, TRUE);
  ShowWindow(textBox, SW_SHOW);
  CWStringBuf<CErrorReport::TEXT_CAPACITY + 1> text;
  text.assign(report.getText());
  SetWindowTextW(textBox, text.cStr());
  SetFocus(GetDlgItem(dialog, FOCUS_ITEM));
}

void CErrorDetailsDialog::finish(INT_PTR result) {
  // endDialog clears the handle, so a second call stops here and does not pop a stack entry
  // belonging to another window.
  if (hwnd() == nullptr) return;
  popModalWindow();
  instances.remove(this);
  endDialog(result);
}
