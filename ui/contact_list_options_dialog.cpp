#include "ui/contact_list_options_dialog.h"

#include "core/settings.h"
#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "ui/main_window.h"
#include "ui/common_options_dialog.h"

using options_dialog::isChecked;
using options_dialog::setCheck;

CDialogInstances CContactListOptionsDialog::instances;

CContactListOptionsDialog::CContactListOptionsDialog() { instances.add(this); }

CContactListOptionsDialog::~CContactListOptionsDialog() { instances.remove(this); }

INT_PTR CContactListOptionsDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CContactListOptionsDialog* CContactListOptionsDialog::current() {
  return static_cast<CContactListOptionsDialog*>(instances.current());
}

INT_PTR CALLBACK CContactListOptionsDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                       LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CContactListOptionsDialog*>(object)->handleMessage(dialog, message, wParam,
                                                                        lParam);
}

INT_PTR CContactListOptionsDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      initialise(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case COMMAND_OK:
          apply();
          finish();
          return TRUE;
        case COMMAND_CANCEL:
          finish();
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

bool CContactListOptionsDialog::initialise(HWND dialog) {
  CWStringBuf<50> caption;
  caption.loadString(options_dialog::CAPTION_STRING_ID);
  if (!setUpFullScreen(dialog, MENU_BAR_ID, caption)) return false;
  options_dialog::overrideBackKey(menuBar());
  withGroupsCheck = GetDlgItem(dialog, WITH_GROUPS_ITEM);
  onlineOnlyCheck = GetDlgItem(dialog, ONLINE_ONLY_ITEM);
  groupsClosedUserOnlineCheck = GetDlgItem(dialog, GROUPS_CLOSED_USER_ONLINE_ITEM);
  groupsClosedNewMsgCheck = GetDlgItem(dialog, GROUPS_CLOSED_NEW_MSG_ITEM);
  if (settings == nullptr) return true;
  setCheck(groupsClosedUserOnlineCheck, settings->getGroupsClosedUserOnline());
  setCheck(groupsClosedNewMsgCheck, settings->getGroupsClosedNewMsg());
  setCheck(onlineOnlyCheck, settings->getOnlineOnly());
  initialOnlineOnly = isChecked(onlineOnlyCheck) ? 1 : 0;
  setCheck(withGroupsCheck, settings->getWithGroups());
  SetFocus(withGroupsCheck);
  return true;
}

void CContactListOptionsDialog::apply() {
  if (settings == nullptr) return;
  settings->setGroupsClosedUserOnline(isChecked(groupsClosedUserOnlineCheck) ? 1 : 0);
  settings->setGroupsClosedNewMsg(isChecked(groupsClosedNewMsgCheck) ? 1 : 0);
  CMainWindow* window = CMainWindow::instance();
  const std::int32_t onlineOnly = isChecked(onlineOnlyCheck) ? 1 : 0;
  // Switching the mode rebuilds the list; an unchanged box is only written back.
  if (onlineOnly != initialOnlineOnly && window != nullptr) {
    window->setOnlineOnly(onlineOnly != 0);
  } else {
    settings->setOnlineOnly(onlineOnly != 0);
  }
  initialOnlineOnly = onlineOnly;
  const bool withGroups = isChecked(withGroupsCheck);
  if (window != nullptr) {
    window->setGroupsMode(withGroups);
  } else {
    settings->setWithGroups(withGroups);
  }
  settings->save();
}

void CContactListOptionsDialog::finish() {
  instances.remove(this);
  endDialog(0);
}
