// The codes shared by the sessions, the session hub and the user interface: which service,
// which presence, why a connection ended, and what happened (the event code of a record).
// All are int32 values carried in records; the enumerations only name them.
#pragma once

#include <cstdint>

#include "core/wide_string.h"

enum ProtocolId : std::int32_t {
  PROTOCOL_ICQ = 1,
  PROTOCOL_AOL = 2,
  PROTOCOL_MSN = 3,
  PROTOCOL_YAHOO = 4,
  PROTOCOL_JABBER = 5,
  PROTOCOL_GOOGLE_TALK = 6,
};

// "ICQ", "AOL", "MSN", "Yahoo!", "Jabber", "Google Talk"; "UNKNOWN" for any other value.
CWString protocolDisplayName(std::int32_t protocol);

enum PresenceStatus : std::int32_t {
  STATUS_OFFLINE = 0,  // as the user's choice: disconnect
  STATUS_ONLINE = 1,
  STATUS_BUSY = 2,
  STATUS_FREE_FOR_CHAT = 3,
  STATUS_NOT_AVAILABLE = 4,
  STATUS_AWAY = 5,
  STATUS_INVISIBLE = 6,
};

// A session records the first of these it meets and keeps it for its life.
enum DisconnectionStatus : std::int32_t {
  DISCONNECTION_STATUS_NONE = 0,
  DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT = 1,
  DISCONNECTION_STATUS_DISCONNECT = 2,
  DISCONNECTION_STATUS_AUTHORIZATION_FAILED = 3,
  DISCONNECTION_STATUS_OTHER_LOGIN = 4,
  DISCONNECTION_STATUS_GPRS_ERROR = 10,
};

enum SessionEvent : std::int32_t {
  EVENT_LOG = 1,
  EVENT_CONTACT_ADDED = 2,
  EVENT_CONTACT_REMOVED = 3,
  EVENT_MESSAGE_RECEIVED = 4,
  EVENT_CONTACT_STATUS_CHANGED = 5,
  EVENT_CONNECTION_LOST = 6,
  EVENT_CONNECTED = 8,
  EVENT_INFO_MESSAGE = 10,
  EVENT_DISCONNECTED = 11,
  EVENT_AUTHORIZATION_REQUEST = 12,
  EVENT_AUTHORIZATION_ACCEPT = 13,
  EVENT_AUTHORIZATION_DENY = 14,
  EVENT_CONTACT_SUBSCRIBED = 15,
  EVENT_CONTACT_RENAMED = 16,
  EVENT_GROUP_ADDED = 17,
  EVENT_CONTACT_BLOCKED = 28,
  EVENT_CONTACT_ALLOWED = 29,
  EVENT_ACCOUNT_INCOMPLETE = 32,
  EVENT_SEND_EMPTY_TEXT = 33,
  EVENT_SEND_NO_RECIPIENT = 34,
  EVENT_ADD_CONTACT_INVALID = 36,
  EVENT_REMOVE_CONTACT_INVALID = 37,
  EVENT_RENAME_CONTACT_NO_ID = 38,
  EVENT_RENAME_CONTACT_NO_NAME = 39,
  EVENT_CONTACT_ALREADY_LISTED = 43,
  EVENT_SSI_ADD_FAILED = 45,
  EVENT_SSI_ADD_WITH_AUTH_GROUP_FAILED = 46,
  EVENT_SSI_REMOVE_FAILED = 47,
  EVENT_SSI_REMOVE_GROUP_FAILED = 48,
  EVENT_SSI_RENAME_FAILED = 49,
  EVENT_SSI_ADD_GROUP_FAILED = 50,
  EVENT_SSI_ADD_GROUP_UPDATE_FAILED = 51,
  EVENT_CONNECTION_LOST_NOTICE = 52,
  EVENT_SSI_ADD_WITH_AUTH_FAILED = 53,
  EVENT_SIGNED_IN_ELSEWHERE = 54,
  EVENT_CONTACT_ADD_FAILED = 55,
  EVENT_GROUP_LISTED = 56,
  EVENT_CONTACT_UNSUBSCRIBED = 61,
  EVENT_MISSED_MESSAGES = 64,
  EVENT_STATUS_TEXT_CHANGED = 75,
};

// True for the values above; the dispatcher ignores every other value.
bool isSessionEvent(std::int32_t code);
