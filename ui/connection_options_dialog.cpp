#include "ui/connection_options_dialog.h"

#include "core/settings.h"
#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "ui/common_options_dialog.h"
#include "ui/main_window.h"

using options_dialog::isChecked;
using options_dialog::readNumber;
using options_dialog::setCheck;
using options_dialog::writeNumber;

CDialogInstances CConnectionOptionsDialog::instances;

CConnectionOptionsDialog::CConnectionOptionsDialog() { instances.add(this); }

CConnectionOptionsDialog::~CConnectionOptionsDialog() { instances.remove(this); }

INT_PTR CConnectionOptionsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CConnectionOptionsDialog* CConnectionOptionsDialog::current() {
  return static_cast<CConnectionOptionsDialog*>(instances.current());
}

INT_PTR CALLBACK CConnectionOptionsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                      LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CConnectionOptionsDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                       lParam);
}

INT_PTR CConnectionOptionsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case COMMAND_OK:
          if (!validate()) return TRUE;
          apply();
          finish();
          return TRUE;
        case COMMAND_CANCEL:
          finish();
          return TRUE;
        case KEEP_ALIVE_ITEM:
          EnableWindow(keepAliveIntervalEdit, isChecked(keepAliveCheck) ? TRUE : FALSE);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_KEYUP:
      if (wParam != VK_ESCAPE) return FALSE;
      finish();
      return TRUE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

bool CConnectionOptionsDialog::initialise(HWND dialog) {
  CWStringBuf<50> caption;
  caption.loadString(options_dialog::CAPTION_STRING_ID);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  options_dialog::overrideBackKey(menuBar());
  autoconnectCheck = GetDlgItem(dialog, AUTOCONNECT_ITEM);
  attemptsEdit = GetDlgItem(dialog, ATTEMPTS_ITEM);
  phoneCallCheck = GetDlgItem(dialog, PHONE_CALL_ITEM);
  keepAliveCheck = GetDlgItem(dialog, KEEP_ALIVE_ITEM);
  keepAliveIntervalEdit = GetDlgItem(dialog, KEEP_ALIVE_INTERVAL_ITEM);
  if (settings == nullptr) return true;
  const bool keepAlive = settings->getKeepAlive();
  setCheck(keepAliveCheck, keepAlive);
  setCheck(phoneCallCheck, settings->getPhoneCall());
  setCheck(autoconnectCheck, settings->getAutoconnect());
  writeNumber(attemptsEdit, settings->getAttempts());
  writeNumber(keepAliveIntervalEdit, settings->getKeepAliveInterval());
  EnableWindow(keepAliveIntervalEdit, keepAlive ? TRUE : FALSE);
  SetFocus(autoconnectCheck);
  return true;
}

bool CConnectionOptionsDialog::validate() {
  const std::int32_t attempts = readNumber(attemptsEdit);
  if (attempts < 0) {
    writeNumber(attemptsEdit, 0);
    return false;
  }
  if (attempts > MAX_ATTEMPTS) {
    writeNumber(attemptsEdit, MAX_ATTEMPTS);
    return false;
  }
  // Checked even while keep-alive is off, so that switching it on later finds a valid value.
  const std::int32_t interval = readNumber(keepAliveIntervalEdit);
  if (interval < MIN_INTERVAL) {
    writeNumber(keepAliveIntervalEdit, MIN_INTERVAL);
    return false;
  }
  if (interval > MAX_INTERVAL) {
    writeNumber(keepAliveIntervalEdit, MAX_INTERVAL);
    return false;
  }
  return true;
}

void CConnectionOptionsDialog::apply() {
  if (settings == nullptr) return;
  // The interval is written first: switching keep-alive on starts the timer with it.
  settings->setKeepAliveInterval(readNumber(keepAliveIntervalEdit));
  const bool keepAlive = isChecked(keepAliveCheck);
  if (CMainWindow* window = CMainWindow::instance()) {
    window->setKeepAlive(keepAlive);
    window->setPhoneCall(isChecked(phoneCallCheck));
  } else {
    settings->setKeepAlive(keepAlive ? 1 : 0);
  }
  settings->setAutoconnect(isChecked(autoconnectCheck));
  settings->setAttempts(readNumber(attemptsEdit));
  settings->save();
}

void CConnectionOptionsDialog::finish() {
  instances.remove(this);
  endDialog(0);
}
