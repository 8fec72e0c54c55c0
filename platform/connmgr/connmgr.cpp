// The Connection Manager calls over a replaceable backend; see connmgr.h.
#include "platform/connmgr/connmgr.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>

namespace vux::connmgr {
namespace {

// Leaked on purpose: status threads may still call in while static destructors run.
struct Registry {
    // Guards the fields below as well as every StopSignal flag, the counters and flags in
    // Connection, and the script and records of ScriptedBackend. It isn't recursive, so code that
    // runs with it held must not call back into a function that locks it.
    std::mutex mutex;
    // One condition serves status threads and the test waits alike. Wake-ups therefore use
    // notify_all, and each waiter tests its own predicate again.
    std::condition_variable changed;
    std::shared_ptr<Backend> backend;
    // Each connection with the backend that made it, which is told of its release.
    std::map<std::uintptr_t, std::pair<std::shared_ptr<Connection>, std::shared_ptr<Backend>>> connections;
    // Starts at 1 so that a valid handle is never null, the value a failed establish leaves
    // behind. It only grows, so a released handle isn't given out again.
    std::uintptr_t nextHandle = 1;
};

Registry& registry()
{
    static auto* made = new Registry;
    return *made;
}

class AlwaysUpConnection : public Connection {
public:
    HRESULT status(DWORD& status) override
    {
        status = CONNMGR_STATUS_CONNECTED;
        return S_OK;
    }
};

class AlwaysUpBackend : public Backend {
public:
    HRESULT establish(const CONNMGR_CONNECTIONINFO&, std::shared_ptr<Connection>& connection) override
    {
        connection = std::make_shared<AlwaysUpConnection>();
        // The first wait returns StatusChanged at once. It takes the count to 0, and the next wait
        // blocks until a stop or a release.
        connection->signals = 1;
        return S_OK;
    }
};

// The caller holds r.mutex. The default backend is made on first use, and again on the first use
// after setBackend was given null.
std::shared_ptr<Backend> currentBackend(Registry& r)
{
    if (!r.backend) {
        r.backend = std::make_shared<AlwaysUpBackend>();
    }
    return r.backend;
}

// The caller holds r.mutex. The returned pointer shares ownership, so the connection outlives its
// removal from the map.
std::shared_ptr<Connection> find(Registry& r, HANDLE handle)
{
    auto found = r.connections.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == r.connections.end() ? nullptr : found->second.first;
}

std::mutex& lockOf() { return registry().mutex; }

} // namespace

void StopSignal::signal()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Set under the lock so that it can't slip in between a waiter's check and its sleep. Nothing
    // clears it again, so one StopSignal serves for one stop.
    flag_ = true;
    r.changed.notify_all();
}

bool StopSignal::signalled() const
{
    std::lock_guard<std::mutex> lock(lockOf());
    return flag_;
}

WaitResult waitForStatusChange(HANDLE handle, StopSignal& stop)
{
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    std::shared_ptr<Connection> connection = find(r, handle);
    if (!connection) {
        return WaitResult::Failed;
    }
    // Announced because waitConsumed waits for this flag to be set while no signals are left.
    connection->waiting = true;
    r.changed.notify_all();
    // The lock is given up while sleeping. With signals at 2, two calls return without blocking
    // and the third sleeps.
    r.changed.wait(lock, [&] { return stop.flag_ || connection->signals > 0 || connection->released; });
    connection->waiting = false;
    r.changed.notify_all();
    // A stop wins over pending signals and leaves their count as it was.
    if (stop.flag_) {
        return WaitResult::Stopped;
    }
    // Tested before a signal is taken, so signals still pending on a released connection are
    // dropped.
    if (connection->released) {
        return WaitResult::Failed;
    }
    --connection->signals;
    return WaitResult::StatusChanged;
}

HRESULT Backend::mapUrl(const std::u16string&, GUID& destination)
{
    destination = kInternetDestination;
    return S_OK;
}

void Backend::released(Connection&, LONG) {}

HRESULT Backend::providerMessage(Connection&, const GUID&, BYTE*, ULONG)
{
    return E_NOTIMPL;
}

void setBackend(std::shared_ptr<Backend> backend)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.backend = std::move(backend);
}

} // namespace vux::connmgr

using namespace vux::connmgr;

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* destination, DWORD* index)
{
    if (url == nullptr || destination == nullptr) {
        return E_INVALIDARG;
    }
    std::u16string text(url);
    // The backend is picked under the lock but called without it, because ScriptedBackend::mapUrl
    // locks the same mutex. The shared pointer keeps it alive if setBackend replaces it meanwhile.
    std::shared_ptr<Backend> backend;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        backend = currentBackend(r);
    }
    if (index != nullptr) {
        *index = 0;
    }
    return backend->mapUrl(text, *destination);
}

HRESULT ConnMgrEstablishConnection(const CONNMGR_CONNECTIONINFO* info, HANDLE* handle)
{
    if (info == nullptr || handle == nullptr) {
        return E_INVALIDARG;
    }
    *handle = nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Backend> backend = currentBackend(r);
    HRESULT result = backend->establish(*info, connection);
    // Sent for failures too: ScriptedBackend records a call before it checks its result, and
    // waitEstablished counts those records.
    r.changed.notify_all();
    if (FAILED(result) || !connection) {
        // A backend that reports success without handing over a connection is turned into E_FAIL.
        return FAILED(result) ? result : E_FAIL;
    }
    std::uintptr_t value = r.nextHandle++;
    // The backend is stored with the connection so that release and provider messages reach its
    // maker, even after setBackend installed another.
    r.connections[value] = {connection, backend};
    *handle = reinterpret_cast<HANDLE>(value);
    return S_OK;
}

HRESULT ConnMgrConnectionStatus(HANDLE handle, DWORD* status)
{
    if (status == nullptr) {
        return E_INVALIDARG;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::shared_ptr<Connection> connection = find(r, handle);
    if (!connection) {
        return E_INVALIDARG;
    }
    // A query doesn't lower the signal count; only waitForStatusChange does that.
    HRESULT result = connection->status(*status);
    r.changed.notify_all();
    return result;
}

HRESULT ConnMgrReleaseConnection(HANDLE handle, LONG cache)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.connections.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == r.connections.end()) {
        return E_INVALIDARG;
    }
    // Copies both pointers, since the erase below destroys the map entry they come from.
    auto [connection, backend] = found->second;
    r.connections.erase(found);
    // Makes a thread blocked in waitForStatusChange wake and return Failed.
    connection->released = true;
    // Called with the lock held, so an override must not lock it again.
    backend->released(*connection, cache);
    r.changed.notify_all();
    return S_OK;
}

HRESULT ConnMgrProviderMessage(HANDLE handle, const GUID* provider, DWORD* index, DWORD, DWORD, BYTE* parameters,
                               ULONG size)
{
    if (provider == nullptr || parameters == nullptr) {
        return E_INVALIDARG;
    }
    // Both pointers are copied under the lock and used after it is dropped, because
    // ScriptedBackend::providerMessage takes the lock itself.
    std::shared_ptr<Connection> connection;
    std::shared_ptr<Backend> backend;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto found = r.connections.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found != r.connections.end()) {
            connection = found->second.first;
            backend = found->second.second;
        }
    }
    if (!connection) {
        return E_INVALIDARG;
    }
    if (index != nullptr) {
        *index = 0;
    }
    return backend->providerMessage(*connection, *provider, parameters, size);
}

// The scripted backend lives here too: it needs the registry's lock and condition.
namespace vux::connmgr {

class ScriptedBackend::ScriptedConnection : public Connection {
public:
    // Holds a plain reference, since the backend owns this object through current_ and a shared
    // pointer back would form a cycle. The registry entry keeps the backend alive until release.
    explicit ScriptedConnection(ScriptedBackend& backend) : backend_(backend) {}

    // Runs under the registry lock (ConnMgrConnectionStatus holds it).
    HRESULT status(DWORD& status) override
    {
        if (!backend_.script_.empty()) {
            Entry entry = backend_.script_.front();
            backend_.script_.pop_front();
            // A failure uses up its entry but leaves lastStatus_ alone. After push(0x10) and a
            // pushed failure, three queries give 0x10, the failure, then 0x10 again.
            if (FAILED(entry.result)) {
                return entry.result;
            }
            backend_.lastStatus_ = entry.status;
        }
        status = backend_.lastStatus_;
        return S_OK;
    }

private:
    ScriptedBackend& backend_;
};

HRESULT ScriptedBackend::mapUrl(const std::u16string& url, GUID& destination)
{
    std::lock_guard<std::mutex> lock(lockOf());
    mapUrlCalls_.push_back(url);
    if (FAILED(mapUrlResult_)) {
        return mapUrlResult_;
    }
    destination = kInternetDestination;
    return S_OK;
}

// Takes no lock because ConnMgrEstablishConnection already holds it.
HRESULT ScriptedBackend::establish(const CONNMGR_CONNECTIONINFO& info, std::shared_ptr<Connection>& connection)
{
    establishCalls_.push_back(info);
    if (FAILED(establishResult_)) {
        return establishResult_;
    }
    current_ = std::make_shared<ScriptedConnection>(*this);
    // Entries pushed before the connection existed become its first signals: two earlier pushes
    // give a count of 2. Later pushes signal only this newest connection.
    current_->signals = static_cast<int>(script_.size());
    connection = current_;
    return S_OK;
}

void ScriptedBackend::released(Connection&, LONG cache)
{
    releaseCaches_.push_back(cache);
}

void ScriptedBackend::push(DWORD status)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    script_.push_back({status, S_OK});
    // Without a live connection the entry just stays in script_, and the next establish counts it.
    if (current_ && !current_->released) {
        ++current_->signals;
    }
    r.changed.notify_all();
}

void ScriptedBackend::pushQueryFailure(HRESULT result)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    script_.push_back({0, result});
    if (current_ && !current_->released) {
        ++current_->signals;
    }
    r.changed.notify_all();
}

void ScriptedBackend::setProxyAnswer(const PROXY_CONFIG& answer)
{
    std::lock_guard<std::mutex> lock(lockOf());
    proxyAnswer_ = answer;
    hasProxyAnswer_ = true;
}

HRESULT ScriptedBackend::providerMessage(Connection&, const GUID& provider, BYTE* parameters, ULONG size)
{
    std::lock_guard<std::mutex> lock(lockOf());
    // The size must match exactly, which also keeps the copy below within the size the caller
    // stated.
    if (!hasProxyAnswer_ || size != sizeof(PROXY_CONFIG) ||
        std::memcmp(&provider, &IID_ConnPrv_IProxyExtension, sizeof provider) != 0) {
        return E_NOTIMPL;
    }
    std::memcpy(parameters, &proxyAnswer_, sizeof proxyAnswer_);
    return S_OK;
}

void ScriptedBackend::setMapUrlResult(HRESULT result)
{
    std::lock_guard<std::mutex> lock(lockOf());
    mapUrlResult_ = result;
}

void ScriptedBackend::setEstablishResult(HRESULT result)
{
    std::lock_guard<std::mutex> lock(lockOf());
    establishResult_ = result;
}

// Returns false when the bound runs out. No signals left isn't enough on its own: the thread takes
// a signal before it queries the status, so only the waiting flag shows that it came back.
bool ScriptedBackend::waitConsumed(std::chrono::milliseconds bound)
{
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, bound, [&] {
        if (!current_) {
            return script_.empty();
        }
        return current_->released || (current_->waiting && current_->signals == 0);
    });
}

// The count covers the backend's whole life, failed calls included, and isn't reset by a wait.
bool ScriptedBackend::waitEstablished(std::size_t count, std::chrono::milliseconds bound)
{
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, bound, [&] { return establishCalls_.size() >= count; });
}

bool ScriptedBackend::waitReleased(std::size_t count, std::chrono::milliseconds bound)
{
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    return r.changed.wait_for(lock, bound, [&] { return releaseCaches_.size() >= count; });
}

bool ScriptedBackend::threadWaiting()
{
    std::lock_guard<std::mutex> lock(lockOf());
    return current_ && current_->waiting;
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// recording.
std::vector<std::u16string> ScriptedBackend::mapUrlCalls()
{
    std::lock_guard<std::mutex> lock(lockOf());
    return mapUrlCalls_;
}

std::vector<CONNMGR_CONNECTIONINFO> ScriptedBackend::establishCalls()
{
    std::lock_guard<std::mutex> lock(lockOf());
    return establishCalls_;
}

std::vector<LONG> ScriptedBackend::releaseCaches()
{
    std::lock_guard<std::mutex> lock(lockOf());
    return releaseCaches_;
}

} // namespace vux::connmgr
