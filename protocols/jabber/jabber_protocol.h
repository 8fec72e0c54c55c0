// CJabberProtocol: the session for Jabber and Google Talk accounts. It owns the connection to
// the account's server, hands every received piece to its stream reader, and writes what the
// session sends: the stream header, the legacy iq login, presence, subscriptions, chat
// messages, roster changes and keep-alives.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/im_protocol.h"
#include "core/pointer_array.h"
#include "core/socket_connection.h"

class CSessionHub;
class CConInfo;
class CContactRecord;
class CMessageRecord;
class CJabberStreamParser;

class CJabberProtocol : public CImProtocol, public CConnectionEventSink {
 public:
  // Makes the session's connection; tests put their own in place of the socket layer's.
  using ConnectionMaker = CSocketConnection* (*)(CConnectionEventSink* sink, int32_t chunkSize);

  static constexpr int32_t chunkSize = 255;
  static constexpr int32_t statusTextBytes = 200;
  static constexpr int32_t rosterTextBytes = 200;

  CJabberProtocol(CSessionHub* hub, ConnectionMaker maker = nullptr);
  ~CJabberProtocol() override;
  // Stores the account and writes its login back in lower case.
  bool init(CConInfo* account);

  // CImProtocol
  void connect() override;
  void setStatusWithText(int32_t status, const CByteString& text) override;
  void setStatus(int32_t status) override;
  std::int32_t sendMessage(const CMessageRecord& message) override;
  CContactArray getGroupList() override;
  void answerAddRequest(const CContactRecord& request) override;
  void requestAuthorization(const CContactRecord& contact) override;
  void addContact(const CContactRecord& contact) override;
  void removeContact(const CContactRecord& contact) override;
  void renameContact(const CContactRecord& contact) override;
  void addGroup(const CContactRecord& group) override;
  int32_t getDisconnectReason() override;
  void setDisconnectReason(int32_t status) override;
  void blockContact(const CContactRecord& contact) override;
  void unblockContact(const CContactRecord& contact) override;
  void reserved16() override;
  void reserved17() override;
  void keepAlive() override;

  // CConnectionEventSink
  void onConnected() override;
  void onEvent(int32_t kind, int32_t reason) override;
  void onResolved(uint32_t address) override;
  void onData(const CByteString& piece) override;
  void onByte(uint8_t byte) override;

  // Called by the stream reader during the login and for roster-change results.
  void sendPreAuth();
  void sendAuth(const CByteString& streamId, uint32_t offeredCredentials);
  void onRosterSetResult(const CByteString& id);

  // The login's text after its first '@', or the account's host when it has none.
  void serverDomain(CByteString& out) const;
  // The login's text before its first '@', or the whole login.
  void userName(CByteString& out) const;

  CSessionHub* getHub() const { return hub; }
  CConInfo* getAccount() const { return account; }
  CSocketConnection* getConnection() const { return connection; }
  CJabberStreamParser* getReader() const { return reader; }
  int32_t getPendingCount() const;

 private:
  void sendRosterSet(const CContactRecord& contact, const char* prefix);
  void nextRequestId(const char* prefix, CByteString& id);
  void addPendingChange(const CContactRecord& contact, const CByteString& id);
  void sendPresenceTo(const char* type, const CByteString& contactId);
  bool isSecure() const;

  void appendOutput(const CByteString& text);
  void appendOutput(const char* text);
  void appendEscaped(const CByteString& text);
  // Escapes the longest prefix whose escaped form fits `limit`, cut at a character boundary.
  void appendEscapedCut(const CByteString& text, int32_t limit);
  void flushOutput();

  CSocketConnection* connection = nullptr;
  CJabberStreamParser* reader = nullptr;
  CSessionHub* hub;
  CConInfo* account = nullptr;
  int32_t disconnectReason = 0;
  CPointerArray<CContactRecord*> pendingChanges;
  CByteString* output = nullptr;
  int32_t changeCounter = 0;
  ConnectionMaker makeConnection;
};

// The factory the session hub calls for Jabber and Google Talk accounts; null without memory.
CImProtocol* createJabberProtocol(CSessionHub* hub, CConInfo* account);
