#include "core/socket_connection.h"

#include <cstring>
#include <new>

#include "core/connection_socket.h"
#include "core/process_globals.h"

CSocketConnection* createSocketConnection(CConnectionEventSink* sink, std::int32_t chunkSize) {
  return new (std::nothrow) CSocketConnection(sink, chunkSize);
}

CSocketConnection::CSocketConnection(CConnectionEventSink* owner, std::int32_t size)
    : chunkSize(size), socket(new CConnectionSocket(this)), sink(owner) {}

CSocketConnection::~CSocketConnection() {
  close();
  delete socket;
}

bool CSocketConnection::open() {
  // An attempt still under way is ended first, so that no connection is left behind unowned.
  if (state != 0) socket->close();
  socket->setWindow(mainWindowHandle());
  bool made = socket->createSocket();
  if (made && ssl) made = socket->enableSsl(true);
  state = 1;
  if (!made) {
    // The owner hears of it later, through the queue, like of any other failed connect.
    reportOpenFailure();
    return false;
  }
  // A full host buffer has no room for a terminator; the worker gets a terminated copy.
  char name[sizeof host + 1];
  std::memcpy(name, host.data(), static_cast<std::size_t>(host.length()));
  name[host.length()] = '\0';
  socket->connect(name, port);
  return true;
}

void CSocketConnection::reportOpenFailure() { socket->reportConnectFailure(); }

void CSocketConnection::close() {
  if (state != 0) socket->close();
  state = 0;
}

std::int32_t CSocketConnection::send(const CByteString& data) {
  return socket->send(reinterpret_cast<const std::uint8_t*>(data.data()), data.length());
}

std::int32_t CSocketConnection::sendData(const CByteString& data) { return send(data); }

void CSocketConnection::setHost(const CByteString& text) { host.assign(text); }

void CSocketConnection::setHostFromWide(const CWString& text) { host.assignLowBytes(text); }

void CSocketConnection::onConnected() {
  state = 3;
  sink->onConnected();
}

void CSocketConnection::deliver(const std::uint8_t* bytes, std::int32_t length) {
  // A close (or a new open) from inside a sink call ends this attempt's delivery at once.
  const CConnectionSocket* current = socket;
  std::uint32_t attempt = socket->getAttempt();
  auto stillOpen = [&] { return state == 3 && socket == current && socket->getAttempt() == attempt; };
  if (chunkSize <= 0) {
    for (std::int32_t i = 0; i < length && stillOpen(); ++i) sink->onByte(bytes[i]);
    return;
  }
  for (std::int32_t offset = 0; offset < length && stillOpen(); offset += chunkSize) {
    std::int32_t piece = length - offset < chunkSize ? length - offset : chunkSize;
    CByteString view = CByteString::fromChars(reinterpret_cast<const char*>(bytes) + offset, piece);
    sink->onData(view);
  }
}

void CSocketConnection::onClosed(std::int32_t code) {
  std::int32_t reason = CONNECTION_EVENT_ERROR;
  if (code == 0) {
    reason = CONNECTION_EVENT_CLOSED;
  } else if (code == 5) {
    reason = CONNECTION_EVENT_NETWORK_LOST;
  } else if (code == 10054) {
    reason = CONNECTION_EVENT_RESET;
  }
  close();
  sink->onEvent(CONNECTION_EVENT_ENDED, reason);
}

void CSocketConnection::onResolved(std::uint32_t address) { sink->onResolved(address); }
