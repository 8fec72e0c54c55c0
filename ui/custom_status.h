// CCustomStatus: one reusable status text of a service.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"

class CCustomStatus {
 public:
  // Room for 254 units and the terminating NUL.
  static constexpr std::int32_t TEXT_CAPACITY = 255;
  static constexpr std::int32_t MAX_TEXT_UNITS = TEXT_CAPACITY - 1;

  CCustomStatus() = default;
  CCustomStatus(const CCustomStatus& other) = default;
  CCustomStatus& operator=(const CCustomStatus& other) = default;
  virtual ~CCustomStatus() = default;

  // Sets text to value, cut to MAX_TEXT_UNITS without splitting a surrogate pair.
  void setText(const CWString& value);

  std::int32_t type = 0;  // the PresenceStatus the entry sets
  CWStringBuf<TEXT_CAPACITY> text;
  std::int32_t protocol = 0;
  HTREEITEM treeItem = nullptr;  // valid only while the custom status dialog is open
  std::int32_t commandId = 0;
};
