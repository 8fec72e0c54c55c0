/*
 * Runs one chat session as an exchange of XML: connect opens the socket, onConnected sends the
 * stream header, and then the reader drives the login by calling sendPreAuth and sendAuth as the
 * server's answers arrive. Stanzas are built piece by piece in the shared buffer output and leave
 * through flushOutput, which empties it for the next one. Roster changes also wait in
 * pendingChanges until the server confirms their id. Failures meet in setDisconnectReason, which
 * tells the hub once.
 */
#include "protocols/jabber/jabber_protocol.h"

#include <cstring>
#include <new>

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_hub.h"
#include "core/sha1.h"
#include "protocols/jabber/jabber_stream_parser.h"
#include "protocols/jabber/jabber_text.h"

namespace {

constexpr int32_t outputSize = 1500;
constexpr int32_t loginBytes = 320;

CByteString textOf(const char* text) { return CByteString::fromCString(text); }

CSocketConnection* defaultConnection(CConnectionEventSink* sink, int32_t chunkSize) {
  return createSocketConnection(sink, chunkSize);
}

// The show element (or its absence) of each status, and whether the status text goes in.
struct PresenceForm {
  const char* plain;       // setStatus
  const char* beforeText;  // setStatusWithText: up to the text
  const char* afterText;
};

// The status value itself is the row index, so the rows must stay in the numeric order of the
// status constants, from STATUS_OFFLINE up to STATUS_INVISIBLE. The offline row has no text form,
// which setStatusWithText checks for.
const PresenceForm* presenceForm(int32_t status) {
  static const PresenceForm forms[] = {
      {"<presence type=\"unavailable\"><status>Logged out</status></presence>", nullptr, nullptr},
      {"<presence><status>Logged in</status><priority>5</priority></presence>",
       "<presence><status>", "</status><priority>5</priority></presence>"},
      {"<presence><show>dnd</show><priority>5</priority></presence>",
       "<presence><show>dnd</show><status>", "</status><priority>5</priority></presence>"},
      {"<presence><show>chat</show><priority>5</priority></presence>",
       "<presence><show>chat</show><status>", "</status><priority>5</priority></presence>"},
      {"<presence><show>xa</show><priority>5</priority></presence>",
       "<presence><show>xa</show><status>", "</status><priority>5</priority></presence>"},
      {"<presence><show>away</show><priority>5</priority></presence>",
       "<presence><show>away</show><status>", "</status><priority>5</priority></presence>"},
      {"<presence type=\"invisible\"><priority>5</priority></presence>",
       "<presence type=\"invisible\"><status>", "</status><priority>5</priority></presence>"},
  };
  if (status < STATUS_OFFLINE || status > STATUS_INVISIBLE) return nullptr;
  return &forms[status];
}

}  // namespace

CJabberProtocol::CJabberProtocol(CSessionHub* sessionHub, ConnectionMaker maker)
    : hub(sessionHub), makeConnection(maker != nullptr ? maker : defaultConnection) {}

// The login is lowered before anything is derived from it, because serverDomain, userName and the
// reader read it back from the account. The account is borrowed: the destructor does not delete
// it, so it has to outlive the session.
bool CJabberProtocol::init(CConInfo* conInfo) {
  account = conInfo;
  CByteStringBuf<loginBytes> login;
  login.assign(account->getLogin());
  login.toLowerAscii();
  account->setLogin(login);
  output = newByteString(outputSize);
  return output != nullptr;
}

CImProtocol* createJabberProtocol(CSessionHub* hub, CConInfo* account) {
  auto* session = new (std::nothrow) CJabberProtocol(hub);
  if (session == nullptr) return nullptr;
  if (!session->init(account)) {
    delete session;
    return nullptr;
  }
  return session;
}

// The array holds bare pointers to records the session owns, so each unanswered change is deleted
// by hand. top() is the last index, -1 when empty, and the loop then does not run.
CJabberProtocol::~CJabberProtocol() {
  for (int32_t i = 0; i <= pendingChanges.top(); ++i) delete pendingChanges.at(i);
  pendingChanges.resize(0);
  delete output;
  delete connection;
  delete reader;
}

void CJabberProtocol::serverDomain(CByteString& out) const {
  const CByteString& login = account->getLogin();
  int32_t at = login.findChar('@');
  if (at < 0)
    out.assign(account->getHost());
  else
    out.assign(login.midFrom(at + 1));
}

void CJabberProtocol::userName(CByteString& out) const {
  const CByteString& login = account->getLogin();
  int32_t at = login.findChar('@');
  out.assign(at < 0 ? login : login.left(at));
}

// Google Talk is encrypted whatever the account setting says. connect uses this to turn on SSL and
// sendAuth to decide whether a plain password may be sent, so the two must agree.
bool CJabberProtocol::isSecure() const {
  return account->getUseSsl() || account->getProtocol() == PROTOCOL_GOOGLE_TALK;
}

int32_t CJabberProtocol::getPendingCount() const { return pendingChanges.top() + 1; }

// ---- connection -------------------------------------------------------------------------

void CJabberProtocol::connect() {
  if (connection == nullptr) {
    connection = makeConnection(this, chunkSize);
    if (connection == nullptr) {
      setDisconnectReason(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
      return;
    }
  }
  connection->setHost(account->getHost());
  connection->setPort(account->getPort());
  if (isSecure()) connection->useSsl();
  // A connection that cannot be opened reports that later through its sink, like any other
  // failed connect.
  connection->open();
  // The reader's parser holds the state of its stream, so each connect starts with a new one,
  // while the connection is kept. It is created after the connection because its constructor
  // copies the connection pointer.
  delete reader;
  reader = CJabberStreamParser::create(this);
  if (reader == nullptr) {
    connection->close();
    setDisconnectReason(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  }
}

// The root element is left open: it lasts for the whole session and the stanzas are its children.
// It names the login's domain, which can differ from the host the socket connects to. The server's
// own root element then makes the reader call sendPreAuth.
void CJabberProtocol::onConnected() {
  CByteStringBuf<loginBytes> domain;
  serverDomain(domain);
  appendOutput(
      "<?xml version=\"1.0\"?><stream:stream xmlns:stream=\"http://etherx.jabber.org/streams\" "
      "xmlns=\"jabber:client\" to=\"");
  appendEscaped(domain);
  appendOutput("\">");
  flushOutput();
}

void CJabberProtocol::onEvent(int32_t kind, int32_t reason) {
  setDisconnectReason(reason == CONNECTION_EVENT_NETWORK_LOST
                          ? DISCONNECTION_STATUS_GPRS_ERROR
                          : DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
}

void CJabberProtocol::onResolved(uint32_t) {}

void CJabberProtocol::onData(const CByteString& piece) {
  if (reader == nullptr) return;
  if (reader->parse(piece) != 0) {
    // Expat takes nothing more of this stream, so the session could only look connected
    // while hearing nothing; end it and let the hub reconnect.
    if (connection != nullptr) connection->close();
    setDisconnectReason(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  }
}

void CJabberProtocol::onByte(uint8_t) {}

int32_t CJabberProtocol::getDisconnectReason() { return disconnectReason; }

// The first reason wins: after a refused login, a later connection event cannot turn the reason
// into a reconnect, and the hub is not told twice. The reader can get here from inside parse and
// goes on using its members afterwards, so the hub must not delete the session during this call.
void CJabberProtocol::setDisconnectReason(int32_t status) {
  if (disconnectReason != DISCONNECTION_STATUS_NONE) return;
  disconnectReason = status;
  hub->onSessionDisconnected();
}

// ---- login --------------------------------------------------------------------------------

void CJabberProtocol::sendPreAuth() {
  CByteStringBuf<loginBytes> user;
  userName(user);
  appendOutput("<iq type=\"get\" id=\"VuxPreauth\"><query xmlns=\"jabber:iq:auth\"><username>");
  appendEscaped(user);
  appendOutput("</username></query></iq>");
  flushOutput();
}

// The reader calls this once the server has listed its fields. A digest is preferred, and the
// password itself is sent only when no digest is offered and the link is encrypted. With neither
// offered, the request carries just the user name and resource.
void CJabberProtocol::sendAuth(const CByteString& streamId, uint32_t offeredCredentials) {
  const CByteString& password = account->getPassword();
  bool digest = (offeredCredentials & OFFER_DIGEST) != 0;
  bool plain = !digest && (offeredCredentials & OFFER_PASSWORD) != 0;
  if (plain && !isSecure()) {
    // The password would cross the network readable by anyone on the way.
    if (connection != nullptr) connection->close();
    setDisconnectReason(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
    return;
  }
  CByteStringBuf<loginBytes> domain, user;
  serverDomain(domain);
  userName(user);
  appendOutput("<iq type=\"set\" id=\"Vuxauth\" to=\"");
  appendEscaped(domain);
  appendOutput("\"><query xmlns=\"jabber:iq:auth\"><username>");
  appendEscaped(user);
  appendOutput("</username>");
  if (digest) {
    // The digest is over the raw stream id and password, whatever their length.
    CByteString* input = newByteString(streamId.length() + password.length());
    if (input != nullptr) {
      // The alias writes into the buffer of input, so the hash below sees both parts joined; the
      // protocol fixes their order, stream id first.
      CByteString writer = CByteString::aliasOf(*input);
      writer.append(streamId);
      writer.append(password);
      CByteStringBuf<48> hex;
      CSha1::hexDigest(*input, hex);
      delete input;
      appendOutput("<digest>");
      appendOutput(hex);
      appendOutput("</digest>");
    }
  } else if (plain) {
    appendOutput("<password>");
    appendEscaped(password);
    appendOutput("</password>");
  }
  appendOutput("<resource>Vux</resource></query></iq>");
  flushOutput();
}

// ---- presence and messages ----------------------------------------------------------------

void CJabberProtocol::setStatus(int32_t status) {
  const PresenceForm* form = presenceForm(status);
  if (form == nullptr) return;
  appendOutput(form->plain);
  flushOutput();
}

void CJabberProtocol::setStatusWithText(int32_t status, const CByteString& text) {
  const PresenceForm* form = presenceForm(status);
  if (form == nullptr) return;
  if (text.length() == 0 || form->beforeText == nullptr) {
    setStatus(status);
    return;
  }
  appendOutput(form->beforeText);
  // The limit counts escaped bytes: an '&' takes five, so a text made of nothing else is cut after
  // 40 of them.
  appendEscapedCut(text, statusTextBytes);
  appendOutput(form->afterText);
  flushOutput();
}

int32_t CJabberProtocol::sendMessage(const CMessageRecord& message) {
  appendOutput("<message type=\"chat\" to=\"");
  appendEscaped(message.getContact().getContactId());
  appendOutput("\"><body>");
  appendEscaped(message.text());
  appendOutput("</body></message>");
  flushOutput();
  return 1;
}

void CJabberProtocol::sendPresenceTo(const char* type, const CByteString& contactId) {
  appendOutput("<presence type='");
  appendOutput(type);
  appendOutput("' to=\"");
  appendEscaped(contactId);
  appendOutput("\"/>");
  flushOutput();
}

void CJabberProtocol::answerAddRequest(const CContactRecord& request) {
  if (request.getEventCode() == EVENT_AUTHORIZATION_ACCEPT)
    sendPresenceTo("subscribed", request.getContactId());
  else if (request.getEventCode() == EVENT_AUTHORIZATION_DENY)
    sendPresenceTo("unsubscribed", request.getContactId());
}

void CJabberProtocol::requestAuthorization(const CContactRecord& contact) {
  sendPresenceTo("subscribe", contact.getContactId());
}

void CJabberProtocol::keepAlive() {
  // Starts from an empty buffer so that just the newline goes out. White space between stanzas is
  // legal in the stream and has no meaning there.
  jabber_text::clearHeap(output);
  appendOutput("\n");
  flushOutput();
}

CContactArray CJabberProtocol::getGroupList() { return CContactArray(); }

void CJabberProtocol::addGroup(const CContactRecord&) {}
void CJabberProtocol::blockContact(const CContactRecord&) {}
void CJabberProtocol::unblockContact(const CContactRecord&) {}
void CJabberProtocol::reserved16() {}
void CJabberProtocol::reserved17() {}

// ---- roster changes -----------------------------------------------------------------------

void CJabberProtocol::nextRequestId(const char* prefix, CByteString& id) {
  // One counter serves all three prefixes, giving for example add_0, rnm_1, rem_2. The longest id,
  // add_2147483647, has 14 characters and fits the callers' buffers of 15; starting again at 0
  // avoids signed overflow. Prefixes need exactly three letters, because results are told apart by
  // the first four characters.
  id.format("%s_%d"_bs, prefix, changeCounter);
  changeCounter = changeCounter == INT32_MAX ? 0 : changeCounter + 1;
}

// While a change waits, its copy's group id holds the request id, which is how onRosterSetResult
// finds it.
void CJabberProtocol::addPendingChange(const CContactRecord& contact, const CByteString& id) {
  auto* copy = new (std::nothrow) CContactRecord(contact);
  if (copy == nullptr) return;
  copy->setGroupId(id);
  pendingChanges.append(copy);
}

// Adding and renaming send the same request, told apart only by the id's prefix. The server
// replaces its whole roster item with the one sent, so a rename must carry the group as well. The
// change is recorded before it is sent, so the answer can find it.
void CJabberProtocol::sendRosterSet(const CContactRecord& contact, const char* prefix) {
  CByteStringBuf<15> id;
  nextRequestId(prefix, id);
  addPendingChange(contact, id);
  appendOutput("<iq type='set' id=\"");
  appendOutput(id);
  if (account->getProtocol() == PROTOCOL_GOOGLE_TALK)
    appendOutput(
        "\"><query xmlns=\"jabber:iq:roster\" xmlns:gr=\"google:roster\" gr:ext=\"true\"><item ");
  else
    appendOutput("\"><query xmlns=\"jabber:iq:roster\"><item ");
  if (contact.getName().length() > 0) {
    appendOutput("name=\"");
    appendEscapedCut(contact.getName(), rosterTextBytes);
    appendOutput("\" ");
  }
  appendOutput("jid=\"");
  appendEscaped(contact.getContactId());
  appendOutput("\">");
  if (contact.getGroupName().length() > 0) {
    appendOutput("<group>");
    appendEscapedCut(contact.getGroupName(), rosterTextBytes);
    appendOutput("</group>");
  }
  appendOutput("</item></query></iq>");
  flushOutput();
}

void CJabberProtocol::addContact(const CContactRecord& contact) { sendRosterSet(contact, "add"); }

void CJabberProtocol::renameContact(const CContactRecord& contact) {
  sendRosterSet(contact, "rnm");
}

void CJabberProtocol::removeContact(const CContactRecord& contact) {
  CByteStringBuf<15> id;
  nextRequestId("rem", id);
  addPendingChange(contact, id);
  appendOutput("<iq type='set' id=\"");
  appendOutput(id);
  appendOutput("\"><query xmlns=\"jabber:iq:roster\"><item subscription='remove' jid=\"");
  appendEscaped(contact.getContactId());
  appendOutput("\"/></query></iq>");
  flushOutput();
}

void CJabberProtocol::onRosterSetResult(const CByteString& id) {
  for (int32_t i = 0; i <= pendingChanges.top(); ++i) {
    CContactRecord* change = pendingChanges.at(i);
    if (change == nullptr || change->getGroupId().compare(id) != 0) continue;
    // Replaces the borrowed request id before the hub sees the record; the group's name serves as
    // its id.
    change->setGroupId(change->getGroupName());
    if (id.left(4).compare("add_"_bs) == 0) {
      change->setEventCode(EVENT_CONTACT_ADDED);
      sendPresenceTo("subscribe", change->getContactId());
    } else if (id.left(4).compare("rem_"_bs) == 0) {
      change->setEventCode(EVENT_CONTACT_REMOVED);
    } else {
      change->setEventCode(EVENT_CONTACT_RENAMED);
    }
    // Taken out before the hub is called, so that a new change made during the dispatch meets a
    // list without this one. The record itself lives until the delete below.
    pendingChanges.removeAt(i);
    hub->dispatchEvent(*change);
    delete change;
    return;
  }
}

// ---- output -------------------------------------------------------------------------------

void CJabberProtocol::appendOutput(const CByteString& text) {
  if (output == nullptr) return;
  // Growth is a twentieth or up to the size needed, whichever is larger: a 1500-byte buffer that
  // needs 1510 becomes 1575, one that needs 2000 becomes 2000.
  int32_t needed = output->length() + text.length();
  if (needed > output->capacity()) {
    int32_t grown = output->capacity() + output->capacity() / 20;
    if (grown < needed) grown = needed;
    CByteString* bigger = output->growHeap(grown);
    if (bigger == nullptr) return;
    output = bigger;
  }
  CByteString writer = CByteString::aliasOf(*output);
  writer.append(text);
}

void CJabberProtocol::appendOutput(const char* text) { appendOutput(textOf(text)); }

void CJabberProtocol::appendEscaped(const CByteString& text) {
  // start marks the first byte not yet copied. For "a<b" the loop copies "a" and the entity at i =
  // 1 and sets start to 2, and the last line copies "b".
  int32_t start = 0;
  for (int32_t i = 0; i < text.length(); ++i) {
    const char* entity = jabber_text::xmlEntity(*text.at(i));
    if (entity == nullptr) continue;
    appendOutput(text.mid(start, i - start));
    appendOutput(entity);
    start = i + 1;
  }
  appendOutput(text.midFrom(start));
}

void CJabberProtocol::appendEscapedCut(const CByteString& text, int32_t limit) {
  appendEscaped(text.left(jabber_text::escapedFitLength(text.data(), text.length(), limit)));
}

// Clears the buffer even without a connection, so an unsent stanza does not end up in front of the
// next one. Since it is also cleared right after send, send must be done with the bytes when it
// returns.
void CJabberProtocol::flushOutput() {
  if (output == nullptr) return;
  if (output->length() > 0 && connection != nullptr) connection->send(*output);
  jabber_text::clearHeap(output);
}
