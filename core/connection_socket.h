// The socket worker of a CSocketConnection: turns the worker's events into calls on it.
#pragma once

#include "core/socket_worker.h"

class CSocketConnection;

class CConnectionSocket final : public CSocketWorker {
 public:
  explicit CConnectionSocket(CSocketConnection* owner);
  ~CConnectionSocket();

  void onResolved() override;
  void onData(const std::uint8_t* bytes, std::int32_t length) override;
  void onConnected() override;
  void onClosed() override;
  void onError(std::int32_t code) override;

 private:
  CSocketConnection* owner;
};
