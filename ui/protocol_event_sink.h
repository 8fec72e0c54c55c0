// CProtocolEventSink: what the session hub tells the user interface. The hub's dispatcher calls
// one operation per event code; connect and the reconnect check call the report operations
// directly. Every call runs on the UI thread, inside the hub's call, and the record stays the
// caller's: an operation may change fields of it and copies what it keeps.
//
// Operations may run nested message loops (dialogs, message boxes); the hub copes with being
// called again from inside them.
#pragma once

#include <cstdint>

class CProtocolRecord;
class CConInfo;
class CContactRecord;
class CMessageRecord;
class CLogRecord;

class CProtocolEventSink {
 public:
  virtual ~CProtocolEventSink() = default;

  // Events, by the code the dispatcher switches on.
  virtual void onLog(CLogRecord& record) = 0;                         // EVENT_LOG
  virtual void onContactAdded(CContactRecord& record) = 0;            // EVENT_CONTACT_ADDED
  virtual void onContactRemoved(CContactRecord& record) = 0;          // EVENT_CONTACT_REMOVED
  virtual void onMessageReceived(CMessageRecord& record) = 0;         // EVENT_MESSAGE_RECEIVED
  virtual void onContactStatusChanged(CContactRecord& record) = 0;    // EVENT_CONTACT_STATUS_CHANGED
  // EVENT_CONNECTION_LOST and EVENT_DISCONNECTED; the record carries only the protocol.
  virtual void onProtocolDisconnected(CContactRecord& record) = 0;
  virtual void onConnectionLost(CContactRecord& record) = 0;          // EVENT_CONNECTION_LOST
  virtual void onProtocolConnected(CContactRecord& record) = 0;       // EVENT_CONNECTED
  virtual void showInfoMessage(CMessageRecord& record) = 0;           // EVENT_INFO_MESSAGE
  virtual void onAuthorizationRequest(CContactRecord& record) = 0;    // EVENT_AUTHORIZATION_REQUEST
  virtual void onContactRenamed(CContactRecord& record) = 0;          // EVENT_CONTACT_RENAMED
  virtual void onGroupAdded(CContactRecord& record) = 0;              // EVENT_GROUP_ADDED
  virtual void onContactBlocked(CContactRecord& record) = 0;          // EVENT_CONTACT_BLOCKED
  virtual void onContactAllowed(CContactRecord& record) = 0;          // EVENT_CONTACT_ALLOWED
  virtual void onAccountIncomplete(CConInfo& account) = 0;            // EVENT_ACCOUNT_INCOMPLETE
  virtual void showAlreadyInListMessage(CContactRecord& record) = 0;  // EVENT_CONTACT_ALREADY_LISTED
  // EVENT_SSI_ADD_FAILED and EVENT_CONTACT_ADD_FAILED.
  virtual void showAddContactFailedMessage(CContactRecord& record) = 0;
  virtual void showConnectionLostReport(CMessageRecord& record) = 0;  // EVENT_CONNECTION_LOST_NOTICE
  virtual void showSignedInElsewhereMessage(std::int32_t protocol) = 0;  // EVENT_SIGNED_IN_ELSEWHERE
  // EVENT_MISSED_MESSAGES; the hub has set the record's name to the listed contact's name.
  virtual void showMissedMessagesMessage(CContactRecord& record) = 0;
  virtual void onStatusTextChanged(CContactRecord& record) = 0;       // EVENT_STATUS_TEXT_CHANGED

  // Called directly, not as events.
  // connect has started a session for the account (the password is the caller's; never show it).
  virtual void onProtocolConnecting(CConInfo& account) = 0;
  // The service refused the login; the record carries only the protocol.
  virtual void showAuthorizationFailedReport(CContactRecord& record) = 0;
  // A service lost the data network and has no reconnection attempts left.
  virtual void showNetworkErrorReport() = 0;

  // Every record the dispatcher handles, whatever its code, just before the operation for it
  // (after the hub's own changes to the record). The user interface has no use for it; drivers
  // and tests that record the whole event stream do.
  virtual void onEventDispatched(CProtocolRecord& record) {}
};
