/*
 * Answers two questions about raw int32 codes without keeping state: which display name a service
 * has, and whether a number is a known event. Both take plain integers, so values outside the
 * enumerations are expected and end in the default branches.
 */
#include "core/session_codes.h"

CWString protocolDisplayName(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_ICQ: return u"ICQ"_ws;
    case PROTOCOL_AOL: return u"AOL"_ws;
    case PROTOCOL_MSN: return u"MSN"_ws;
    case PROTOCOL_YAHOO: return u"Yahoo!"_ws;
    case PROTOCOL_JABBER: return u"Jabber"_ws;
    case PROTOCOL_GOOGLE_TALK: return u"Google Talk"_ws;
    default: return u"UNKNOWN"_ws;
  }
}

// The values have gaps, such as 7 and 9, so a range test would not do. CSessionHub::dispatchEvent
// asks this for codes without a branch of their own: EVENT_GROUP_LISTED (56) still reaches
// onEventDispatched, while 57 is dropped. A new event without its own branch there must be listed
// here.
bool isSessionEvent(std::int32_t code) {
  switch (code) {
    case EVENT_LOG:
    case EVENT_CONTACT_ADDED:
    case EVENT_CONTACT_REMOVED:
    case EVENT_MESSAGE_RECEIVED:
    case EVENT_CONTACT_STATUS_CHANGED:
    case EVENT_CONNECTION_LOST:
    case EVENT_CONNECTED:
    case EVENT_INFO_MESSAGE:
    case EVENT_DISCONNECTED:
    case EVENT_AUTHORIZATION_REQUEST:
    case EVENT_AUTHORIZATION_ACCEPT:
    case EVENT_AUTHORIZATION_DENY:
    case EVENT_CONTACT_SUBSCRIBED:
    case EVENT_CONTACT_RENAMED:
    case EVENT_GROUP_ADDED:
    case EVENT_CONTACT_BLOCKED:
    case EVENT_CONTACT_ALLOWED:
    case EVENT_ACCOUNT_INCOMPLETE:
    case EVENT_SEND_EMPTY_TEXT:
    case EVENT_SEND_NO_RECIPIENT:
    case EVENT_ADD_CONTACT_INVALID:
    case EVENT_REMOVE_CONTACT_INVALID:
    case EVENT_RENAME_CONTACT_NO_ID:
    case EVENT_RENAME_CONTACT_NO_NAME:
    case EVENT_CONTACT_ALREADY_LISTED:
    case EVENT_SSI_ADD_FAILED:
    case EVENT_SSI_ADD_WITH_AUTH_GROUP_FAILED:
    case EVENT_SSI_REMOVE_FAILED:
    case EVENT_SSI_REMOVE_GROUP_FAILED:
    case EVENT_SSI_RENAME_FAILED:
    case EVENT_SSI_ADD_GROUP_FAILED:
    case EVENT_SSI_ADD_GROUP_UPDATE_FAILED:
    case EVENT_CONNECTION_LOST_NOTICE:
    case EVENT_SSI_ADD_WITH_AUTH_FAILED:
    case EVENT_SIGNED_IN_ELSEWHERE:
    case EVENT_CONTACT_ADD_FAILED:
    case EVENT_GROUP_LISTED:
    case EVENT_CONTACT_UNSUBSCRIBED:
    case EVENT_MISSED_MESSAGES:
    case EVENT_STATUS_TEXT_CHANGED:
      return true;
    default:
      return false;
  }
}
