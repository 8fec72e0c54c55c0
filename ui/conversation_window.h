// CConversationWindow: what the conversation manager asks of the chat window. A conversation is
// always named by its service and contact id together.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

class CContactRecord;

class CConversationWindow {
 public:
  virtual ~CConversationWindow() = default;

  // Whether the window's dialog exists.
  virtual bool isOpen() const = 0;
  // Whether the window's dialog is the foreground window.
  virtual bool isForeground() const = 0;
  // The conversation of the selected list entry; false when none is selected.
  virtual bool shownConversation(std::int32_t& protocol, CByteString& contactId) const = 0;
  // Adds the conversation's list entry without selecting it.
  virtual void addConversation(const CContactRecord& contact) = 0;
  // Renders the shown conversation's history again.
  virtual void renderHistory() = 0;
  // Writing mode, then shown (its dialog made when missing), then the conversation opened:
  // its entry added or selected, its history taken from the manager and rendered.
  virtual void showConversation(const CContactRecord& contact) = 0;
  // List mode, shown (its dialog made when missing), the first entry selected.
  virtual void showList() = 0;
  // Closes the conversation in the window, which closes it in the manager too.
  virtual void removeConversation(const CByteString& contactId, std::int32_t protocol) = 0;
  // The contact's status changed; the window refreshes its icon if it is shown.
  virtual void onContactStatusChanged(const CContactRecord& contact) = 0;
};
