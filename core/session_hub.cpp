/*
 * Runs at most one current session per service and passes what sessions report to the user
 * interface's event sink. User actions are checked and forwarded to the session in the service's
 * slot; refusals and session reports go through dispatchEvent, which calls the sink. Two timers
 * drive the rest: the reconnect check acts on each session's disconnect reason, and the keep-alive
 * calls the sessions regularly. Handlers may open dialogs with nested message loops, so slots are
 * read again after a dispatch, and a session whose event is still on the stack is retired and
 * deleted later from onTimer.
 */
#include "core/session_hub.h"

#include "core/con_info.h"
#include "core/im_protocol.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "platform/kernel/kernel.h"
#include "ui/protocol_event_sink.h"

namespace {

// The reconnect check and the hub's reaction to a reported status visit the services in this
// order, so the last service with a status decides the check's delay.
constexpr std::int32_t reconnectOrder[] = {PROTOCOL_MSN,    PROTOCOL_YAHOO,  PROTOCOL_ICQ,
                                           PROTOCOL_AOL,    PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK};
// Sets only the order of the calls; one timer serves all services.
constexpr std::int32_t keepAliveOrder[] = {PROTOCOL_ICQ,   PROTOCOL_AOL,    PROTOCOL_MSN,
                                           PROTOCOL_YAHOO, PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK};

constexpr std::int32_t LOG_LINE_CAPACITY = 200;

// slots and displayNames are indexed directly by protocol, so a value from outside must pass this
// test first.
bool isService(std::int32_t protocol) { return protocol >= PROTOCOL_ICQ && protocol <= PROTOCOL_GOOGLE_TALK; }

// Counts a dispatch of one service's event for as long as it is on the stack.
class CDepthGuard {
 public:
  // slot is null for a record of no known service; such a dispatch still counts in the total,
  // which holds back deleteRetired.
  CDepthGuard(std::int32_t* slotDepth, std::int32_t& total) : slot(slotDepth), all(total) {
    if (slot != nullptr) ++*slot;
    ++all;
  }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;
  ~CDepthGuard() {
    if (slot != nullptr) --*slot;
    --all;
  }

 private:
  std::int32_t* slot;
  std::int32_t& all;
};

}  // namespace

// logRecord keeps a pointer to statusRecord and noticeRecord is built from it, so statusRecord
// must be initialized before both. Members are initialized in their declaration order in the
// class, not in the order of this list.
CSessionHub::CSessionHub(CContactArray* contactArray, CSettings* settingsStore)
    : statusRecord(PROTOCOL_ICQ),
      logRecord(&statusRecord),
      contacts(contactArray),
      noticeRecord(statusRecord),
      settings(settingsStore) {
  displayNames[PROTOCOL_ICQ].assign(u"ICQ"_ws);
  displayNames[PROTOCOL_AOL].assign(u"AOL"_ws);
  displayNames[PROTOCOL_MSN].assign(u"MSN"_ws);
  displayNames[PROTOCOL_YAHOO].assign(u"Yahoo!"_ws);
  displayNames[PROTOCOL_JABBER].assign(u"Jabber"_ws);
  displayNames[PROTOCOL_GOOGLE_TALK].assign(u"Google Talk"_ws);
  unknownName.assign(u"UNKNOWN"_ws);
  logRecord.setEventCode(EVENT_LOG);
}

CSessionHub::~CSessionHub() {
  // Sessions first, the accounts they read after them: a session may still report a status
  // from its destructor, and that restarts the reconnect check.
  for (Slot& slot : slots) {
    CImProtocol* gone = slot.session;
    slot.session = nullptr;
    delete gone;
  }
  // Retired sessions may share an account with each other, so all of them go before the accounts
  // are deleted below.
  for (std::int32_t i = 0; i <= retired.top(); ++i) {
    Retired* entry = retired.cell(i);
    if (entry == nullptr) continue;
    CImProtocol* gone = entry->session;
    entry->session = nullptr;
    delete gone;
  }
  for (Slot& slot : slots) {
    delete slot.account;
    slot.account = nullptr;
  }
  for (std::int32_t i = 0; i <= retired.top(); ++i) {
    Retired* entry = retired.cell(i);
    if (entry != nullptr && entry->ownsAccount) delete entry->account;
  }
  retired.resize(0);
  // The timers go last: onSessionDisconnected creates a reconnect timer when there is none, so one
  // deleted earlier could be made anew by a session's destructor.
  delete reconnectTimer;
  reconnectTimer = nullptr;
  delete keepAliveTimer;
  keepAliveTimer = nullptr;
}

void CSessionHub::setSessionCreator(std::int32_t protocol, SessionCreator creator) {
  if (Slot* slot = slotOf(protocol)) slot->creator = creator;
}

// Null for protocols outside 1 to 6; callers must test the result.
CSessionHub::Slot* CSessionHub::slotOf(std::int32_t protocol) {
  return isService(protocol) ? &slots[protocol] : nullptr;
}

const CSessionHub::Slot* CSessionHub::slotOf(std::int32_t protocol) const {
  return isService(protocol) ? &slots[protocol] : nullptr;
}

CImProtocol* CSessionHub::session(std::int32_t protocol) const {
  const Slot* slot = slotOf(protocol);
  return slot != nullptr ? slot->session : nullptr;
}

CConInfo* CSessionHub::account(std::int32_t protocol) const {
  const Slot* slot = slotOf(protocol);
  return slot != nullptr ? slot->account : nullptr;
}

bool CSessionHub::anySession() const {
  for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
    if (slots[p].session != nullptr) return true;
  }
  return false;
}

// Stores the account in the settings, then replaces the service's session by a new one. An account
// without login or password is stored too, but ends in EVENT_ACCOUNT_INCOMPLETE and leaves a
// running session alone.
void CSessionHub::connect(const CConInfo& given) {
  if (settings != nullptr) settings->storeAccount(given);
  // The first connect starts the periodic check; after that onTimer keeps it going.
  if (reconnectTimer == nullptr) {
    reconnectTimer = new CTimer(this);
    startReconnectTimer(RECONNECT_CHECK_MS);
  }
  // checkService passes the slot's own account as given. The local copy stays valid for the last
  // call below even if a handler releases that account meanwhile, and it can take an event code.
  CConInfo copy(given);
  if (copy.getLogin().isEmpty() || copy.getPassword().isEmpty()) {
    copy.setEventCode(EVENT_ACCOUNT_INCOMPLETE);
    dispatchEvent(copy);
    return;
  }
  const std::int32_t protocol = copy.getProtocol();
  if (Slot* slot = slotOf(protocol)) {
    closeSession(protocol);
    // A connect made from inside the old session's disconnection event has already replaced it.
    if (slot->session == nullptr) {
      // A reconnection keeps the hub's copy, whose attempts count survives it; the given
      // account has then only reached the settings.
      if (slot->account == nullptr) slot->account = new CConInfo(copy);
      CImProtocol* made = slot->creator != nullptr ? slot->creator(this, slot->account) : nullptr;
      if (made == nullptr) {
        // No session class for this service: hold nothing for it, so it stays disconnected.
        releaseAccount(*slot);
      } else {
        // The slot is filled before connect() runs, so events raised during the connect already
        // find the session through session().
        slot->session = made;
        made->connect();
      }
    }
  }
  if (eventSinkPtr != nullptr) eventSinkPtr->onProtocolConnecting(copy);
}

// Ends the service's session and reports it; without a session nothing happens and no event is
// sent. keepAccount is for a reconnection, which needs the attempts count stored in the account
// copy.
void CSessionHub::disconnect(std::int32_t protocol, bool keepAccount) {
  Slot* slot = slotOf(protocol);
  if (slot == nullptr || slot->session == nullptr) return;
  // The slot is emptied first: a session that reports a status from its destructor must not
  // be asked about it half destroyed.
  CImProtocol* gone = slot->session;
  slot->session = nullptr;
  // The session must be released before the account: a retired entry records slot.account, and
  // releaseAccount searches those entries to see whether the account is still in use.
  releaseSession(*slot, gone);
  if (!keepAccount) releaseAccount(*slot);
  // Sent last, so handlers find the slot empty and dispatchEvent can tell whether another session
  // is left for the keep-alive.
  dispatchProtocolOnly(protocol, EVENT_DISCONNECTED);
}

void CSessionHub::releaseSession(Slot& slot, CImProtocol* gone) {
  if (slot.depth > 0) {
    // The session's own event is still being handled further up the stack (a dialog opened
    // from it runs a nested loop); deleting it here would pull that stack out from under it.
    Retired entry;
    entry.session = gone;
    entry.account = slot.account;
    retired.append(entry);
    return;
  }
  delete gone;
}

// Clears the slot's account and deletes it, or hands it to a retired session that still uses it.
void CSessionHub::releaseAccount(Slot& slot) {
  CConInfo* gone = slot.account;
  slot.account = nullptr;
  if (gone == nullptr) return;
  for (std::int32_t i = 0; i <= retired.top(); ++i) {
    Retired* entry = retired.cell(i);
    if (entry == nullptr || entry->account != gone) continue;
    // A retired session still reads this copy; it goes when that session goes.
    if (!entry->ownsAccount) entry->ownsAccount = true;
    // One owner is enough. After a reconnection two retired sessions can share an account; only
    // the first match is marked, so the account is deleted once.
    return;
  }
  delete gone;
}

// Deletes the sessions that releaseSession put aside. The total depth counts here, not one
// service's, because a nested loop opened for one service can deliver the timer while its dispatch
// is still on the stack.
void CSessionHub::deleteRetired() {
  if (totalDepth > 0 || retired.top() < 0) return;
  // Timer expiries arrive from a message loop. With no dispatch on the stack no session code
  // is on it either, since a session reaches a nested loop only through a dispatch.
  for (std::int32_t i = 0; i <= retired.top(); ++i) {
    Retired* entry = retired.cell(i);
    if (entry == nullptr) continue;
    CImProtocol* gone = entry->session;
    entry->session = nullptr;
    delete gone;
  }
  // A second pass, because several of the sessions deleted above may have read the same account.
  for (std::int32_t i = 0; i <= retired.top(); ++i) {
    Retired* entry = retired.cell(i);
    if (entry != nullptr && entry->ownsAccount) delete entry->account;
  }
  retired.resize(0);
}

// Always returns true, so the result does not tell whether the message went out. Missing text or
// recipient is reported as an event on the caller's own record, whose event code changes; without
// a session the message is dropped silently.
bool CSessionHub::sendMessage(CMessageRecord& message) {
  if (message.text().isEmpty()) {
    message.setEventCode(EVENT_SEND_EMPTY_TEXT);
    dispatchEvent(message);
  } else if (message.getContact().getContactId().isEmpty()) {
    message.setEventCode(EVENT_SEND_NO_RECIPIENT);
    dispatchEvent(message);
  } else if (CImProtocol* target = session(message.getProtocol())) {
    target->sendMessage(message);
  }
  return true;
}

void CSessionHub::answerAddRequest(CContactRecord& request) {
  if (CImProtocol* target = session(request.getProtocol())) target->answerAddRequest(request);
}

// Tells the session first, then records the status in the account copy and the settings. For ICQ
// the text is neither sent nor stored.
void CSessionHub::setStatus(std::int32_t protocol, std::int32_t status, const CByteString& text) {
  Slot* slot = slotOf(protocol);
  if (slot == nullptr || slot->session == nullptr) return;
  if (protocol == PROTOCOL_ICQ) {
    slot->session->setStatus(status);
  } else {
    slot->session->setStatusWithText(status, text);
  }
  // The session may have ended meanwhile; the account copy is what is left to update.
  CConInfo* copy = slot->account;
  if (copy == nullptr) return;
  copy->setStatus(status);
  if (protocol != PROTOCOL_ICQ) copy->setStatusText(text);
  if (settings != nullptr) settings->storeAccount(*copy);
}

void CSessionHub::addContact(CContactRecord& contact) {
  if (contact.getContactId().isEmpty()) {
    contact.setEventCode(EVENT_ADD_CONTACT_INVALID);
    dispatchEvent(contact);
  } else if (CImProtocol* target = session(contact.getProtocol())) {
    target->addContact(contact);
  }
}

void CSessionHub::removeContact(CContactRecord& contact) {
  if (contact.getContactId().isEmpty()) {
    contact.setEventCode(EVENT_REMOVE_CONTACT_INVALID);
    dispatchEvent(contact);
  } else if (CImProtocol* target = session(contact.getProtocol())) {
    target->removeContact(contact);
  }
}

// The id is checked before the name, so a record lacking both reports only the missing id. A valid
// AOL rename is not forwarded and raises no event.
void CSessionHub::renameContact(CContactRecord& contact) {
  if (contact.getContactId().isEmpty()) {
    contact.setEventCode(EVENT_RENAME_CONTACT_NO_ID);
    dispatchEvent(contact);
  } else if (contact.getName().isEmpty()) {
    contact.setEventCode(EVENT_RENAME_CONTACT_NO_NAME);
    dispatchEvent(contact);
  } else if (contact.getProtocol() != PROTOCOL_AOL) {
    if (CImProtocol* target = session(contact.getProtocol())) target->renameContact(contact);
  }
}

// Returns the first listed contact with the same id, or null. Empty cells are skipped, and the
// pointer still belongs to the contact array.
CContactRecord* CSessionHub::findContact(const CContactRecord& record) const {
  if (contacts == nullptr) return nullptr;
  for (std::int32_t i = 0; i <= contacts->top(); ++i) {
    CContactRecord* listed = contacts->cell(i);
    if (listed != nullptr && listed->getContactId() == record.getContactId()) return listed;
  }
  return nullptr;
}

CWString CSessionHub::protocolName(std::int32_t protocol) const {
  if (!isService(protocol)) return unknownName;
  return displayNames[protocol];
}

// The system's ANSI code page, read anew at each call.
std::int32_t CSessionHub::codePage() const { return static_cast<std::int32_t>(GetACP()); }

// Sends an event that carries nothing but a protocol and a code.
void CSessionHub::dispatchProtocolOnly(std::int32_t protocol, std::int32_t code) {
  statusRecord.setProtocol(protocol);
  statusRecord.setEventCode(code);
  // Handlers may run nested loops in which the hub raises further events; each dispatch gets
  // its own record so that a handler reads its own protocol after a dialog returns.
  CContactRecord event(statusRecord);
  event.setEventCode(code);
  dispatchEvent(event);
}

// One logRecord serves every line, so a nested log call overwrites the text an outer handler is
// reading. Its protocol was fixed when the hub was built.
void CSessionHub::log(const CByteString& text) {
  if (eventSinkPtr == nullptr) return;
  logRecord.setText(text);
  logRecord.setEventCode(EVENT_LOG);
  dispatchEvent(logRecord);
}

// Routes a record to the sink by its event code, onEventDispatched first and then the specific
// call. The depth guard covers the whole dispatch, so a disconnect made by a handler retires the
// service's session instead of deleting it.
void CSessionHub::dispatchEvent(CProtocolRecord& record) {
  if (eventSinkPtr == nullptr) return;
  Slot* slot = slotOf(record.getProtocol());
  CDepthGuard guard(slot != nullptr ? &slot->depth : nullptr, totalDepth);
  CProtocolEventSink& sink = *eventSinkPtr;
  const std::int32_t code = record.getEventCode();
  // These casts check nothing: the event code alone says which type the record has. A sender of
  // EVENT_MESSAGE_RECEIVED must pass a CMessageRecord, one of EVENT_CONTACT_ADDED a
  // CContactRecord, and a branch may use only the reference that fits its code.
  auto& contact = static_cast<CContactRecord&>(record);
  auto& message = static_cast<CMessageRecord&>(record);
  switch (code) {
    case EVENT_LOG:
      sink.onEventDispatched(record);
      sink.onLog(static_cast<CLogRecord&>(record));
      return;
    case EVENT_CONTACT_ADDED:
      sink.onEventDispatched(record);
      sink.onContactAdded(contact);
      return;
    case EVENT_CONTACT_REMOVED:
      sink.onEventDispatched(record);
      sink.onContactRemoved(contact);
      return;
    case EVENT_MESSAGE_RECEIVED:
      // Set before the first sink call, so both handlers see the code page.
      message.setCodePage(codePage());
      sink.onEventDispatched(record);
      sink.onMessageReceived(message);
      return;
    case EVENT_CONTACT_STATUS_CHANGED:
      sink.onEventDispatched(record);
      sink.onContactStatusChanged(contact);
      return;
    case EVENT_CONNECTION_LOST: {
      // Read before the sink gets the record, which it may change.
      const std::int32_t protocol = record.getProtocol();
      sink.onEventDispatched(record);
      sink.onProtocolDisconnected(contact);
      sink.onConnectionLost(contact);
      // A fresh copy of the template for each loss, so a report open in a nested loop keeps its
      // own protocol. It travels as a second event, nested inside this one.
      CMessageRecord notice(noticeRecord);
      notice.setProtocol(protocol);
      notice.setEventCode(EVENT_CONNECTION_LOST_NOTICE);
      dispatchEvent(notice);
      return;
    }
    case EVENT_CONNECTED:
      // -1 means that no timer is running; a second service coming online does not restart the
      // current interval.
      if (keepAliveEnabled && keepAliveTimerId == -1) startKeepAliveTimer();
      sink.onEventDispatched(record);
      sink.onProtocolConnected(contact);
      return;
    case EVENT_INFO_MESSAGE:
      sink.onEventDispatched(record);
      sink.showInfoMessage(message);
      return;
    case EVENT_DISCONNECTED:
      // disconnect has emptied the slot by now, so this stops the keep-alive when the last service
      // ends.
      if (!anySession()) stopKeepAliveTimer();
      sink.onEventDispatched(record);
      sink.onProtocolDisconnected(contact);
      return;
    case EVENT_AUTHORIZATION_REQUEST:
      sink.onEventDispatched(record);
      sink.onAuthorizationRequest(contact);
      return;
    case EVENT_CONTACT_RENAMED:
      sink.onEventDispatched(record);
      sink.onContactRenamed(contact);
      return;
    case EVENT_GROUP_ADDED:
      sink.onEventDispatched(record);
      sink.onGroupAdded(contact);
      return;
    case EVENT_CONTACT_BLOCKED:
      sink.onEventDispatched(record);
      sink.onContactBlocked(contact);
      return;
    case EVENT_CONTACT_ALLOWED:
      sink.onEventDispatched(record);
      sink.onContactAllowed(contact);
      return;
    case EVENT_ACCOUNT_INCOMPLETE:
      sink.onEventDispatched(record);
      sink.onAccountIncomplete(static_cast<CConInfo&>(record));
      return;
    case EVENT_CONTACT_ALREADY_LISTED:
      sink.onEventDispatched(record);
      sink.showAlreadyInListMessage(contact);
      return;
    case EVENT_SSI_ADD_FAILED:
    case EVENT_CONTACT_ADD_FAILED:
      sink.onEventDispatched(record);
      sink.showAddContactFailedMessage(contact);
      return;
    case EVENT_CONNECTION_LOST_NOTICE:
      sink.onEventDispatched(record);
      sink.showConnectionLostReport(message);
      return;
    case EVENT_SIGNED_IN_ELSEWHERE:
      sink.onEventDispatched(record);
      sink.showSignedInElsewhereMessage(record.getProtocol());
      return;
    case EVENT_MISSED_MESSAGES: {
      // Gives the contact a name to show before the sink sees it: the one from the contact list,
      // or the id for a peer not listed. The local buffers hold the text apart from the records
      // while setName writes.
      const CContactRecord* listed = findContact(contact);
      if (listed != nullptr) {
        CByteStringBuf<CContactRecord::NAME_CAPACITY> name(listed->getName());
        contact.setName(name);
      } else {
        CByteStringBuf<CContactRecord::CONTACT_ID_CAPACITY> id(contact.getContactId());
        contact.setName(id);
      }
      sink.onEventDispatched(record);
      sink.showMissedMessagesMessage(contact);
      return;
    }
    case EVENT_STATUS_TEXT_CHANGED:
      sink.onEventDispatched(record);
      sink.onStatusTextChanged(contact);
      return;
    default:
      // Codes the user interface has no reaction to (and unknown ones) go no further.
      if (isSessionEvent(code)) sink.onEventDispatched(record);
      return;
  }
}

// Logs every current session's disconnect reason, then picks the delay until the next reconnect
// check.
void CSessionHub::onSessionDisconnected() {
  CByteStringBuf<LOG_LINE_CAPACITY> line;
  line.assign("disconnection reported:"_bs);
  for (std::int32_t protocol : reconnectOrder) {
    const Slot& slot = slots[protocol];
    if (slot.session == nullptr) continue;
    CByteStringBuf<16> name;
    name.assignLowBytes(displayNames[protocol]);
    line.appendFormat(" %S %d"_bs, name, slot.session->getDisconnectReason());
  }
  log(line);
  if (reconnectTimer == nullptr) reconnectTimer = new CTimer(this);
  // Later services overwrite earlier ones. If MSN asks for a reconnection and Jabber reports a
  // failed authorization, the delay is RECONNECT_SOON_MS; with the reasons exchanged it is
  // RECONNECT_CHECK_MS. A session without a reason leaves the delay as it was.
  std::int32_t delay = 0;
  for (std::int32_t protocol : reconnectOrder) {
    const Slot& slot = slots[protocol];
    if (slot.session == nullptr || slot.account == nullptr) continue;
    switch (slot.session->getDisconnectReason()) {
      case DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT:
        delay = RECONNECT_CHECK_MS;
        break;
      case DISCONNECTION_STATUS_DISCONNECT:
      case DISCONNECTION_STATUS_AUTHORIZATION_FAILED:
      case DISCONNECTION_STATUS_OTHER_LOGIN:
      case DISCONNECTION_STATUS_GPRS_ERROR:
        delay = RECONNECT_SOON_MS;
        break;
      default:
        break;
    }
  }
  // The check runs for the rest of the program; a report from a session that is no longer in
  // its slot must not leave it stopped.
  startReconnectTimer(delay != 0 ? delay : RECONNECT_CHECK_MS);
}

// Repeating the current setting does nothing. Switched on without a session, the timer waits for
// EVENT_CONNECTED.
void CSessionHub::setKeepAlive(bool on) {
  if (on && !keepAliveEnabled) {
    if (keepAliveTimer == nullptr) keepAliveTimer = new CTimer(this);
    keepAliveEnabled = true;
    if (anySession()) startKeepAliveTimer();
  } else if (!on && keepAliveEnabled) {
    stopKeepAliveTimer();
  }
  keepAliveEnabled = on;
}

void CSessionHub::onTimer(std::uint32_t timerId) {
  deleteRetired();
  // In 64 bits the id 0xFFFFFFFF stays 4294967295 and cannot match the -1 that stands for no
  // timer.
  const std::int64_t id = timerId;
  if (id == reconnectTimerId) {
    // Cleared before the check, so the same id arriving in a nested loop does not start a second
    // check inside this one.
    reconnectTimerId = -1;
    runReconnectCheck();
    startReconnectTimer(RECONNECT_CHECK_MS);
  }
  if (id == keepAliveTimerId) {
    // Cleared first, so runKeepAlive can see whether a connection made during its calls has
    // already started the timer again.
    keepAliveTimerId = -1;
    if (keepAliveEnabled) runKeepAlive();
  }
}

void CSessionHub::runReconnectCheck() {
  log("reconnect check"_bs);
  for (std::int32_t protocol : reconnectOrder) {
    // Tested right before each call, since the check of an earlier service can run handlers that
    // end this one.
    if (slots[protocol].session != nullptr) checkService(protocol);
  }
}

// Acts on one session's disconnect reason; the slot must hold a session. The reason is read up
// front because disconnect may delete the session.
void CSessionHub::checkService(std::int32_t protocol) {
  Slot& slot = slots[protocol];
  CImProtocol* current = slot.session;
  const std::int32_t status = current->getDisconnectReason();
  switch (status) {
    case DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT:
    case DISCONNECTION_STATUS_GPRS_ERROR: {
      // A hand-edited negative count must not mean reconnecting for ever.
      const std::int32_t left = slot.account != nullptr ? slot.account->getAttemptsCount() : 0;
      // Each reconnection uses up one attempt: a count of 2 allows two, and the next failure, with
      // 0 left, ends the service and reports it, unless the count was set anew in between.
      if (left > 0) {
        disconnect(protocol, true);
        // The dispatch of the disconnection may have let the user end the service meanwhile.
        CConInfo* copy = slot.account;
        if (copy == nullptr || slot.session != nullptr) return;
        // Lowered on the hub's own copy, which connect finds in the slot and keeps.
        copy->setAttemptsCount(left - 1);
        connect(*copy);
        return;
      }
      disconnect(protocol, false);
      if (status == DISCONNECTION_STATUS_GPRS_ERROR) {
        if (eventSinkPtr != nullptr) eventSinkPtr->showNetworkErrorReport();
      } else {
        dispatchProtocolOnly(protocol, EVENT_CONNECTION_LOST);
      }
      return;
    }
    case DISCONNECTION_STATUS_DISCONNECT:
    case DISCONNECTION_STATUS_AUTHORIZATION_FAILED:
    case DISCONNECTION_STATUS_OTHER_LOGIN: {
      // Asked before disconnect, after which current may be gone. An AOL session that still wanted
      // to retry gets no failure report.
      const bool retrying = protocol == PROTOCOL_AOL && current->needsReconnect();
      disconnect(protocol, false);
      if (status == DISCONNECTION_STATUS_AUTHORIZATION_FAILED) {
        if (!retrying && eventSinkPtr != nullptr) {
          CContactRecord report(protocol);
          eventSinkPtr->showAuthorizationFailedReport(report);
        }
      } else if (status == DISCONNECTION_STATUS_OTHER_LOGIN) {
        CContactRecord notice(protocol);
        notice.setEventCode(EVENT_SIGNED_IN_ELSEWHERE);
        dispatchEvent(notice);
      }
      return;
    }
    default:
      // This is how the AIM/ICQ session retries its login.
      if (protocol == PROTOCOL_AOL && current->needsReconnect()) current->keepAlive();
      return;
  }
}

// Calls every session that has an account, then starts the timer again. If none was called it
// stays stopped, and the next EVENT_CONNECTED starts it.
void CSessionHub::runKeepAlive() {
  bool called = false;
  for (std::int32_t protocol : keepAliveOrder) {
    Slot& slot = slots[protocol];
    if (slot.session == nullptr || slot.account == nullptr) continue;
    slot.session->keepAlive();
    called = true;
  }
  // A keep-alive call can end the last session; then the timer has been deleted.
  if (called && keepAliveEnabled && keepAliveTimer != nullptr && keepAliveTimerId == -1) {
    startKeepAliveTimer();
  }
}

// A start that returns 0 has given no timer, which is recorded as -1.
void CSessionHub::startReconnectTimer(std::int32_t ms) {
  if (reconnectTimer == nullptr) return;
  const std::uint32_t id = reconnectTimer->start(static_cast<std::uint32_t>(ms));
  reconnectTimerId = id != 0 ? static_cast<std::int32_t>(id) : -1;
}

// The interval from the settings, or 30 seconds without settings, held within the limits: 45
// seconds, if inside them, gives 45000.
std::int32_t CSessionHub::keepAliveMilliseconds() const {
  std::int32_t seconds = settings != nullptr ? settings->getKeepAliveInterval() : 30;
  if (seconds < KEEP_ALIVE_MIN_SECONDS) seconds = KEEP_ALIVE_MIN_SECONDS;
  if (seconds > KEEP_ALIVE_MAX_SECONDS) seconds = KEEP_ALIVE_MAX_SECONDS;
  return seconds * 1000;
}

void CSessionHub::startKeepAliveTimer() {
  // stopKeepAliveTimer deletes the timer object, so a later connection needs a new one.
  if (keepAliveTimer == nullptr) keepAliveTimer = new CTimer(this);
  const std::uint32_t id = keepAliveTimer->start(static_cast<std::uint32_t>(keepAliveMilliseconds()));
  keepAliveTimerId = id != 0 ? static_cast<std::int32_t>(id) : -1;
}

void CSessionHub::stopKeepAliveTimer() {
  delete keepAliveTimer;
  keepAliveTimer = nullptr;
  // With the id reset, a late expiry of the deleted timer matches nothing in onTimer.
  keepAliveTimerId = -1;
}
