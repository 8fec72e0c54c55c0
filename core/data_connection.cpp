/*
 * Asks the Windows connection manager for a data connection and lets waiting sockets start or fail
 * according to the outcome. establish maps the URL, ends the previous status thread and starts a
 * new one. That thread requests the connection, then passes each status change to onStatus until a
 * handler returns something other than S_OK or stop signals it. The busy and connected flags carry
 * the state between the threads.
 */
#include "core/data_connection.h"

#include <chrono>
#include <cstring>

#include "core/socket_worker.h"

CDataConnection dataConnection;

namespace {

void pause(std::int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Clears a secret so that the compiler cannot drop the stores.
void wipe(void* bytes, std::size_t size) {
  volatile auto* p = static_cast<volatile std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

}  // namespace

CDataConnection::CDataConnection() = default;

CDataConnection::~CDataConnection() {
  // The signal must come before the join, since the thread may be waiting for a status change that
  // never comes.
  stop();
  joinStatusThread();
  delete[] url;
}

void CDataConnection::setPauses(std::int32_t afterRequestMs, std::int32_t beforeWaitMs) {
  pauseAfterRequestMs = afterRequestMs;
  pauseBeforeWaitMs = beforeWaitMs;
}

void CDataConnection::getDestinationNetwork(GUID* out) const {
  if (out != nullptr) std::memcpy(out, &destinationNetwork, sizeof destinationNetwork);
}

HRESULT CDataConnection::establish(const WCHAR* newUrl, bool wantsProxy) {
  // While a request is under way, a second call reports success but starts nothing, and its URL
  // and proxy choice are ignored.
  if (busy.load()) return S_OK;
  busy = true;
  HRESULT mapped = mapUrl(newUrl);
  wantsHttpProxy = wantsProxy;
  if (FAILED(mapped)) {
    endRequestAsFailed();
    return mapped;
  }
  stop();
  joinStatusThread();
  // Shared with the thread, so stop can drop this object's reference while the thread is still
  // waiting on the signal.
  auto signal = std::make_shared<vux::connmgr::StopSignal>();
  try {
    thread = std::thread([this, signal] { runStatusThread(signal); });
  } catch (...) {
    // std::thread throws when no thread can be started; the waiting sockets are then failed here,
    // as no status thread will do it.
    endRequestAsFailed();
    return E_FAIL;
  }
  stopEvent = signal;
  return S_OK;
}

void CDataConnection::endRequestAsFailed() {
  busy = false;
  connected = false;
  failAllSockets();
}

void CDataConnection::stop() {
  if (stopEvent) {
    stopEvent->signal();
    stopEvent.reset();
  }
}

void CDataConnection::joinStatusThread() {
  // A thread cannot join itself, so a call made on the status thread returns without waiting.
  if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

HRESULT CDataConnection::mapUrl(const WCHAR* newUrl) {
  // A null URL reuses the one stored by an earlier call, and is an error if there is none.
  if (newUrl != nullptr) {
    std::size_t length = 0;
    while (newUrl[length] != 0) ++length;
    auto* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, newUrl, (length + 1) * sizeof(WCHAR));
    // The old URL is freed only after the copy is complete, so a failed allocation keeps it and
    // newUrl may even point at it.
    delete[] url;
    url = copy;
  }
  if (url == nullptr) return E_INVALIDARG;
  return ConnMgrMapURL(url, &destinationNetwork, nullptr);
}

void CDataConnection::runStatusThread(std::shared_ptr<vux::connmgr::StopSignal> stopSignal) {
  CONNMGR_CONNECTIONINFO info{};
  info.cbSize = kConnectionInfoSize;
  info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
  info.dwFlags = wantsHttpProxy.load() ? CONNMGR_FLAG_PROXY_HTTP : 0;
  info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
  info.bExclusive = FALSE;
  info.bDisabled = FALSE;
  info.guidDestNet = destinationNetwork;
  HANDLE connection = nullptr;
  HRESULT requested = ConnMgrEstablishConnection(&info, &connection);
  pause(pauseAfterRequestMs.load());
  if (FAILED(requested)) {
    onFailed();
    cacheConnection = 0;
  } else {
    onConnecting();
    for (;;) {
      pause(pauseBeforeWaitMs.load());
      vux::connmgr::WaitResult woken = vux::connmgr::waitForStatusChange(connection, *stopSignal);
      // A stop does not fail the sockets; only the flags are cleared, in onThreadEnd.
      if (woken == vux::connmgr::WaitResult::Stopped) break;
      DWORD status = 0;
      HRESULT queried = woken == vux::connmgr::WaitResult::StatusChanged
                            ? ConnMgrConnectionStatus(connection, &status)
                            : E_FAIL;
      if (FAILED(queried)) {
        // The status is unknown from here on: end the request as failed, so that sockets
        // waiting for it hear of it instead of waiting for ever.
        lastStatus = queried;
        onFailed();
        cacheConnection = 0;
        break;
      }
      lastStatus = static_cast<HRESULT>(status);
      // S_OK means keep watching, so the thread stays in this loop after connecting and notices a
      // later loss.
      if (onStatus(status, connection) != S_OK) break;
    }
  }
  onThreadEnd();
  // Holding the handle keeps the request alive, so it is released only when watching has ended,
  // whichever way that happened.
  if (connection != nullptr) ConnMgrReleaseConnection(connection, cacheConnection.load());
}

HRESULT CDataConnection::onStatus(DWORD status, HANDLE connection) {
  if (status == CONNMGR_STATUS_CONNECTED) return onConnected(connection);
  if (status == CONNMGR_STATUS_WAITINGFORPHONE) {
    // Losing an established connection to a phone call fails the sockets but keeps the request
    // waiting. If it was not yet connected, the request ends as failed.
    if (connected.load()) {
      failAllSockets();
      connected = false;
      return onWaiting();
    }
    cacheConnection = 0;
    return onFailed();
  }
  if (status == CONNMGR_STATUS_DISCONNECTED) {
    HRESULT result = onDisconnected();
    cacheConnection = 1;
    return result;
  }
  // The bit tests sort the codes not matched by value above, so they must stay below those
  // comparisons. A code with neither bit changes nothing.
  if ((status & 0x20) != 0) {
    HRESULT result = onFailed();
    cacheConnection = 0;
    return result;
  }
  if ((status & 0x40) != 0) return onWaiting();
  return S_OK;
}

HRESULT CDataConnection::onConnecting() { return S_OK; }

HRESULT CDataConnection::onFailed() {
  busy = false;
  connected = false;
  failAllSockets();
  return E_FAIL;
}

HRESULT CDataConnection::onConnected(HANDLE connection) {
  connected = true;
  busy = false;
  // The proxy settings are read before the waiting sockets start, so that they are in place by
  // then.
  queryProxy(connection);
  startWaitingSockets();
  return S_OK;
}

HRESULT CDataConnection::onDisconnected() {
  failAllSockets();
  busy = false;
  connected = false;
  return E_FAIL;
}

HRESULT CDataConnection::onWaiting() {
  // Marks the request as under way again, so establish will not start a second one meanwhile.
  busy = true;
  return S_OK;
}

HRESULT CDataConnection::onThreadEnd() {
  busy = false;
  connected = false;
  return S_OK;
}

bool CDataConnection::queryProxy(HANDLE connection) {
  proxyConfigured = false;
  std::memset(&proxyConfig, 0, sizeof proxyConfig);
  proxyConfig.dwType = CONNMGR_FLAG_PROXY_HTTP;
  HRESULT result = ConnMgrProviderMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0, 0,
                                          reinterpret_cast<BYTE*>(&proxyConfig), sizeof proxyConfig);
  // Success alone is not enough: the type in the structure must still be HTTP after the call.
  if (SUCCEEDED(result) && proxyConfig.dwType == CONNMGR_FLAG_PROXY_HTTP) proxyConfigured = true;
  // No proxy credential is ever kept.
  wipe(proxyConfig.szUsername, sizeof proxyConfig.szUsername);
  wipe(proxyConfig.szPassword, sizeof proxyConfig.szPassword);
  return proxyConfigured.load();
}
