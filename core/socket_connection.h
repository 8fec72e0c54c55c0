// A TCP connection (optionally secured with TLS) whose events reach its owner's sink on the
// UI thread, in order.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/connection_event_sink.h"
#include "core/wide_string.h"

class CConnectionSocket;

class CSocketConnection {
 public:
  CSocketConnection(CConnectionEventSink* sink, std::int32_t chunkSize);
  CSocketConnection(const CSocketConnection&) = delete;
  CSocketConnection& operator=(const CSocketConnection&) = delete;
  virtual ~CSocketConnection();

  virtual bool open();
  virtual void close();
  virtual std::int32_t send(const CByteString& data);
  virtual std::int32_t sendData(const CByteString& data);

  void setHost(const CByteString& text);
  void setHostFromWide(const CWString& text);
  void setPort(std::int32_t value) { port = value; }
  void useSsl() { ssl = true; }
  bool isConnected() const { return state == 3; }
  std::int32_t getState() const { return state; }
  std::int32_t getChunkSize() const { return chunkSize; }
  const CByteString& getHost() const { return host; }
  std::int32_t getPort() const { return port; }
  bool usesSsl() const { return ssl; }

  // Called by the connection's socket only.
  void onConnected();
  void deliver(const std::uint8_t* bytes, std::int32_t length);
  void onClosed(std::int32_t code);
  void onResolved(std::uint32_t address);

 private:
  void reportOpenFailure();

  std::int32_t chunkSize;
  bool ssl = false;
  CConnectionSocket* socket;
  std::int32_t state = 0;
  CConnectionEventSink* sink;
  std::int32_t port = 0;
  CByteStringBuf<128> host;
};

// Null when memory runs out; the caller owns the connection.
CSocketConnection* createSocketConnection(CConnectionEventSink* sink, std::int32_t chunkSize);
