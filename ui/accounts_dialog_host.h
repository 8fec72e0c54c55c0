// CAccountsDialogHost: what the accounts dialog and the rename-contact dialog use of the
// application around them: short messages to the user. The application implements it.
#pragma once

#include <cstdint>

class CAccountsDialogHost {
 public:
  virtual ~CAccountsDialogHost() = default;

  // A short message from the resource library with a message-box icon style (16 stop,
  // 48 exclamation, 64 information), shown through the program's information line.
  virtual void postInfoMessage(std::int32_t stringId, std::int32_t style) = 0;
};
