// CContactListOptionsDialog: how the contact list shows contacts (with groups, online contacts
// only) and whether contacts in closed groups still notify. Written to the settings on OK; the
// list modes change at once through the contact-list window.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "ui/common_options_dialog.h"

class CContactListOptionsDialog : public COptionsDialog<CContactListOptionsDialog> {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 280;
  static constexpr std::int32_t WITH_GROUPS_ITEM = 1054;
  static constexpr std::int32_t ONLINE_ONLY_ITEM = 1055;
  static constexpr std::int32_t GROUPS_CLOSED_USER_ONLINE_ITEM = 1064;
  static constexpr std::int32_t GROUPS_CLOSED_NEW_MSG_ITEM = 1065;

 private:
  bool initialise(HWND dialog) override;
  void apply() override;

  HWND withGroupsCheck = nullptr;
  HWND onlineOnlyCheck = nullptr;
  HWND groupsClosedUserOnlineCheck = nullptr;
  HWND groupsClosedNewMsgCheck = nullptr;
  std::int32_t initialOnlineOnly = 0;
};
