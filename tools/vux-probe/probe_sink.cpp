/*
 * Turns dispatched records and direct sink calls into JSON lines on the output stream. For an
 * event, the code alone decides which record class is behind the reference, and with it the fields
 * that are written. Texts are first brought into std::string by the two probeText overloads, wide
 * ones being converted to UTF-8. Each path ends in writeLine, the one place that touches the
 * stream.
 */
#include "tools/vux-probe/probe_sink.h"

#include <nlohmann/json.hpp>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/log_record.h"
#include "core/message_record.h"
#include "core/protocol_record.h"
#include "core/session_codes.h"

namespace {

using json = nlohmann::ordered_json;

// The record class an event arrives with. onEventDispatched picks its static_cast by this value.
enum class RecordKind { NONE, LOG, CONTACT, MESSAGE, ACCOUNT };

// The cast that follows is unchecked, so an event code put under the wrong kind would make the
// sink read a record as a class it is not. A new event with a record other than a contact needs
// its own case here.
RecordKind kindOf(std::int32_t code) {
  switch (code) {
    case EVENT_LOG:
      return RecordKind::LOG;
    case EVENT_MESSAGE_RECEIVED:
    case EVENT_INFO_MESSAGE:
    case EVENT_SEND_EMPTY_TEXT:
    case EVENT_SEND_NO_RECIPIENT:
    case EVENT_CONNECTION_LOST_NOTICE:
      return RecordKind::MESSAGE;
    case EVENT_ACCOUNT_INCOMPLETE:
      return RecordKind::ACCOUNT;
    default:
      // Session events not listed above count as contact records. Other codes get NONE, and their
      // line carries just the code, the protocol and a name if there is one.
      return isSessionEvent(code) ? RecordKind::CONTACT : RecordKind::NONE;
  }
}

// An empty value leaves the key out instead of writing "", so a reader must take a missing key as
// empty.
void putText(json& line, const char* key, const std::string& value) {
  if (!value.empty()) line[key] = value;
}

// With statusAlways a status of 0 is written too, as contact events need it. Messages pass false,
// and there a missing "status" means 0.
void putContact(json& line, const CContactRecord& contact, bool statusAlways) {
  putText(line, "contactId", probeText(contact.getContactId()));
  // "name" names the event until the record brings a name of its own; readers that need the
  // event go by its code.
  putText(line, "name", probeText(contact.getName()));
  putText(line, "group", probeText(contact.getGroupName()));
  putText(line, "groupId", probeText(contact.getGroupId()));
  if (statusAlways || contact.getStatus() != 0) line["status"] = contact.getStatus();
  putText(line, "statusText", probeText(contact.getStatusText()));
}

// Writes one code point in one to four bytes, the lead byte giving the length and each following
// byte carrying six bits. U+20AC takes three: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2
// 82 AC. The caller must keep surrogates out, since they have no valid UTF-8 form.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string probeText(const CByteString& bytes) {
  // Bytes that are not UTF-8 are replaced when the line is written.
  return std::string(bytes.data(), static_cast<std::size_t>(bytes.length()));
}

std::string probeText(const CWString& units) {
  std::string out;
  const std::int32_t n = units.length();
  const char16_t* u = units.data();
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint32_t c = u[i];
    // Testing i + 1 < n first keeps a high surrogate at the very end from reading past the text.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
      // Each half of a pair gives ten bits. D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600, and the extra ++i skips the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(u[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner becomes the replacement character U+FFFD, and the unit
      // after it is still read on its own.
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

const char* CProbeSink::eventName(std::int32_t code) {
  switch (code) {
// The case label and the returned text come from the same token, so a name cannot drift from its
// code. A code missing from the list still gets its line, but without the enumerator's name.
#define VUX_EVENT_NAME(e) \
  case e:                 \
    return #e;
    VUX_EVENT_NAME(EVENT_LOG)
    VUX_EVENT_NAME(EVENT_CONTACT_ADDED)
    VUX_EVENT_NAME(EVENT_CONTACT_REMOVED)
    VUX_EVENT_NAME(EVENT_MESSAGE_RECEIVED)
    VUX_EVENT_NAME(EVENT_CONTACT_STATUS_CHANGED)
    VUX_EVENT_NAME(EVENT_CONNECTION_LOST)
    VUX_EVENT_NAME(EVENT_CONNECTED)
    VUX_EVENT_NAME(EVENT_INFO_MESSAGE)
    VUX_EVENT_NAME(EVENT_DISCONNECTED)
    VUX_EVENT_NAME(EVENT_AUTHORIZATION_REQUEST)
    VUX_EVENT_NAME(EVENT_AUTHORIZATION_ACCEPT)
    VUX_EVENT_NAME(EVENT_AUTHORIZATION_DENY)
    VUX_EVENT_NAME(EVENT_CONTACT_SUBSCRIBED)
    VUX_EVENT_NAME(EVENT_CONTACT_RENAMED)
    VUX_EVENT_NAME(EVENT_GROUP_ADDED)
    VUX_EVENT_NAME(EVENT_CONTACT_BLOCKED)
    VUX_EVENT_NAME(EVENT_CONTACT_ALLOWED)
    VUX_EVENT_NAME(EVENT_ACCOUNT_INCOMPLETE)
    VUX_EVENT_NAME(EVENT_SEND_EMPTY_TEXT)
    VUX_EVENT_NAME(EVENT_SEND_NO_RECIPIENT)
    VUX_EVENT_NAME(EVENT_ADD_CONTACT_INVALID)
    VUX_EVENT_NAME(EVENT_REMOVE_CONTACT_INVALID)
    VUX_EVENT_NAME(EVENT_RENAME_CONTACT_NO_ID)
    VUX_EVENT_NAME(EVENT_RENAME_CONTACT_NO_NAME)
    VUX_EVENT_NAME(EVENT_CONTACT_ALREADY_LISTED)
    VUX_EVENT_NAME(EVENT_SSI_ADD_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_ADD_WITH_AUTH_GROUP_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_REMOVE_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_REMOVE_GROUP_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_RENAME_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_ADD_GROUP_FAILED)
    VUX_EVENT_NAME(EVENT_SSI_ADD_GROUP_UPDATE_FAILED)
    VUX_EVENT_NAME(EVENT_CONNECTION_LOST_NOTICE)
    VUX_EVENT_NAME(EVENT_SSI_ADD_WITH_AUTH_FAILED)
    VUX_EVENT_NAME(EVENT_SIGNED_IN_ELSEWHERE)
    VUX_EVENT_NAME(EVENT_CONTACT_ADD_FAILED)
    VUX_EVENT_NAME(EVENT_GROUP_LISTED)
    VUX_EVENT_NAME(EVENT_CONTACT_UNSUBSCRIBED)
    VUX_EVENT_NAME(EVENT_MISSED_MESSAGES)
    VUX_EVENT_NAME(EVENT_STATUS_TEXT_CHANGED)
#undef VUX_EVENT_NAME
    default:
      return "";
  }
}

void CProbeSink::onEventDispatched(CProtocolRecord& record) {
  const std::int32_t code = record.getEventCode();
  json line;
  // The ordered JSON type keeps keys in the order they are first set, so the code leads the line.
  // A contact's own name later replaces the value of "name" but not its place.
  line["event"] = code;
  const char* name = eventName(code);
  if (*name != '\0') line["name"] = name;
  line["protocol"] = record.getProtocol();
  switch (kindOf(code)) {
    case RecordKind::LOG:
      putText(line, "text", probeText(static_cast<CLogRecord&>(record).getText()));
      break;
    case RecordKind::CONTACT:
      putContact(line, static_cast<CContactRecord&>(record), true);
      break;
    case RecordKind::MESSAGE: {
      auto& message = static_cast<CMessageRecord&>(record);
      // The message's contact goes through the same helper as a contact event, so both kinds of
      // line share their keys.
      putContact(line, message.getContact(), false);
      putText(line, "text", probeText(message.text()));
      break;
    }
    case RecordKind::ACCOUNT: {
      // An account goes out with its status only: never its password.
      auto& account = static_cast<CConInfo&>(record);
      line["status"] = account.getStatus();
      putText(line, "statusText", probeText(account.getStatusText()));
      break;
    }
    case RecordKind::NONE:
      break;
  }
  // An indent of -1 keeps the object on one line. The replace handler matters because the default
  // one throws on bytes that are not UTF-8, and byte strings reach this point unchecked.
  writeLine(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void CProbeSink::onProtocolConnecting(CConInfo& account) {
  json line;
  line["call"] = "onProtocolConnecting";
  line["protocol"] = account.getProtocol();
  line["status"] = account.getStatus();
  putText(line, "statusText", probeText(account.getStatusText()));
  writeLine(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void CProbeSink::showAuthorizationFailedReport(CContactRecord& record) {
  json line;
  line["call"] = "showAuthorizationFailedReport";
  line["protocol"] = record.getProtocol();
  // No record text goes into this line, so the default handling of bad UTF-8 is enough.
  writeLine(line.dump());
}

void CProbeSink::showNetworkErrorReport() {
  json line;
  line["call"] = "showNetworkErrorReport";
  writeLine(line.dump());
}

void CProbeSink::writeError(const std::string& text) {
  json line;
  line["error"] = text;
  writeLine(line.dump(-1, ' ', false, json::error_handler_t::replace));
}

void CProbeSink::writeLine(const std::string& text) {
  // Line breaks inside texts have been escaped by dump, so this one alone ends the object.
  out << text << '\n';
  out.flush();
}
