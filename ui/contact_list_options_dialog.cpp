#include "ui/contact_list_options_dialog.h"

#include "core/settings.h"
#include "core/wide_string.h"
#include "platform/controls/controls.h"
#include "ui/main_window.h"
#include "ui/common_options_dialog.h"

using options_dialog::isChecked;
using options_dialog::setCheck;

bool CContactListOptionsDialog::initialise(HWND dialog) {
  if (!setUpOptionsScreen(dialog)) return false;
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
