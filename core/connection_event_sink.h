// What a connection reports to its owner, on the UI thread.
#pragma once

#include <cstdint>

#include "core/byte_string.h"

enum ConnectionEventKind : std::int32_t {
  CONNECTION_EVENT_ENDED = 2,
};

enum ConnectionEventReason : std::int32_t {
  CONNECTION_EVENT_RESET = 1,
  CONNECTION_EVENT_CLOSED = 2,
  CONNECTION_EVENT_ERROR = 4,
  CONNECTION_EVENT_NETWORK_LOST = 5,
};

class CConnectionEventSink {
 public:
  // The TCP connection, and for a secure one the TLS handshake, is established.
  virtual void onConnected() = 0;
  // The connection has ended; kind is always CONNECTION_EVENT_ENDED.
  virtual void onEvent(std::int32_t kind, std::int32_t reason) = 0;
  // The IPv4 address (network byte order) a resolve-only run found.
  virtual void onResolved(std::uint32_t address) = 0;
  // A read-only view of received bytes, valid only during the call.
  virtual void onData(const CByteString& piece) = 0;
  virtual void onByte(std::uint8_t byte) = 0;

 protected:
  ~CConnectionEventSink() = default;
};
