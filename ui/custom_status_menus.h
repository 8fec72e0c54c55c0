// CCustomStatusMenus: what the custom status store asks of the main window's status submenus.
// The status menu updater implements it; the store owns the one it is given.
#pragma once

#include <cstdint>

#include "core/wide_string.h"

class CCustomStatusMenus {
 public:
  virtual ~CCustomStatusMenus() = default;
  // Puts the text under the service's stock item of the type; answers the new item's command id.
  virtual std::int32_t addItem(std::int32_t protocol, std::int32_t type, const CWString& text) = 0;
  virtual void removeItem(std::int32_t protocol, std::int32_t type, std::int32_t commandId) = 0;
};
