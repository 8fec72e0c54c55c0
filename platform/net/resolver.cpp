// Name resolution, byte order and the socket library start.
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace vux::net {
namespace {

// Guards resolverSlot(), so that setResolver can replace the resolver while another thread is in
// resolveHost.
std::mutex& resolverMutex()
{
    static auto* mutex = new std::mutex; // outlives every worker thread at exit
    return *mutex;
}

Resolver& resolverSlot()
{
    // Not destroyed either, so a thread still resolving at exit finds it. While the slot is empty,
    // resolveHost falls back to systemResolve.
    static auto* slot = new Resolver;
    return *slot;
}

std::uint32_t systemResolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return kNoAddress;
    }
    std::uint32_t address = kNoAddress;
    for (addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            // s_addr is already in network byte order and is copied out before freeaddrinfo
            // releases the list.
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(result);
    return address;
}

} // namespace

// On a little-endian machine 0x1234 becomes 0x3412; on a big-endian one it stays as it is.
std::uint16_t hostToNetwork16(std::uint16_t value) { return htons(value); }
std::uint32_t hostToNetwork32(std::uint32_t value) { return htonl(value); }
std::uint32_t networkToHost32(std::uint32_t value) { return ntohl(value); }

void setResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> lock(resolverMutex());
    resolverSlot() = std::move(resolver);
}

bool isDottedAddress(const std::string& host)
{
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

std::uint32_t resolveHost(const std::string& host)
{
    // c_str() ends at the first NUL, so a name with one inside would be looked up as its front
    // part alone.
    if (host.empty() || host.find('\0') != std::string::npos) {
        return kNoAddress;
    }
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        return dotted.s_addr;
    }
    Resolver resolver;
    {
        std::lock_guard<std::mutex> lock(resolverMutex());
        // Working on a copy lets setResolver replace the slot during a long look-up.
        resolver = resolverSlot();
    }
    // The look-up itself runs without the lock: it cannot be interrupted and may take long.
    return resolver ? resolver(host) : systemResolve(host);
}

bool startDetachedThread(std::function<void()> body)
{
    try {
        // The catch covers only the start of the thread; an exception that leaves body on the new
        // thread ends the process.
        std::thread(std::move(body)).detach();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace vux::net

int WSAStartup(WORD version, WSADATA* data)
{
    static std::once_flag once;
    // Ignoring SIGPIPE holds for the whole process. TLS writes need it, because they do not pass
    // through the send call that sets MSG_NOSIGNAL.
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
    if (data != nullptr) {
        std::memset(data, 0, sizeof(*data));
        data->wVersion = version;
        data->wHighVersion = 0x0101;
        data->iMaxSockets = 0xFFFF;
    }
    return 0;
}

int WSACleanup()
{
    return 0;
}
