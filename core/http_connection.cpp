#include "core/http_connection.h"

#include <new>

#include "core/http_client.h"

namespace {
// Never used for a request: the owner sets the host before every start.
constexpr char16_t kDefaultHost[] = u"localhost";
}  // namespace

CHttpTransport* createHttpConnection(CHttpClient* owner) {
  return new (std::nothrow) CHttpConnection(owner, owner);
}

CHttpConnection::CHttpConnection(CByteSink* byteOwner, CHttpConnectionListener* connectionListener)
    : owner(byteOwner), listener(connectionListener) {
  host.assignCString(kDefaultHost);
}

CHttpConnection::~CHttpConnection() {
  for (std::int32_t i = 0; i <= retiredSockets.top(); ++i) {
    CSocketConnection** retired = retiredSockets.cell(i);
    if (retired != nullptr) {
      delete *retired;
      *retired = nullptr;
    }
  }
  if (socket != nullptr) {
    socket->close();
    delete socket;
  }
}

void CHttpConnection::open() {
  connectPending = true;
  active = true;
  notConnected = true;
  if (socket != nullptr) {
    // A retired connection is silenced as well: open may run inside one of its own calls,
    // so it is kept until this object goes, but it must not report into the new attempt.
    socket->close();
    retiredSockets.append(socket);
    socket = nullptr;
  }
  socket = createSocketConnection(this, 0);
  if (socket == nullptr) {
    // Reported like a failed connect, never from inside open.
    active = false;
    connectPending = false;
    return;
  }
  socket->setPort(port);
  socket->setHostFromWide(host);
  socket->useSsl();
  socket->open();
}

void CHttpConnection::close() {
  // Also ends a connect that is still pending, so that an abandoned request cannot connect
  // and send later.
  if (!active && notConnected) return;
  notConnected = true;
  active = false;
  connectPending = false;
  if (socket != nullptr) socket->close();
}

void CHttpConnection::sendGet(const CByteString& path, const CByteString& headers) {
  if (notConnected || socket == nullptr) return;
  CByteStringBuf<600> request;
  request.append("GET "_bs);
  request.append(path);
  request.append(" HTTP/1.1\r\n"_bs);
  request.append(headers);
  socket->send(request);
}

void CHttpConnection::onConnected() {
  connectPending = false;
  notConnected = false;
  listener->onConnected();
}

void CHttpConnection::onEvent(std::int32_t kind, std::int32_t reason) {
  if (!active) return;
  notConnected = true;
  connectPending = false;
  active = false;
  listener->onClosed();
}

void CHttpConnection::onByte(std::uint8_t byte) { owner->onByte(byte); }
