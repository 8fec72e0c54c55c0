// The packet-data connection that sockets need before they connect: requested from the
// Connection Manager and watched on a status thread of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/connmgr/connmgr.h"
#include "platform/types.h"

class CDataConnection {
 public:
  CDataConnection();
  CDataConnection(const CDataConnection&) = delete;
  CDataConnection& operator=(const CDataConnection&) = delete;
  virtual ~CDataConnection();

  virtual HRESULT onStatus(DWORD status, HANDLE connection);
  virtual HRESULT onConnecting();
  virtual HRESULT onFailed();
  virtual HRESULT onConnected(HANDLE connection);
  virtual HRESULT onDisconnected();
  virtual HRESULT onWaiting();
  virtual HRESULT onThreadEnd();

  HRESULT establish(const WCHAR* newUrl, bool wantsProxy);
  bool isConnected() const { return connected.load(); }
  bool isBusy() const { return busy.load(); }
  void stop();
  HRESULT mapUrl(const WCHAR* newUrl);
  bool queryProxy(HANDLE connection);

  HRESULT getLastStatus() const { return lastStatus.load(); }
  std::int32_t getCacheConnection() const { return cacheConnection.load(); }
  void setCacheConnection(std::int32_t value) { cacheConnection = value; }
  void getDestinationNetwork(GUID* out) const;
  bool getWantsHttpProxy() const { return wantsHttpProxy.load(); }
  void setWantsHttpProxy(bool value) { wantsHttpProxy = value; }
  bool isProxyConfigured() const { return proxyConfigured.load(); }
  // The proxy provider's last answer, with its credentials already cleared.
  const PROXY_CONFIG& getProxyConfig() const { return proxyConfig; }

  // The pauses of the status thread: after its request, and before each wait. Tests set
  // them to 0.
  void setPauses(std::int32_t afterRequestMs, std::int32_t beforeWaitMs);

 private:
  void runStatusThread(std::shared_ptr<vux::connmgr::StopSignal> stopSignal);
  void endRequestAsFailed();
  void joinStatusThread();

  std::atomic<bool> busy{false};
  std::atomic<bool> connected{false};
  WCHAR* url = nullptr;
  std::atomic<bool> wantsHttpProxy{false};
  std::atomic<std::int32_t> cacheConnection{0};
  GUID destinationNetwork{};
  std::atomic<HRESULT> lastStatus{0};
  // Each status thread has its own stop signal, so a new thread can never take the stop
  // request meant for the previous one.
  std::shared_ptr<vux::connmgr::StopSignal> stopEvent;
  std::thread thread;
  std::atomic<bool> proxyConfigured{false};
  PROXY_CONFIG proxyConfig{};
  std::atomic<std::int32_t> pauseAfterRequestMs{1000};
  std::atomic<std::int32_t> pauseBeforeWaitMs{100};
};

extern CDataConnection dataConnection;
