// CContactListOptionsDialog: how the contact list shows contacts (with groups, online contacts
// only) and whether contacts in closed groups still notify. Written to the settings on OK; the
// list modes change at once through the contact-list window.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CSettings;

class CContactListOptionsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 280;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
  static constexpr std::int32_t WITH_GROUPS_ITEM = 1054;
  static constexpr std::int32_t ONLINE_ONLY_ITEM = 1055;
  static constexpr std::int32_t GROUPS_CLOSED_USER_ONLINE_ITEM = 1064;
  static constexpr std::int32_t GROUPS_CLOSED_NEW_MSG_ITEM = 1065;

  CContactListOptionsDialog();
  ~CContactListOptionsDialog() override;

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // The class's current object (the newest one still open), or null.
  static CContactListOptionsDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void apply();
  // Ends the dialog with 0; the class has no current object any more.
  void finish();

  static CDialogInstances instances;

  CSettings* settings = nullptr;
  HWND withGroupsCheck = nullptr;
  HWND onlineOnlyCheck = nullptr;
  HWND groupsClosedUserOnlineCheck = nullptr;
  HWND groupsClosedNewMsgCheck = nullptr;
  std::int32_t initialOnlineOnly = 0;
};
