// The HTTPS transport of the HTTP client: one secure CSocketConnection at a time.
#pragma once

#include <cstdint>

#include "core/byte_sink.h"
#include "core/byte_string.h"
#include "core/connection_event_sink.h"
#include "core/http_connection_listener.h"
#include "core/http_transport.h"
#include "core/pointer_array.h"
#include "core/socket_connection.h"
#include "core/string_scanner.h"
#include "core/wide_string.h"

class CHttpClient;

// Sits between a socket and the client: the socket reports here through CConnectionEventSink,
// bytes go on to owner, and connection changes go to listener.
class CHttpConnection : public CConnectionEventSink, public CHttpTransport, public virtual CStringScanner {
 public:
  CHttpConnection(CByteSink* owner, CHttpConnectionListener* listener);
  ~CHttpConnection() override;

  // CHttpTransport
  void setPort(std::int32_t value) override { port = value; }
  // Takes effect at the next open, which copies host and port to the new socket.
  void setHost(const CWString& text) override { host.assign(text); }
  void open() override;
  void close() override;
  void sendGet(const CByteString& path, const CByteString& headers) override;

  // CConnectionEventSink
  void onConnected() override;
  // The first event on an active connection becomes one onClosed, whatever its kind; later ones
  // are dropped because active is then false.
  void onEvent(std::int32_t kind, std::int32_t reason) override;
  void onResolved(std::uint32_t address) override {}
  void onData(const CByteString& piece) override {}
  void onByte(std::uint8_t byte) override;

  bool isActive() const { return active; }
  bool isConnectPending() const { return connectPending; }
  CSocketConnection* getSocket() const { return socket; }
  const CWString& getHost() const { return host; }
  std::int32_t getPort() const { return port; }

 private:
  CSocketConnection* socket = nullptr;
  bool notConnected = true;
  // Set by open until close or an event ends the attempt, so while connecting both active and
  // notConnected are true.
  bool active = false;
  bool connectPending = false;
  // Neither owner nor listener is deleted here; createHttpConnection passes the same client as
  // both.
  CByteSink* owner;
  CHttpConnectionListener* listener;
  CWStringBuf<255> host;
  std::int32_t port = 80;
  // Sockets replaced by open, deleted in the destructor.
  CPointerArray<CSocketConnection*> retiredSockets;
};

// Null when memory runs out.
CHttpTransport* createHttpConnection(CHttpClient* owner);
