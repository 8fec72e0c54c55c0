// TCP and TLS streams driven by one worker thread each; see net.h.
#include "platform/net/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace vux::net {
namespace {

// One TLS context for the process, made on first use: peer verification against the default
// trust store, TLS 1.2 at least, and no callback that could override a verification failure.
SSL_CTX* tlsContext()
{
    // The initialiser runs once even when several threads arrive together. Its failure is kept
    // too: after a nullptr, enableTls returns false for the rest of the process.
    static SSL_CTX* context = [] {
        SSL_CTX* made = SSL_CTX_new(TLS_client_method());
        if (made == nullptr) {
            return made;
        }
        SSL_CTX_set_min_proto_version(made, TLS1_2_VERSION);
        SSL_CTX_set_verify(made, SSL_VERIFY_PEER, nullptr);
        // A peer that drops the connection without a close_notify has still closed it.
        SSL_CTX_set_options(made, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Partial writes let SSL_write report progress after one record, which flush adds to
        // writeOffset. The second mode lets a retry pass the same bytes from another address.
        SSL_CTX_set_mode(made, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        if (SSL_CTX_set_default_verify_paths(made) != 1) {
            SSL_CTX_free(made);
            return static_cast<SSL_CTX*>(nullptr);
        }
        return made;
    }();
    return context;
}

void drainWake(int wakeFd)
{
    // One read takes the eventfd's whole count and resets it, so several wakes collapse into one.
    // The descriptor is non-blocking, so the next read fails and ends the loop.
    std::uint64_t value = 0;
    while (::read(wakeFd, &value, sizeof value) > 0) {
    }
}

} // namespace

struct StreamSocket::Impl {
    int fd = -1;
    int wakeFd = -1;
    SSL* ssl = nullptr;

    std::mutex closeMutex; // held while posting, so a close waits for a post under way
    // Goes from false to true once, in requestClose, and is not reset; a closed socket cannot be
    // used again.
    std::atomic<bool> closingFlag{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> writeFailed{false};

    std::mutex sendMutex;
    std::deque<std::vector<std::uint8_t>> pending; // handed over by queueSend
    // Bytes in both pending and writing, guarded by sendMutex. A block counts in full until its
    // last byte is written: with 600 of 1000 bytes sent, it still counts as 1000.
    std::size_t pendingBytes = 0;

    // Worker thread only: the bytes being written and how far.
    std::deque<std::vector<std::uint8_t>> writing;
    // Applies to the front block of writing only and returns to 0 when that block is removed.
    std::size_t writeOffset = 0;
    bool writeWantsRead = false;  // TLS: the write waits for readable data
    bool writeWantsWrite = false; // the write waits for room in the socket
    bool readWantsWrite = false;  // TLS: the read waits for room in the socket

    std::mutex finishMutex;
    std::condition_variable finishCondition;
    bool finished = false;

    ~Impl()
    {
        // The SSL object goes first, while its descriptor is still open. SSL_set_fd does not hand
        // over ownership, so the descriptor is closed separately below.
        if (ssl != nullptr) {
            SSL_free(ssl);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void wake() const
    {
        // Adds 1 to the eventfd's count, which stays readable until drained. A wake sent before
        // the worker reaches poll is therefore not lost.
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd, &one, sizeof one);
    }

    // Waits until the socket has one of `events` or the wake descriptor is signalled.
    // Returns the socket's events, 0 after a wake, -1 on a failed wait.
    int waitFor(short events)
    {
        for (;;) {
            pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
            // There is no timeout: a silent peer holds the worker here until requestClose or
            // queueSend wakes it.
            int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return -1;
            }
            // The wake is looked at first, so a busy socket cannot delay a close. Socket events
            // passed over here are not lost, since poll reports them again while the condition
            // lasts.
            if (fds[1].revents != 0) {
                drainWake(wakeFd);
                return 0;
            }
            if (fds[0].revents != 0) {
                return fds[0].revents;
            }
        }
    }

    ConnectResult handshake(const std::string& host)
    {
        ssl = SSL_new(tlsContext());
        if (ssl == nullptr || SSL_set_fd(ssl, fd) != 1) {
            return ConnectResult::Failed;
        }
        // A numeric host is matched against the certificate's IP entries and sends no server name,
        // as that extension carries only DNS names.
        if (isDottedAddress(host)) {
            if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) != 1) {
                return ConnectResult::Failed;
            }
        } else {
            if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) {
                return ConnectResult::Failed;
            }
            // Refuses certificate names where the wildcard is only part of a label, such as "w*"
            // in place of "*".
            SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (SSL_set1_host(ssl, host.c_str()) != 1) {
                return ConnectResult::Failed;
            }
        }
        for (;;) {
            // Tested on each pass because a wake makes waitFor return 0, which is no failure and
            // leads back here.
            if (closingFlag.load()) {
                return ConnectResult::Closed;
            }
            // SSL_get_error also looks at this thread's error queue, so a leftover entry from an
            // earlier call could turn a plain "want read" into a failure.
            ERR_clear_error();
            int result = SSL_connect(ssl);
            if (result == 1) {
                break;
            }
            int error = SSL_get_error(ssl, result);
            short events = 0;
            if (error == SSL_ERROR_WANT_READ) {
                events = POLLIN;
            } else if (error == SSL_ERROR_WANT_WRITE) {
                events = POLLOUT;
            } else {
                ERR_clear_error();
                return closingFlag.load() ? ConnectResult::Closed : ConnectResult::Failed;
            }
            if (waitFor(events) < 0) {
                return ConnectResult::Failed;
            }
        }
        // Connected requires both a good verification result and a certificate that is really
        // there. The get0 call adds no reference, so there is nothing to free.
        if (SSL_get_verify_result(ssl) != X509_V_OK || SSL_get0_peer_certificate(ssl) == nullptr) {
            return ConnectResult::Failed;
        }
        return ConnectResult::Connected;
    }

    // Writes as much of the queued bytes as the socket takes now. False on a write error.
    bool flush()
    {
        {
            // Blocks are moved over under the lock and written without it, so queueSend does not
            // wait for the network. Order is kept: new blocks go behind those still in writing.
            std::lock_guard<std::mutex> lock(sendMutex);
            while (!pending.empty()) {
                writing.push_back(std::move(pending.front()));
                pending.pop_front();
            }
        }
        // Both flags describe this attempt only; receive reads them afterwards to choose what to
        // poll for.
        writeWantsRead = false;
        writeWantsWrite = false;
        while (!writing.empty()) {
            std::vector<std::uint8_t>& front = writing.front();
            const std::uint8_t* bytes = front.data() + writeOffset;
            std::size_t left = front.size() - writeOffset;
            std::size_t done = 0;
            if (ssl != nullptr) {
                ERR_clear_error();
                int result = SSL_write(ssl, bytes, static_cast<int>(left));
                if (result > 0) {
                    done = static_cast<std::size_t>(result);
                } else {
                    int error = SSL_get_error(ssl, result);
                    if (error == SSL_ERROR_WANT_WRITE) {
                        // The front block and writeOffset stay untouched, so the next flush
                        // repeats SSL_write with the same bytes and length, as OpenSSL demands
                        // after an unfinished write.
                        writeWantsWrite = true;
                        return true;
                    }
                    if (error == SSL_ERROR_WANT_READ) {
                        // TLS may have to read protocol data before it can write. This is no
                        // error: the next readable event brings another attempt.
                        writeWantsRead = true;
                        return true;
                    }
                    ERR_clear_error();
                    return false;
                }
            } else {
                // MSG_DONTWAIT keeps the worker from blocking here, where it would see neither
                // incoming data nor a wake.
                ssize_t result = ::send(fd, bytes, left, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (result < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    if (errno == EAGAIN || errno == EWOULDBLOCK) {
                        writeWantsWrite = true;
                        return true;
                    }
                    return false;
                }
                done = static_cast<std::size_t>(result);
            }
            writeOffset += done;
            std::size_t released = 0;
            // After a partial write the loop goes round again with the rest: 1000 bytes with 600
            // taken leaves 400 at offset 600.
            if (writeOffset >= front.size()) {
                released = front.size();
                writing.pop_front();
                writeOffset = 0;
            }
            if (released > 0) {
                // Taken only for the subtraction, since queueSend compares pendingBytes with its
                // limit on other threads.
                std::lock_guard<std::mutex> lock(sendMutex);
                pendingBytes -= released;
            }
        }
        return true;
    }

    // One read attempt: Data, PeerClosed or ReceiveFailed; `again` is set when nothing can be
    // read now.
    ReceiveResult readOnce(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, bool& again)
    {
        again = false;
        readWantsWrite = false;
        if (ssl != nullptr) {
            ERR_clear_error();
            int result = SSL_read(ssl, buffer, static_cast<int>(capacity));
            if (result > 0) {
                received = static_cast<std::size_t>(result);
                return ReceiveResult::Data;
            }
            int error = SSL_get_error(ssl, result);
            if (error == SSL_ERROR_WANT_READ) {
                // Data together with `again` means that nothing was received; the caller must test
                // `again` before it uses `received`.
                again = true;
                return ReceiveResult::Data;
            }
            if (error == SSL_ERROR_WANT_WRITE) {
                again = true;
                readWantsWrite = true;
                return ReceiveResult::Data;
            }
            ERR_clear_error();
            // ZERO_RETURN is the orderly end of the TLS stream. With SSL_OP_IGNORE_UNEXPECTED_EOF
            // set on the context, a bare disconnect is reported this way too.
            return error == SSL_ERROR_ZERO_RETURN ? ReceiveResult::PeerClosed : ReceiveResult::ReceiveFailed;
        }
        for (;;) {
            ssize_t result = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
            if (result > 0) {
                received = static_cast<std::size_t>(result);
                return ReceiveResult::Data;
            }
            // On a TCP stream a result of 0 means that the peer has finished sending, provided
            // capacity is not 0.
            if (result == 0) {
                return ReceiveResult::PeerClosed;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                again = true;
                return ReceiveResult::Data;
            }
            return ReceiveResult::ReceiveFailed;
        }
    }
};

StreamSocket::StreamSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StreamSocket::~StreamSocket() = default;

std::shared_ptr<StreamSocket> StreamSocket::create()
{
    // Holding the descriptors in Impl from the start means that an early return closes whatever
    // was opened so far.
    auto impl = std::make_unique<Impl>();
    impl->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (impl->fd < 0) {
        return nullptr;
    }
    impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl->wakeFd < 0) {
        return nullptr;
    }
    return std::shared_ptr<StreamSocket>(new StreamSocket(std::move(impl)));
}

// Must come before connect, which reads tls_ once the TCP connection stands. Making the context
// here reports a setup failure before any traffic.
bool StreamSocket::enableTls()
{
    if (tlsContext() == nullptr) {
        return false;
    }
    tls_ = true;
    return true;
}

void StreamSocket::requestClose()
{
    {
        // Waits for a post in progress in postUnlessClosing. Once this lock has been held, no
        // further post begins.
        std::lock_guard<std::mutex> lock(impl_->closeMutex);
        impl_->closingFlag.store(true);
    }
    // Comes after the flag is set, so the woken worker finds closingFlag true when it tests it.
    impl_->wake();
}

bool StreamSocket::closing() const
{
    return impl_->closingFlag.load();
}

bool StreamSocket::queueSend(const void* bytes, std::size_t length)
{
    // Refused before connect has succeeded, so no application bytes are queued during the TLS
    // handshake.
    if (!impl_->connected.load() || impl_->closingFlag.load() || impl_->writeFailed.load()) {
        return false;
    }
    // Keeps empty blocks out of the queue: an SSL_write of 0 bytes returns no positive count, and
    // flush would take that for a failure.
    if (length == 0) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(impl_->sendMutex);
        // A block is taken whole or not at all. Reaching the limit exactly is allowed; one byte
        // more is refused, and the caller may try again after some blocks have been written.
        if (impl_->pendingBytes + length > kMaxQueuedBytes) {
            return false;
        }
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        // The bytes are copied, so the caller may reuse its buffer at once. True means queued, not
        // sent.
        impl_->pending.emplace_back(first, first + length);
        impl_->pendingBytes += length;
    }
    impl_->wake();
    return true;
}

bool StreamSocket::postUnlessClosing(const std::function<void()>& post)
{
    // The lock is held while post runs, so post must not call requestClose or this method on the
    // same socket: the mutex is not recursive and the thread would block on itself.
    std::lock_guard<std::mutex> lock(impl_->closeMutex);
    if (impl_->closingFlag.load()) {
        return false;
    }
    post();
    return true;
}

void StreamSocket::markFinished()
{
    std::lock_guard<std::mutex> lock(impl_->finishMutex);
    impl_->finished = true;
    impl_->finishCondition.notify_all();
}

bool StreamSocket::waitFinished(int milliseconds)
{
    // The predicate is tested before waiting, so a markFinished that came first is not missed.
    // False means that the time ran out.
    std::unique_lock<std::mutex> lock(impl_->finishMutex);
    return impl_->finishCondition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                           [this] { return impl_->finished; });
}

// Reading SO_ERROR also clears it, so a given error is seen once. If the query itself fails the
// answer is 0, and connect goes on to getpeername.
int StreamSocket::pendingError() const
{
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(impl_->fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        return 0;
    }
    return error;
}

ConnectResult StreamSocket::connect(std::uint32_t address, std::uint16_t port, const std::string& host)
{
    Impl& s = *impl_;
    if (s.closingFlag.load()) {
        return ConnectResult::Closed;
    }
    if (address == kNoAddress) {
        return ConnectResult::Failed;
    }
    // Non-blocking mode lets the wait happen in waitFor, where requestClose can interrupt it; the
    // TLS calls need it for the same reason.
    int flags = ::fcntl(s.fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s.fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return ConnectResult::Failed;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = hostToNetwork16(port);
    target.sin_addr.s_addr = address;
    int result = ::connect(s.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // An interrupted connect carries on in the background just like EINPROGRESS, so both wait for
    // the outcome instead of calling connect again.
    if (result != 0 && errno != EINPROGRESS && errno != EINTR) {
        return ConnectResult::Failed;
    }
    if (result != 0) {
        // A failed non-blocking connect shows as writable (or as an error) with SO_ERROR set.
        for (;;) {
            int events = s.waitFor(POLLOUT);
            if (events < 0) {
                return ConnectResult::Failed;
            }
            // A wake without a close is no verdict on the connection, so the wait resumes.
            if (events == 0) {
                if (s.closingFlag.load()) {
                    return ConnectResult::Closed;
                }
                continue;
            }
            break;
        }
        if (pendingError() != 0) {
            return ConnectResult::Failed;
        }
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        // Succeeds only on a socket that has a peer, which confirms that the connection was made.
        if (::getpeername(s.fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) {
            return ConnectResult::Failed;
        }
    }
    int one = 1;
    ::setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (tls_) {
        ConnectResult secured = s.handshake(host);
        if (secured != ConnectResult::Connected) {
            return secured;
        }
    }
    // Catches a close that arrived after the last wait, before the socket is opened to queueSend.
    if (s.closingFlag.load()) {
        return ConnectResult::Closed;
    }
    s.connected.store(true);
    return ConnectResult::Connected;
}

// Called by the worker in a loop: it also sends whatever queueSend has handed over, so queued
// bytes move only while this method runs. It blocks until there is data or an end.
ReceiveResult StreamSocket::receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& received)
{
    Impl& s = *impl_;
    received = 0;
    // Bytes already decrypted inside the SSL object do not show in poll. If a 16 KB record is read
    // through a 4 KB buffer, 12 KB wait here while the socket may be silent.
    bool tryRead = s.ssl != nullptr && SSL_pending(s.ssl) > 0;
    for (;;) {
        if (s.closingFlag.load()) {
            return ReceiveResult::Closed;
        }
        if (!s.flush()) {
            // Makes later queueSend calls fail at once instead of filling a queue that can no
            // longer be written.
            s.writeFailed.store(true);
            return ReceiveResult::SendFailed;
        }
        if (tryRead) {
            bool again = false;
            ReceiveResult result = s.readOnce(buffer, capacity, received, again);
            if (!again) {
                return result;
            }
            // Reading may have taken in what a waiting TLS write needed.
            if (s.writeWantsRead && !s.flush()) {
                s.writeFailed.store(true);
                return ReceiveResult::SendFailed;
            }
        }
        short events = POLLIN;
        // POLLOUT is asked for only when something waits for room; an idle socket is nearly always
        // writable and would make this loop spin.
        if (s.writeWantsWrite || s.readWantsWrite) {
            events |= POLLOUT;
        }
        int ready = s.waitFor(events);
        if (ready < 0) {
            return ReceiveResult::ReceiveFailed;
        }
        // A wake means a close or new bytes to write: the loop's top handles both.
        tryRead = (ready & (POLLIN | POLLERR | POLLHUP)) != 0 || (s.readWantsWrite && (ready & POLLOUT) != 0);
        // Tested again after the wait, since a TLS write in flush can also take in and decrypt
        // incoming data.
        if (s.ssl != nullptr && SSL_pending(s.ssl) > 0) {
            tryRead = true;
        }
    }
}

} // namespace vux::net
