// CSessionHub: the one object between the user interface and the protocol sessions. It holds at
// most one session per service with its own copy of that service's account, forwards the
// user's requests after checking them, dispatches every event a session raises to the event
// sink, reconnects lost sessions while the account has attempts left and keeps idle
// connections alive. Everything runs on the UI thread.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/log_record.h"
#include "core/message_record.h"
#include "core/pointer_array.h"
#include "core/timer.h"
#include "core/wide_string.h"

class CImProtocol;
class CConInfo;
class CProtocolRecord;
class CProtocolEventSink;
class CSettings;
class CSessionHub;

// Makes the session of one service for the hub's account copy, which the session keeps and
// reads for its whole life; null when the service has no session (yet) or memory ran out.
using SessionCreator = CImProtocol* (*)(CSessionHub* hub, CConInfo* account);

class CSessionHub : public CTimerListener {
 public:
  static constexpr std::int32_t RECONNECT_CHECK_MS = 2000;
  static constexpr std::int32_t RECONNECT_SOON_MS = 200;
  // The options dialog accepts keep-alive periods in this range; a hand-edited file may not.
  static constexpr std::int32_t KEEP_ALIVE_MIN_SECONDS = 5;
  static constexpr std::int32_t KEEP_ALIVE_MAX_SECONDS = 299;

  CSessionHub(CContactArray* contacts, CSettings* settingsStore);
  CSessionHub(const CSessionHub&) = delete;
  CSessionHub& operator=(const CSessionHub&) = delete;
  virtual ~CSessionHub();

  // Which session class serves a service. A service without a creator gets no session, so
  // every request for it does nothing.
  void setSessionCreator(std::int32_t protocol, SessionCreator creator);

  void setEventSink(CProtocolEventSink* sink) { eventSinkPtr = sink; }
  CProtocolEventSink* eventSink() const { return eventSinkPtr; }

  void connect(const CConInfo& account);
  void closeSession(std::int32_t protocol) { disconnect(protocol, true); }
  void disconnect(std::int32_t protocol, bool keepAccount);
  bool sendMessage(CMessageRecord& message);
  void answerAddRequest(CContactRecord& request);
  void setStatus(std::int32_t protocol, std::int32_t status, const CByteString& text);
  void addContact(CContactRecord& contact);
  void removeContact(CContactRecord& contact);
  void renameContact(CContactRecord& contact);
  void dispatchEvent(CProtocolRecord& record);
  void onSessionDisconnected();
  void setKeepAlive(bool on);

  CContactArray* contactList() const { return contacts; }
  CContactRecord* findContact(const CContactRecord& record) const;
  CWString protocolName(std::int32_t protocol) const;
  std::int32_t codePage() const;

  void onTimer(std::uint32_t timerId) override;

  // What the hub holds for a service; null when there is none (and for unknown ids).
  CImProtocol* session(std::int32_t protocol) const;
  CConInfo* account(std::int32_t protocol) const;
  bool keepAliveOn() const { return keepAliveEnabled; }
  std::int32_t reconnectTimerIdValue() const { return reconnectTimerId; }
  std::int32_t keepAliveTimerIdValue() const { return keepAliveTimerId; }
  // Sessions taken out of their slot while a dispatch from them was still running; they are
  // deleted at the next timer expiry that is not inside any dispatch.
  std::int32_t retiredSessionCount() const { return retired.top() + 1; }

 private:
  struct Slot {
    CImProtocol* session = nullptr;
    CConInfo* account = nullptr;
    SessionCreator creator = nullptr;
    // Dispatches of this service's events now on the stack.
    std::int32_t depth = 0;
  };

  // A session taken out of its slot while its own dispatch was still running, with the account
  // copy it reads; the copy is the entry's to delete once the hub has let go of it.
  struct Retired {
    CImProtocol* session = nullptr;
    CConInfo* account = nullptr;
    bool ownsAccount = false;
  };

  Slot* slotOf(std::int32_t protocol);
  const Slot* slotOf(std::int32_t protocol) const;
  bool anySession() const;
  // Deletes the session now, or retires it while one of its dispatches is on the stack.
  void releaseSession(Slot& slot, CImProtocol* gone);
  // Deletes the slot's account copy, or hands it to a retired session that still reads it.
  void releaseAccount(Slot& slot);
  void deleteRetired();
  void runReconnectCheck();
  void checkService(std::int32_t protocol);
  void runKeepAlive();
  void startReconnectTimer(std::int32_t ms);
  void startKeepAliveTimer();
  void stopKeepAliveTimer();
  std::int32_t keepAliveMilliseconds() const;
  void dispatchProtocolOnly(std::int32_t protocol, std::int32_t code);
  void log(const CByteString& text);

  bool keepAliveEnabled = false;
  Slot slots[7];
  CWStringBuf<12> displayNames[7];
  CWStringBuf<10> unknownName;
  CProtocolEventSink* eventSinkPtr = nullptr;
  CContactRecord statusRecord;
  CLogRecord logRecord;
  CContactArray* contacts;
  CMessageRecord noticeRecord;
  CSettings* settings;
  CTimer* reconnectTimer = nullptr;
  std::int32_t reconnectTimerId = -1;
  CTimer* keepAliveTimer = nullptr;
  std::int32_t keepAliveTimerId = -1;
  std::int32_t totalDepth = 0;
  CPointerArray<Retired> retired;
};
