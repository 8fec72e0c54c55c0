/*
 * Forwards socket worker events to the owning connection. The owner may close or reopen this
 * socket during a call, so onConnected and onClosed compare attempt numbers before touching the
 * state again.
 */
#include "core/connection_socket.h"

#include "core/process_globals.h"
#include "core/socket_connection.h"

CConnectionSocket::CConnectionSocket(CSocketConnection* connection) : owner(connection) {
  setWindow(mainWindowHandle());
}

CConnectionSocket::~CConnectionSocket() = default;

void CConnectionSocket::onResolved() { owner->onResolved(getResolvedAddress()); }

void CConnectionSocket::onData(const std::uint8_t* bytes, std::int32_t length) {
  if (getState() == SOCKET_STATE_CONNECTED) owner->deliver(bytes, length);
}

void CConnectionSocket::onConnected() {
  std::uint32_t attempt = getAttempt();
  owner->onConnected();
  // The owner may have closed or reopened the connection from inside its onConnected.
  if (getAttempt() == attempt && getState() == SOCKET_STATE_STARTED) setState(SOCKET_STATE_CONNECTED);
}

void CConnectionSocket::onClosed() {
  std::uint32_t attempt = getAttempt();
  owner->onClosed(0);
  // A changed attempt means the owner has moved on, and the base handling would act on the new
  // attempt.
  if (getAttempt() == attempt) CSocketWorker::onClosed();
}

void CConnectionSocket::onError(std::int32_t code) {
  close();
  owner->onClosed(code);
}
