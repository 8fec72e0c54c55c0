// CStatusMenuUpdater: mirrors the custom statuses into the status submenus of the contact-list
// window. The stock item of a status type becomes a popup whose first entry is the stock
// command and whose further entries are the custom texts, newest first; each custom entry has
// a command id of its own from 55555 up, never given out twice in a run.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "platform/user/menu.h"
#include "ui/custom_status_menus.h"

class CApplication;
class CCustomStatusStore;

class CStatusMenuUpdater : public CCustomStatusMenus {
 public:
  static constexpr std::int32_t STATUS_MENU_ID = 40004;
  static constexpr std::int32_t FIRST_COMMAND_ID = 55555;
  // Command messages carry 16-bit ids.
  static constexpr std::int32_t LAST_COMMAND_ID = 0xFFFF;
  static constexpr std::int32_t STOCK_ENTRY_STRING = 40251;

  CStatusMenuUpdater(HWND menuBar, CApplication* application);
  ~CStatusMenuUpdater() override;

  // Puts the text under the service's stock item of the type; the new item's command id, or 0
  // when the service's submenu has no item for the type or the ids are used up.
  std::int32_t addItem(std::int32_t protocol, std::int32_t type, const CWString& text) override;
  void removeItem(std::int32_t protocol, std::int32_t type, std::int32_t commandId) override;
  // Every entry of the store gets its menu item and command id: Jabber, Google Talk, Yahoo!,
  // AOL, MSN, each list from its first entry.
  void addAll(CCustomStatusStore& store);

  std::int32_t nextId() const { return nextCommandId; }

  // The status menu of the menu bar, and a service's submenu of it; null when missing.
  HMENU statusMenu() const;
  HMENU serviceMenu(std::int32_t protocol) const;

  static std::int32_t submenuPosition(std::int32_t protocol);
  static std::int32_t itemPosition(std::int32_t protocol, std::int32_t type);
  static std::int32_t stockCommandId(std::int32_t protocol, std::int32_t type);

 private:
  HWND menuBar;
  CApplication* application;
  std::int32_t nextCommandId = FIRST_COMMAND_ID;
};
