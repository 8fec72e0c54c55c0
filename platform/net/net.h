// Sockets for the messaging core: TCP and TLS streams over POSIX sockets and OpenSSL.
//
// A stream is shared between the object that owns the connection on the UI thread and the
// worker thread that drives it. Every socket and TLS operation runs on the worker thread; the
// UI thread only queues outgoing bytes and asks for a close, both of which wake the worker
// through its own wake descriptor. The descriptors are closed when the last holder lets go,
// so a worker that outlives its owner never touches a reused descriptor.
#pragma once

#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Error values of the socket library as the system reads them.
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAECONNRESET = 10054;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    USHORT iMaxSockets;
    USHORT iMaxUdpDg;
    char* lpVendorInfo;
};

// Starts the socket library: on Linux it only makes a peer's close harmless to the process
// (writes to a closed connection raise no SIGPIPE). Always 0.
int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();

namespace vux::net {

// The all-ones IPv4 address, which stands for "no address".
inline constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;

// Byte order of IPv4 addresses and ports on the wire.
std::uint16_t hostToNetwork16(std::uint16_t value);
std::uint32_t hostToNetwork32(std::uint32_t value);
std::uint32_t networkToHost32(std::uint32_t value);

// Looks a host name up; returns its first IPv4 address in network byte order, or kNoAddress.
using Resolver = std::function<std::uint32_t(const std::string& host)>;

// Replaces the name look-up (tests use a table so that no test asks a real resolver); an
// empty function restores the system's resolver. Dotted addresses never reach the resolver.
void setResolver(Resolver resolver);

// A dotted IPv4 text gives its address; any other text is looked up. kNoAddress on failure.
// May block for as long as the look-up takes: call it on a worker thread.
std::uint32_t resolveHost(const std::string& host);

// Whether the text is a dotted IPv4 address.
bool isDottedAddress(const std::string& host);

enum class ConnectResult { Connected, Failed, Closed };

enum class ReceiveResult {
    Data,          // bytes were received
    PeerClosed,    // the peer ended the connection in order
    Closed,        // this side asked for the close
    ReceiveFailed, // the wait or the receive failed with a socket error
    SendFailed,    // queued bytes could not be written
};

class StreamSocket {
public:
    // Largest number of bytes queued for sending at one time; a send beyond it fails.
    static constexpr std::size_t kMaxQueuedBytes = 4 * 1024 * 1024;

    // A new IPv4 TCP socket with its wake descriptor; null when either cannot be created.
    static std::shared_ptr<StreamSocket> create();

    ~StreamSocket();
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Asks for TLS on connect: the peer's chain must be trusted by the system store (or the
    // file named by SSL_CERT_FILE) and issued for the host. False when TLS is unavailable.
    bool enableTls();
    bool tlsEnabled() const { return tls_; }

    // Any thread. Marks the stream closing and wakes the worker, which then ends quietly.
    void requestClose();
    bool closing() const;

    // Any thread. Hands bytes to the worker, which writes them whole and in order. False when
    // the stream is not connected, is closing, has failed a write, or the queue is full.
    bool queueSend(const void* bytes, std::size_t length);

    // Any thread. Runs `post` unless the stream is closing, and keeps a close from completing
    // meanwhile, so nothing is posted for a stream whose owner has closed it.
    bool postUnlessClosing(const std::function<void()>& post);

    // The worker marks its end; the owner waits for it for a bounded time.
    void markFinished();
    bool waitFinished(int milliseconds);

    // Worker thread only. Connects to the address (network byte order) and port, then runs the
    // TLS handshake when asked for, checking the certificate against `host`.
    ConnectResult connect(std::uint32_t address, std::uint16_t port, const std::string& host);

    // Worker thread only. Writes queued bytes and waits until bytes arrive, the peer closes,
    // this side closes or an error occurs. `received` is set for ReceiveResult::Data.
    ReceiveResult receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& received);

    // The socket's pending error (SO_ERROR), 0 when it cannot be read.
    int pendingError() const;

    struct Impl;

private:
    explicit StreamSocket(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool tls_ = false;
};

// Starts a detached thread running `body`; false when no thread can be made.
bool startDetachedThread(std::function<void()> body);

} // namespace vux::net
