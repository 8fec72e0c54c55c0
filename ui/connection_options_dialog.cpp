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

bool CConnectionOptionsDialog::handleCommand(WPARAM wParam) {
  if (LOWORD(wParam) != KEEP_ALIVE_ITEM) return false;
  EnableWindow(keepAliveIntervalEdit, isChecked(keepAliveCheck) ? TRUE : FALSE);
  return true;
}

bool CConnectionOptionsDialog::initialise(HWND dialog) {
  if (!setUpOptionsScreen(dialog)) return false;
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
