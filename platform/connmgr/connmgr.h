// The Connection Manager: brings up the data connection a socket needs and reports its status.
//
// On Linux the network is simply there: the default backend reports a request as connected
// at once and never changes. Tests install a scripted backend that plays statuses one change
// at a time and records the calls made. All calls may come from any thread.
#pragma once

#include "platform/types.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

inline constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
inline constexpr DWORD CONNMGR_FLAG_PROXY_HTTP = 0x1;
inline constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x8000;

inline constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
inline constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
inline constexpr DWORD CONNMGR_STATUS_SUSPENDED = 0x11;
inline constexpr DWORD CONNMGR_STATUS_DISCONNECTED = 0x20;
inline constexpr DWORD CONNMGR_STATUS_CONNECTIONFAILED = 0x21;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORPHONE = 0x26;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTION = 0x40;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORRESOURCE = 0x41;
inline constexpr DWORD CONNMGR_STATUS_WAITINGFORNETWORK = 0x42;
inline constexpr DWORD CONNMGR_STATUS_WAITINGDISCONNECTION = 0x80;
inline constexpr DWORD CONNMGR_STATUS_WAITINGCONNECTIONABORT = 0x81;

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    HWND hWnd;
    UINT uMsg;
    LPARAM lParam;
    ULONG ulMaxCost;
    ULONG ulMinRcvBw;
    ULONG ulMaxConnLatency;
};

// The size the phone's record has; callers put it into cbSize.
inline constexpr DWORD kConnectionInfoSize = 64;

// The answer of the proxy provider.
struct PROXY_CONFIG {
    DWORD dwType;
    DWORD dwEnable;
    WCHAR szProxyServer[264];
    BYTE szUsername[64];
    BYTE szPassword[64];
    WCHAR szProxyExtra[312];
};
static_assert(sizeof(PROXY_CONFIG) == 1288);

// The proxy-extension provider {AF96B0BD-A481-482C-A094-A8448767A0C0}.
inline constexpr GUID IID_ConnPrv_IProxyExtension = {
    0xAF96B0BDu, 0xA481, 0x482C, {0xA0, 0x94, 0xA8, 0x44, 0x87, 0x67, 0xA0, 0xC0}};

// The destination network that every internet URL maps to.
inline constexpr GUID kInternetDestination = {
    0x436EF144u, 0xB4FB, 0x4863, {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* destination, DWORD* index);
// Asynchronous: the status of the new connection changes later, each change signalling it.
HRESULT ConnMgrEstablishConnection(const CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);
HRESULT ConnMgrProviderMessage(HANDLE connection, const GUID* provider, DWORD* index, DWORD message1,
                               DWORD message2, BYTE* parameters, ULONG size);

namespace vux::connmgr {

enum class WaitResult { StatusChanged, Stopped, Failed };
class StopSignal;
WaitResult waitForStatusChange(HANDLE connection, StopSignal& stop);

// A stop request for one waiting thread; each thread gets its own, so a request can never be
// taken by another thread.
class StopSignal {
public:
    void signal();
    bool signalled() const;

private:
    friend WaitResult waitForStatusChange(HANDLE connection, StopSignal& stop);
    bool flag_ = false; // guarded by the Connection Manager's lock
};

// Waits without a time-out until the connection's status changed (one change per signal) or
// `stop` is signalled. Failed for an unknown or released connection.
WaitResult waitForStatusChange(HANDLE connection, StopSignal& stop);

// A connection as a backend keeps it; the signal count and the waiting flag belong to the
// Connection Manager and are guarded by its lock.
class Connection {
public:
    virtual ~Connection() = default;
    virtual HRESULT status(DWORD& status) = 0;

    int signals = 0;
    bool waiting = false;
    bool released = false;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual HRESULT mapUrl(const std::u16string& url, GUID& destination);
    // Runs under the Connection Manager's lock; sets the new connection's first signals.
    virtual HRESULT establish(const CONNMGR_CONNECTIONINFO& info, std::shared_ptr<Connection>& connection) = 0;
    virtual void released(Connection& connection, LONG cache);
    // No proxy is ever reported: sockets connect directly.
    virtual HRESULT providerMessage(Connection& connection, const GUID& provider, BYTE* parameters, ULONG size);
};

// Installs a backend for every later call; null restores the default (connected at once).
void setBackend(std::shared_ptr<Backend> backend);

// Plays statuses for tests. Each push is one signal; each status query returns the next
// pushed value (the last one again when none is left). Calls are recorded.
class ScriptedBackend : public Backend {
public:
    HRESULT mapUrl(const std::u16string& url, GUID& destination) override;
    HRESULT establish(const CONNMGR_CONNECTIONINFO& info, std::shared_ptr<Connection>& connection) override;
    void released(Connection& connection, LONG cache) override;

    // A status for the current (or next) connection, or a failure of the status query.
    void push(DWORD status);
    void pushQueryFailure(HRESULT result);

    // The proxy provider's answer; by default there is none (not supported).
    void setProxyAnswer(const PROXY_CONFIG& answer);
    HRESULT providerMessage(Connection& connection, const GUID& provider, BYTE* parameters, ULONG size) override;

    void setMapUrlResult(HRESULT result);
    void setEstablishResult(HRESULT result);

    // Waits (at most `bound`) until every pushed status was read and the status thread is
    // back in its wait or has released the connection.
    bool waitConsumed(std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Waits until `count` establish (or release) calls were made.
    bool waitEstablished(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(20));
    bool waitReleased(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(20));
    // Whether the current connection's thread is blocked in its wait.
    bool threadWaiting();

    std::vector<std::u16string> mapUrlCalls();
    std::vector<CONNMGR_CONNECTIONINFO> establishCalls();
    std::vector<LONG> releaseCaches();

private:
    struct Entry {
        DWORD status;
        HRESULT result;
    };
    class ScriptedConnection;
    friend class ScriptedConnection;

    HRESULT mapUrlResult_ = S_OK;
    bool hasProxyAnswer_ = false;
    PROXY_CONFIG proxyAnswer_{};
    HRESULT establishResult_ = S_OK;
    std::deque<Entry> script_;
    DWORD lastStatus_ = CONNMGR_STATUS_UNKNOWN;
    std::shared_ptr<Connection> current_;
    std::vector<std::u16string> mapUrlCalls_;
    std::vector<CONNMGR_CONNECTIONINFO> establishCalls_;
    std::vector<LONG> releaseCaches_;
};

} // namespace vux::connmgr
