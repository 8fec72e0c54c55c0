// CImProtocol: one signed-in (or signing-in) service. The session hub creates one per service
// with the hub, its copy of the account and the settings store, and drives it only through
// these operations, in this order. A session reports everything back as event records handed to
// CSessionHub::dispatchEvent. A session with nothing to do for an operation implements it as an
// empty one.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"

class CImProtocol {
 public:
  // Closes the session's connections and frees what it owns.
  virtual ~CImProtocol() = default;

  // Opens the connection and signs in with the account; raises EVENT_CONNECTED, or records a
  // disconnection status on failure.
  virtual void connect() = 0;
  // status is a PresenceStatus; text is UTF-8.
  virtual void setStatusWithText(std::int32_t status, const CByteString& text) = 0;
  virtual void setStatus(std::int32_t status) = 0;
  // The record carries the protocol, the text and the contact's id; the hub has checked that
  // neither is empty. The hub ignores the result.
  virtual std::int32_t sendMessage(const CMessageRecord& message) = 0;
  virtual CContactArray getGroupList() = 0;
  // The request's event code is EVENT_AUTHORIZATION_ACCEPT or EVENT_AUTHORIZATION_DENY.
  virtual void answerAddRequest(const CContactRecord& request) = 0;
  virtual void requestAuthorization(const CContactRecord& contact) = 0;
  virtual void addContact(const CContactRecord& contact) = 0;
  virtual void removeContact(const CContactRecord& contact) = 0;
  // The contact's id and its new name.
  virtual void renameContact(const CContactRecord& contact) = 0;
  virtual void addGroup(const CContactRecord& group) = 0;
  // The recorded DisconnectionStatus, DISCONNECTION_STATUS_NONE while there is none.
  virtual std::int32_t getDisconnectReason() = 0;
  // Records status when none is recorded yet and then tells the hub (onSessionDisconnected);
  // does nothing once a status is recorded.
  virtual void setDisconnectReason(std::int32_t status) = 0;
  virtual void blockContact(const CContactRecord& contact) = 0;
  virtual void unblockContact(const CContactRecord& contact) = 0;
  // No session gives these an effect; they keep their places in the table.
  virtual void reserved16() = 0;
  virtual void reserved17() = 0;
  virtual void keepAlive() = 0;
  // Asked by the reconnect check for AOL only.
  virtual bool needsReconnect() { return false; }
};
