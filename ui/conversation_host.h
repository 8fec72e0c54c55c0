// CConversationHost: what the conversation manager uses of the application around it: the
// session hub, the contact-list window and short messages to the user.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

class CContactRecord;
class CSessionHub;
class CConversationManager;
class CConversationWindow;

class CConversationHost {
 public:
  virtual ~CConversationHost() = default;

  virtual CSessionHub* sessionHub() = 0;
  // The contact-list window's record of the contact of that service, copied into out.
  virtual bool findListedContact(const CByteString& contactId, std::int32_t protocol,
                                 CContactRecord& out) = 0;
  // Marks or unmarks the contact's entry in the contact list as having a waiting message.
  virtual void updateUnreadMark(const CByteString& contactId, std::int32_t protocol,
                                bool unread) = 0;
  // A short message from the resource library with an icon style (16, 48, 64).
  virtual void postInfoMessage(std::int32_t stringId, std::int32_t style) = 0;
  // Makes the manager's chat window; the manager owns it.
  virtual CConversationWindow* createChatWindow(CConversationManager* manager) = 0;
};
