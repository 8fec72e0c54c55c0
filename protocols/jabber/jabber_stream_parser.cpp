/*
 * Turns the server's byte stream into login steps and hub events. parse feeds Expat, whose
 * callbacks keep a stack of the open elements; start tags choose the stanza being read (state),
 * character data is gathered in heap strings, and end tags act on the result. loginStep runs
 * beside this and admits a login answer only when it is due, and the session is called back to
 * send the next request. The first failure is kept and ends the reader for good; a new stream
 * needs a new reader.
 */
#include "protocols/jabber/jabber_stream_parser.h"

#include <cstring>
#include <new>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/im_protocol.h"
#include "core/message_record.h"
#include "core/session_hub.h"
#include "core/socket_connection.h"
#include "core/text_conversion.h"
#include "core/wide_string.h"
#include "protocols/jabber/jabber_protocol.h"
#include "protocols/jabber/jabber_text.h"

namespace {

// The starting capacity of text and scratch, and also the most that is kept of a group name, a
// show or status text, a stream id or a request id.
constexpr int32_t bufferSize = 1500;
constexpr int32_t rosterTextBytes = 100;
constexpr int32_t groupBytes = 50;
constexpr int32_t contactIdBytes = 320;
constexpr int32_t statusUnits = 255;

CByteString viewOf(const char* text) { return CByteString::fromCString(text); }

bool sameText(const CByteString& a, const char* b) { return a.compare(viewOf(b)) == 0; }

bool startsWith(const CByteString& text, const char* prefix) {
  int32_t n = static_cast<int32_t>(std::strlen(prefix));
  return text.length() >= n && text.left(n).compare(CByteString::fromChars(prefix, n)) == 0;
}

}  // namespace

// The connection pointer is copied once, so the session must have its connection before it makes a
// reader.
CJabberStreamParser::CJabberStreamParser(CJabberProtocol* owner)
    : session(owner),
      hub(owner->getHub()),
      account(owner->getAccount()),
      connection(owner->getConnection()) {}

CJabberStreamParser* CJabberStreamParser::create(CJabberProtocol* session) {
  auto* reader = new (std::nothrow) CJabberStreamParser(session);
  if (reader == nullptr) return nullptr;
  if (!reader->init()) {
    delete reader;
    return nullptr;
  }
  return reader;
}

bool CJabberStreamParser::init() {
  text = newByteString(bufferSize);
  scratch = newByteString(bufferSize);
  streamId = newByteString(0);
  parser = XML_ParserCreate("UTF-8");
  if (text == nullptr || scratch == nullptr || streamId == nullptr || parser == nullptr)
    return false;
  XML_SetUserData(parser, this);
  XML_SetElementHandler(parser, startHandler, endHandler);
  XML_SetCharacterDataHandler(parser, characterHandler);
  // A server has no business declaring a document type inside a stream; refusing it also
  // keeps entity declarations (and their expansion) out of the parser altogether.
  XML_SetStartDoctypeDeclHandler(parser, doctypeHandler);
#ifdef VUX_EXPAT_HAS_REPARSE_DEFERRAL
  // Deferral waits for the buffered input to grow a lot before it looks at an unfinished tag
  // again; servers send a stanza and then fall silent, so it would sit unread. The quadratic
  // cost deferral guards against is bounded here by maxPendingBytes instead.
  XML_SetReparseDeferralEnabled(parser, XML_FALSE);
#endif
  return true;
}

CJabberStreamParser::~CJabberStreamParser() {
  if (parser != nullptr) XML_ParserFree(parser);
  depth = 0;
  // Must come before text and scratch are deleted, because in the middle of a message it still
  // clears them.
  resetStanza();
  delete statusText;
  delete text;
  delete scratch;
  delete currentMessage;
  delete streamId;
}

int32_t CJabberStreamParser::parse(const CByteString& chunk) {
  if (failure != 0) return failure;
  if (XML_Parse(parser, chunk.data(), chunk.length(), 0) == XML_STATUS_ERROR) {
    // A refusal sets its own code before it stops the parser, and Expat then reports an abort; the
    // test keeps the more telling code.
    if (failure == 0) failure = static_cast<int32_t>(XML_GetErrorCode(parser));
    return failure;
  }
  if (failure != 0) return failure;
  // Bytes that produced no element or text yet sit in Expat's buffer; a peer that never ends
  // a tag must not make it grow for ever.
  pendingBytes += chunk.length();
  if (pendingBytes > maxPendingBytes) {
    failure = PARSE_REFUSED_TOKEN;
    XML_StopParser(parser, XML_FALSE);
  }
  return failure;
}

// Keeps the first code. Expat may still make a few callbacks after a stop, which is why the
// handlers test failure before they act.
void CJabberStreamParser::refuse(int32_t code) {
  if (failure == 0) failure = code;
  XML_StopParser(parser, XML_FALSE);
}

void XMLCALL CJabberStreamParser::startHandler(void* userData, const XML_Char* name,
                                               const XML_Char** attributes) {
  auto* reader = static_cast<CJabberStreamParser*>(userData);
  reader->pendingBytes = 0;
  if (reader->failure == 0) reader->onStartElement(name, attributes);
}

void XMLCALL CJabberStreamParser::endHandler(void* userData, const XML_Char* name) {
  auto* reader = static_cast<CJabberStreamParser*>(userData);
  reader->pendingBytes = 0;
  if (reader->failure == 0) reader->onEndElement(name);
}

void XMLCALL CJabberStreamParser::characterHandler(void* userData, const XML_Char* piece,
                                                   int length) {
  auto* reader = static_cast<CJabberStreamParser*>(userData);
  reader->pendingBytes = 0;
  if (reader->failure == 0) reader->onCharacterData(piece, length);
}

void XMLCALL CJabberStreamParser::doctypeHandler(void* userData, const XML_Char*, const XML_Char*,
                                                 const XML_Char*, int) {
  static_cast<CJabberStreamParser*>(userData)->refuse(PARSE_REFUSED_DOCTYPE);
}

// Names are compared together with their prefix, because a parser from XML_ParserCreate does not
// resolve namespaces.
JabberElement CJabberStreamParser::elementKind(const char* name) {
  static const struct {
    const char* name;
    JabberElement kind;
  } kinds[] = {
      {"stream:stream", ELEMENT_STREAM},
      {"iq", ELEMENT_IQ},
      {"query", ELEMENT_QUERY},
      {"item", ELEMENT_ITEM},
      {"group", ELEMENT_GROUP},
      {"presence", ELEMENT_PRESENCE},
      {"show", ELEMENT_SHOW},
      {"message", ELEMENT_MESSAGE},
      {"body", ELEMENT_BODY},
      {"password", ELEMENT_PASSWORD},
      {"digest", ELEMENT_DIGEST},
      {"html", ELEMENT_HTML},
      {"status", ELEMENT_STATUS},
      {"error", ELEMENT_ERROR},
  };
  for (const auto& k : kinds)
    if (std::strcmp(name, k.name) == 0) return k.kind;
  return ELEMENT_OTHER;
}

// Expat passes names and values in turn, ended by a null pointer. value becomes a view into
// Expat's memory that is valid only during the callback, so whatever is needed later must be
// copied. The result tells a missing attribute from an empty one.
bool CJabberStreamParser::findAttribute(const char** attributes, const char* name,
                                        CByteString& value) {
  for (int32_t i = 0; attributes[i] != nullptr; i += 2) {
    if (std::strcmp(attributes[i], name) == 0) {
      value.initView(attributes[i + 1], static_cast<int32_t>(std::strlen(attributes[i + 1])));
      return true;
    }
  }
  value.initEmptyView();
  return false;
}

int32_t CJabberStreamParser::topElement() const {
  return depth == 0 ? ELEMENT_OTHER : elementStack[depth - 1];
}

// For "u@host/home" the search starts at index 1 and finds the slash at 5 of the remainder, so
// left(6) gives "u@host". A slash in first place is not taken as a separator, and a text of up to
// four bytes is returned whole.
CByteString CJabberStreamParser::bareJid(const CByteString& jid) {
  if (jid.length() > 4) {
    int32_t slash = jid.midFrom(1).findChar('/');
    if (slash >= 0) return jid.left(slash + 1);
  }
  return jid;
}

void CJabberStreamParser::keep(CByteString*& heap, const char* bytes, int32_t length,
                               int32_t maxLength) {
  if (!jabber_text::appendBounded(heap, bytes, length, maxLength)) refuse(PARSE_NO_MEMORY);
}

void CJabberStreamParser::onStartElement(const char* name, const char** attributes) {
  // Keeps the push below within the stack; deeper nesting ends the stream instead of losing track
  // of which element is open.
  if (depth == maxDepth) {
    refuse(PARSE_REFUSED_DEPTH);
    return;
  }
  JabberElement kind = elementKind(name);
  elementStack[depth++] = kind;
  switch (kind) {
    case ELEMENT_STREAM:
      // Only the stream's own root element starts the login.
      if (depth == 1) onStreamStart(attributes);
      break;
    case ELEMENT_IQ:
      onIqStart(attributes);
      break;
    case ELEMENT_QUERY:
      onQueryStart(attributes);
      break;
    case ELEMENT_ITEM:
      onItemStart(attributes);
      break;
    case ELEMENT_GROUP:
      if (state == PARSER_ROSTER && currentContact != nullptr) {
        state = PARSER_GROUP;
        jabber_text::clearHeap(text);
      }
      break;
    case ELEMENT_PRESENCE:
      onPresenceStart(attributes);
      break;
    case ELEMENT_MESSAGE:
      onMessageStart(attributes);
      break;
    case ELEMENT_PASSWORD:
      if (state == PARSER_AUTH_FIELDS) offeredCredentials |= OFFER_PASSWORD;
      break;
    case ELEMENT_DIGEST:
      if (state == PARSER_AUTH_FIELDS) offeredCredentials |= OFFER_DIGEST;
      break;
    case ELEMENT_HTML:
      // A message may repeat its text as XHTML in a second body element; the flag keeps that copy
      // from being added to the plain one.
      insideHtml = true;
      break;
    case ELEMENT_SHOW:
    case ELEMENT_STATUS:
      // Their text is gathered whole: Expat splits character data at chunk and entity
      // boundaries, so a piece alone says nothing.
      if (state == PARSER_PRESENCE) jabber_text::clearHeap(scratch);
      break;
    default:
      break;
  }
}

void CJabberStreamParser::onStreamStart(const char** attributes) {
  CByteString id;
  findAttribute(attributes, "id", id);
  jabber_text::clearHeap(streamId);
  // Kept as received (the digest is over these bytes); a server has no reason to send more.
  keep(streamId, id.data(), id.length(), bufferSize);
  loginStep = LOGIN_PREAUTH;
  session->sendPreAuth();
}

// An answer without a sender counts as coming from the account's own server. Otherwise the sender
// must be the server's domain or the account's own id without resource, in any letter case. This
// keeps a stanza from another sender from passing as a login or roster answer just because its id
// matches.
bool CJabberStreamParser::isOwnServer(const char** attributes) const {
  CByteString from;
  if (!findAttribute(attributes, "from", from)) return true;
  CByteString bare = bareJid(from);
  CByteStringBuf<contactIdBytes> domain, own;
  session->serverDomain(domain);
  session->userName(own);
  own.appendChar('@');
  own.append(domain);
  return jabber_text::equalsIgnoreCase(bare, domain) || jabber_text::equalsIgnoreCase(bare, own);
}

// Recognises answers by the ids put in the requests. An accepted login answer moves loginStep on,
// from LOGIN_PREAUTH to LOGIN_AUTH, LOGIN_ROSTER and LOGIN_DONE, so a repeated or early one is
// ignored; a refused login goes straight to LOGIN_DONE. What follows from the answer is done in
// onIqEnd, when the whole stanza has been read.
void CJabberStreamParser::onIqStart(const char** attributes) {
  if (state != PARSER_IDLE || currentContact != nullptr) return;
  CByteString type, id;
  findAttribute(attributes, "type", type);
  findAttribute(attributes, "id", id);

  if (sameText(id, "Vuxauth")) {
    if (loginStep != LOGIN_AUTH || !isOwnServer(attributes)) return;
    if (sameText(type, "result")) {
      state = PARSER_AUTH_OK;
      loginStep = LOGIN_ROSTER;
    } else if (sameText(type, "error")) {
      state = PARSER_AUTH_FAILED;
      loginStep = LOGIN_DONE;
    }
  } else if (sameText(id, "VuxPreauth")) {
    if (loginStep != LOGIN_PREAUTH || !isOwnServer(attributes)) return;
    state = PARSER_AUTH_FIELDS;
    loginStep = LOGIN_AUTH;
  } else if (sameText(id, "Vuxroster")) {
    if (loginStep != LOGIN_ROSTER || !isOwnServer(attributes)) return;
    currentContact = new (std::nothrow) CContactRecord(account->getProtocol());
    if (currentContact == nullptr) {
      refuse(PARSE_NO_MEMORY);
      return;
    }
    state = PARSER_ROSTER;
    itemHasJid = false;
    loginStep = LOGIN_DONE;
  } else if (sameText(type, "result") && id.length() > 4 &&
             (startsWith(id, "add_") || startsWith(id, "rem_") || startsWith(id, "rnm_"))) {
    if (!isOwnServer(attributes)) return;
    jabber_text::clearHeap(scratch);
    // The id is copied because the attribute is gone by the time onIqEnd passes it on.
    keep(scratch, id.data(), id.length(), bufferSize);
    state = PARSER_ROSTER_SET_RESULT;
  }
}

void CJabberStreamParser::onQueryStart(const char** attributes) {
  // Only the roster and auth states have a namespace that fits. Any other query sets the mark, and
  // its end tag then resets to PARSER_IDLE, so the closing iq does nothing.
  CByteString xmlns;
  bool fits = false;
  if (findAttribute(attributes, "xmlns", xmlns)) {
    if (state == PARSER_ROSTER) fits = sameText(xmlns, "jabber:iq:roster");
    if (state == PARSER_AUTH_FAILED || state == PARSER_AUTH_FIELDS)
      fits = sameText(xmlns, "jabber:iq:auth");
  }
  if (!fits) queryMismatch = true;
}

void CJabberStreamParser::onItemStart(const char** attributes) {
  if (state != PARSER_ROSTER || currentContact == nullptr) return;
  CByteString jid, name;
  itemHasJid = findAttribute(attributes, "jid", jid);
  if (!itemHasJid) return;
  // The one record made in onIqStart serves the whole roster, so it is emptied of the previous
  // item first.
  currentContact->clear();
  CByteString id = jid.left(jabber_text::utf8FitLength(jid.data(), jid.length(), rosterTextBytes));
  currentContact->setContactId(id);
  if (findAttribute(attributes, "name", name) && name.length() > 0)
    currentContact->setName(
        name.left(jabber_text::utf8FitLength(name.data(), name.length(), rosterTextBytes)));
  else
    currentContact->setName(id);
}

void CJabberStreamParser::onPresenceStart(const char** attributes) {
  if (state != PARSER_IDLE || currentContact != nullptr) return;
  CByteString from, type;
  if (!findAttribute(attributes, "from", from)) return;
  int32_t status = STATUS_ONLINE;
  int32_t event = EVENT_CONTACT_STATUS_CHANGED;
  // No type attribute means the contact is available, so the defaults above stand. Types not
  // listed are left alone: state stays PARSER_IDLE and their show and status elements are ignored.
  if (!findAttribute(attributes, "type", type)) {
  } else if (sameText(type, "unavailable")) {
    status = STATUS_OFFLINE;
  } else if (sameText(type, "subscribe")) {
    event = EVENT_AUTHORIZATION_REQUEST;
  } else if (sameText(type, "subscribed")) {
    event = EVENT_CONTACT_SUBSCRIBED;
  } else if (sameText(type, "unsubscribed")) {
    event = EVENT_CONTACT_UNSUBSCRIBED;
  } else {
    return;
  }
  if (!contactForJid(from)) return;
  moveStatusText();
  currentContact->setStatus(status);
  currentContact->setEventCode(event);
  state = PARSER_PRESENCE;
}

void CJabberStreamParser::onMessageStart(const char** attributes) {
  if (state != PARSER_IDLE || currentContact != nullptr) return;
  CByteString from, type;
  if (!findAttribute(attributes, "from", from)) return;
  if (findAttribute(attributes, "type", type) && type.length() > 0 && !sameText(type, "chat") &&
      !sameText(type, "normal"))
    return;
  // Set before the record is made, so that resetStanza inside contactForJid also clears what a
  // message may have left.
  state = PARSER_MESSAGE;
  if (!contactForJid(from)) state = PARSER_IDLE;
}

// Starts a stanza with a fresh record whose id is the sender without resource, in lower case, so
// that forms differing in case give one contact. An empty id or one over 320 bytes is left unset,
// and the result is still true.
bool CJabberStreamParser::contactForJid(const CByteString& jid) {
  resetStanza();
  jabber_text::clearHeap(text);
  jabber_text::clearHeap(scratch);
  currentContact = new (std::nothrow) CContactRecord(account->getProtocol());
  if (currentContact == nullptr) {
    refuse(PARSE_NO_MEMORY);
    return false;
  }
  CByteString bare = bareJid(jid);
  if (bare.length() >= 1 && bare.length() <= contactIdBytes) {
    CByteStringBuf<320> id;
    id.assign(bare);
    id.toLowerAscii();
    currentContact->setContactId(id);
  }
  return true;
}

// Expat may deliver one text in several pieces, so each is appended. Testing the innermost element
// leaves out the text of children nested in a body or status.
void CJabberStreamParser::onCharacterData(const char* piece, int32_t length) {
  switch (state) {
    case PARSER_GROUP:
      keep(text, piece, length, bufferSize);
      break;
    case PARSER_PRESENCE:
      if (topElement() == ELEMENT_STATUS || topElement() == ELEMENT_SHOW)
        keep(scratch, piece, length, bufferSize);
      break;
    case PARSER_MESSAGE:
      if (topElement() == ELEMENT_BODY && currentContact != nullptr && !insideHtml)
        keep(text, piece, length, maxBodyBytes);
      break;
    default:
      break;
  }
}

void CJabberStreamParser::onEndElement(const char* name) {
  if (depth == 0) return;
  int32_t top = elementStack[depth - 1];
  if (top == elementKind(name)) {
    switch (top) {
      case ELEMENT_IQ:
        onIqEnd();
        break;
      case ELEMENT_QUERY:
        if (queryMismatch) {
          resetStanza();
          state = PARSER_IDLE;
        }
        queryMismatch = false;
        break;
      case ELEMENT_ITEM:
        if (state == PARSER_ROSTER) onItemEnd();
        break;
      case ELEMENT_GROUP:
        if (state == PARSER_GROUP) onGroupEnd();
        break;
      case ELEMENT_SHOW:
        if (state == PARSER_PRESENCE) onShowEnd();
        break;
      case ELEMENT_STATUS:
        if (state == PARSER_PRESENCE) onStatusEnd();
        break;
      case ELEMENT_PRESENCE:
        if (state == PARSER_PRESENCE) onPresenceEnd();
        break;
      case ELEMENT_MESSAGE:
        if (state == PARSER_MESSAGE && currentContact != nullptr) onMessageEnd();
        break;
      case ELEMENT_HTML:
        insideHtml = false;
        break;
      default:
        break;
    }
  }
  --depth;
}

void CJabberStreamParser::onIqEnd() {
  switch (state) {
    case PARSER_AUTH_OK:
      // The hub hears of the login before the roster is requested, so the contacts follow the
      // connected event. The request goes straight to the connection, not through the session's
      // output buffer.
      postOwnEvent(EVENT_CONNECTED);
      connection->send(
          "<iq type=\"get\" id=\"Vuxroster\"><query xmlns=\"jabber:iq:roster\"/></iq>"_bs);
      break;
    case PARSER_AUTH_FAILED:
      session->setDisconnectReason(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
      break;
    case PARSER_ROSTER:
      // Own presence is announced only after the roster has been handled, because servers answer
      // it with the contacts' presence, which then finds the contacts already reported.
      if (account->getStatusText().length() > 0)
        session->setStatusWithText(account->getStatus(), account->getStatusText());
      else
        session->setStatus(account->getStatus());
      break;
    case PARSER_ROSTER_SET_RESULT:
      session->onRosterSetResult(*scratch);
      break;
    case PARSER_AUTH_FIELDS:
      session->sendAuth(*streamId, offeredCredentials);
      break;
    default:
      break;
  }
  resetStanza();
  state = PARSER_IDLE;
}

void CJabberStreamParser::onItemEnd() {
  if (currentContact == nullptr || !itemHasJid) return;
  currentContact->setEventCode(EVENT_CONTACT_ADDED);
  moveStatusText();
  // The hub gets a reference to a record that the next item clears, so it has to copy what it
  // keeps.
  hub->dispatchEvent(*currentContact);
  itemHasJid = false;
}

void CJabberStreamParser::onGroupEnd() {
  CByteString group =
      text->left(jabber_text::utf8FitLength(text->data(), text->length(), groupBytes));
  // Jabber groups have no id of their own, so the name serves as both. With several groups in one
  // item the last one stands.
  currentContact->setGroupName(group);
  currentContact->setGroupId(group);
  state = PARSER_ROSTER;
  jabber_text::clearHeap(text);
  jabber_text::clearHeap(scratch);
}

void CJabberStreamParser::onShowEnd() {
  if (currentContact == nullptr) return;
  // Any other value, such as "chat", leaves the status that onPresenceStart set.
  if (sameText(*scratch, "away"))
    currentContact->setStatus(STATUS_AWAY);
  else if (sameText(*scratch, "xa"))
    currentContact->setStatus(STATUS_NOT_AVAILABLE);
  else if (sameText(*scratch, "dnd"))
    currentContact->setStatus(STATUS_BUSY);
  jabber_text::clearHeap(scratch);
}

void CJabberStreamParser::onStatusEnd() {
  if (sameText(*scratch, "Not Found")) {
    // The server's way of saying that a contact being added does not exist.
    if (currentContact != nullptr && currentContact->getEventCode() == EVENT_CONTACT_UNSUBSCRIBED)
      currentContact->setEventCode(EVENT_CONTACT_ADD_FAILED);
  } else {
    if (statusText == nullptr) statusText = newByteString(0);
    if (statusText == nullptr) {
      refuse(PARSE_NO_MEMORY);
      return;
    }
    keep(statusText, scratch->data(), scratch->length(), maxStatusBytes);
  }
  jabber_text::clearHeap(scratch);
}

// Clears the text after handing it over, so the next contact does not inherit it. The conversion
// goes through a buffer of 255 UTF-16 units.
void CJabberStreamParser::moveStatusText() {
  if (statusText == nullptr || statusText->length() == 0 || currentContact == nullptr) return;
  CWStringBuf<statusUnits> wide;
  utf8ToUtf16(*statusText, wide);
  currentContact->setStatusText(wide);
  jabber_text::clearHeap(statusText);
}

void CJabberStreamParser::onPresenceEnd() {
  moveStatusText();
  hub->dispatchEvent(*currentContact);
  resetStanza();
  state = PARSER_IDLE;
}

void CJabberStreamParser::onMessageEnd() {
  // The message takes its sender from the contact record; resetStanza deletes both after the
  // dispatch.
  currentMessage = new (std::nothrow) CMessageRecord(*currentContact);
  if (currentMessage == nullptr) {
    refuse(PARSE_NO_MEMORY);
    return;
  }
  currentMessage->setText(*text);
  currentMessage->setEventCode(EVENT_MESSAGE_RECEIVED);
  hub->dispatchEvent(*currentMessage);
  resetStanza();
  state = PARSER_IDLE;
}

// Depends on state to know which buffers the stanza used, so callers reset first and set
// PARSER_IDLE afterwards; the other way round, currentMessage would stay allocated.
void CJabberStreamParser::resetStanza() {
  delete currentContact;
  currentContact = nullptr;
  if (state == PARSER_MESSAGE) {
    jabber_text::clearHeap(text);
    jabber_text::clearHeap(scratch);
    delete currentMessage;
    currentMessage = nullptr;
  }
  if (state == PARSER_ROSTER_SET_RESULT) jabber_text::clearHeap(scratch);
}

// Reports something about the account itself, as a contact record carrying its login. The record
// lives on the stack, so the hub may use it only during the call.
void CJabberStreamParser::postOwnEvent(int32_t eventCode) {
  CContactRecord own(account->getProtocol());
  own.setContactId(account->getLogin());
  own.setEventCode(eventCode);
  hub->dispatchEvent(own);
}
