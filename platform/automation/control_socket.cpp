// The automation socket: a Unix socket only its user may open, read by a thread of its own.
// Each complete line is handed to the UI thread as a posted message, so whichever loop runs
// (nested modal loops included) answers it; the thread waits for the answer and writes it
// back before it reads the connection's next request.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/user/user.h"

namespace platform::automation {
namespace {

constexpr UINT kRequestMessage = WM_USER + 0x100;
constexpr const char16_t* kWindowClass = u"VuxAutomation";

// Carries one request to the UI thread and its answer back. The request is set before the message
// is posted and not changed afterwards; answered and answer are guarded by lock. Both threads hold
// it by shared_ptr, so either may let go first.
struct Pending {
    std::mutex lock;
    std::condition_variable done;
    // Tells a real answer from a spurious wake-up, and keeps an answer that arrives before the
    // other thread has begun to wait.
    bool answered = false;
    std::string request;
    std::string answer;
};

// The path, descriptors and window are set before the thread starts and stay unchanged until it
// has been joined, so they need no lock. While both threads run they share only stopping, which is
// atomic, and pending, under pendingLock.
struct Server {
    std::string path;
    int listener = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    HWND window = nullptr;
    std::atomic<bool> stopping{false};
    std::thread thread;
    std::mutex pendingLock;
    std::shared_ptr<Pending> pending;  // the request being answered now
};

// Null while nothing is served. It owns the server, and it has no lock because starting and
// stopping belong to the UI thread.
Server* g_server = nullptr;

void finish(Pending& p, std::string text) {
    std::lock_guard<std::mutex> guard(p.lock);
    p.answer = std::move(text);
    p.answered = true;
    p.done.notify_all();
}

// A request whose message never came up (the window went) still gets an answer.
void dropRequest(UINT, WPARAM, LPARAM lParam) {
    auto* held = reinterpret_cast<std::shared_ptr<Pending>*>(lParam);
    // The answer is given before the delete, because held may be the last reference to the
    // request.
    finish(**held, "{\"ok\":false,\"error\":\"the program is not answering requests now\"}");
    delete held;
}

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRequestMessage) {
        auto* held = reinterpret_cast<std::shared_ptr<Pending>*>(lParam);
        // The local copy keeps the request alive during handleRequest(), even if ask() has given
        // up meanwhile because the server is stopping. The heap copy has done its work and goes
        // first.
        std::shared_ptr<Pending> p = *held;
        delete held;
        finish(*p, handleRequest(p->request));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// One send() may take only part of the text, so it goes on from where the last one ended.
// MSG_NOSIGNAL turns a peer that has closed into an error return; without it SIGPIPE could end the
// program.
bool writeAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Hands one request to the UI thread and waits for its answer (or for the server to stop).
std::string ask(Server& server, const std::string& line) {
    auto p = std::make_shared<Pending>();
    p->request = line;
    {
        // Registered before the message is posted, so stopControlSocket() can find and wake the
        // request at any time from here on.
        std::lock_guard<std::mutex> guard(server.pendingLock);
        server.pending = p;
    }
    // A message can carry only a raw pointer, so a shared_ptr on the heap travels with it.
    // windowProc() or, if the message is not delivered, dropRequest() deletes it.
    auto* held = new std::shared_ptr<Pending>(p);
    PostMessageWithCleanup(server.window, kRequestMessage, 0, reinterpret_cast<LPARAM>(held), dropRequest);
    std::string result;
    {
        std::unique_lock<std::mutex> guard(p->lock);
        p->done.wait(guard, [&] { return p->answered || server.stopping.load(); });
        // An answer that is there wins over stopping, so a finished request is not reported as cut
        // off.
        result = p->answered ? p->answer : "{\"ok\":false,\"error\":\"the server is stopping\"}";
    }
    std::lock_guard<std::mutex> guard(server.pendingLock);
    server.pending.reset();
    return result;
}

struct Connection {
    int fd;
    // Holds the unfinished line between calls of serve(), since a request may arrive in several
    // pieces.
    std::string buffer;
    bool discarding = false;  // inside a line that was too long
};

// Reads what came on a connection and answers each complete line; false when it closed.
bool serve(Server& server, Connection& c) {
    char chunk[4096];
    // Called only after poll() has reported the connection, and reads once. Whatever does not fit
    // the chunk makes the next poll() return at once.
    ssize_t n = ::recv(c.fd, chunk, sizeof(chunk), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
        char ch = chunk[i];
        if (ch == '\n') {
            std::string line;
            line.swap(c.buffer);
            // This newline ends the line that was too long. Its error has been sent already, so
            // only the flag is reset and the next line is read normally.
            if (c.discarding) {
                c.discarding = false;
                continue;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // Blocks this thread until the UI thread has answered, so the other connections wait
            // as well and requests are handled one at a time.
            if (!writeAll(c.fd, ask(server, line) + "\n")) return false;
            if (server.stopping) return false;
            continue;
        }
        if (c.discarding) continue;
        // Tested before the byte is added: a line of exactly 65536 bytes is accepted, and one more
        // byte that is not a newline makes it too long.
        if (c.buffer.size() >= kMaxRequestBytes) {
            c.buffer.clear();
            c.buffer.shrink_to_fit();
            c.discarding = true;
            if (!writeAll(c.fd, "{\"ok\":false,\"error\":\"request too long\"}\n")) return false;
            continue;
        }
        c.buffer += ch;
    }
    return true;
}

// A connection beyond this is accepted and closed at once. Left unaccepted, it would keep the
// listener readable and poll() would return again and again.
constexpr std::size_t kMaxConnections = 16;

void run(Server* server) {
    std::vector<Connection> connections;
    while (!server->stopping) {
        // Built anew in each round: the wake pipe at 0, the listener at 1, and connection k at k +
        // 2. The loop below depends on this order.
        std::vector<pollfd> fds;
        fds.push_back(pollfd{server->wakeRead, POLLIN, 0});
        fds.push_back(pollfd{server->listener, POLLIN, 0});
        for (const Connection& c : connections) fds.push_back(pollfd{c.fd, POLLIN, 0});
        // There is no timeout, so a stop is noticed here only through the byte written to the wake
        // pipe.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents != 0 || server->stopping) break;
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(server->listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                if (connections.size() >= kMaxConnections) {
                    ::close(fd);
                } else {
                    connections.push_back(Connection{fd, {}, false});
                }
            }
        }
        // Runs over fds and not over connections: one accepted just above has no entry yet and is
        // served from the next round on.
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            auto it = connections.begin() + static_cast<std::ptrdiff_t>(i - 2);
            if (!serve(*server, *it)) {
                ::close(it->fd);
                // Only marked here and erased after the loop, because erasing now would shift the
                // later connections away from their poll entries.
                it->fd = -1;
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (Connection& c : connections) ::close(c.fd);
}

// The class stays registered after a stop, so a second start finds it and does not register it
// again.
bool ensureWindowClass() {
    WNDCLASSW existing{};
    if (GetClassInfoW(nullptr, kWindowClass, &existing)) return true;
    WNDCLASSW cls{};
    cls.lpfnWndProc = windowProc;
    cls.lpszClassName = kWindowClass;
    return RegisterClassW(&cls) != 0;
}

int listenAt(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero. On Linux the field has 108 bytes, so 107 is
    // the longest path accepted.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        error = "the control socket path is empty or longer than " + std::to_string(sizeof(address.sun_path) - 1) +
                " bytes";
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    struct stat old {};
    // lstat() looks at the name itself, so a symbolic link counts as something in the way even if
    // it leads to a socket.
    if (::lstat(path.c_str(), &old) == 0) {
        // Replace a socket left behind, never anything else.
        if (!S_ISSOCK(old.st_mode)) {
            error = "something that is not a socket is in the way at " + path;
            return -1;
        }
        // A socket some running program still answers on is its own; only a dead one goes.
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) ::close(probe);
        if (live) {
            error = "another program serves the control socket at " + path;
            return -1;
        }
        // bind() fails on a name that exists, so the dead socket has to go first.
        if (::unlink(path.c_str()) != 0) {
            error = "the old socket at " + path + " cannot be removed: " + std::strerror(errno);
            return -1;
        }
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("no socket: ") + std::strerror(errno);
        return -1;
    }
    // The socket file is made owner-only from the start, not opened up and then narrowed.
    mode_t previous = ::umask(0177);
    // The mask 0177 takes 0777 down to 0600. It applies to the whole process, so it is put back
    // right after this call.
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::umask(previous);
    // listen() comes last, so nobody can connect before the file mode is settled.
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        error = "the control socket cannot be served at " + path + ": " + std::strerror(errno);
        ::close(fd);
        // Removes the file only if bind() made it here; after a failed bind() the name may belong
        // to someone else.
        if (bound == 0) ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

}  // namespace

// Each step that fails releases what the earlier ones opened, including the socket file, so false
// leaves nothing being served. The previous server is gone even then.
bool startControlSocket(const std::string& path, std::string& error) {
    stopControlSocket();
    error.clear();
    if (!ensureWindowClass()) {
        error = "the control socket's window class cannot be registered";
        return false;
    }
    auto server = std::make_unique<Server>();
    server->path = path;
    server->listener = listenAt(path, error);
    if (server->listener < 0) return false;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("no pipe: ") + std::strerror(errno);
        ::close(server->listener);
        ::unlink(path.c_str());
        return false;
    }
    server->wakeRead = pipeFds[0];
    server->wakeWrite = pipeFds[1];
    server->window = CreateWindowExW(0, kWindowClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (server->window == nullptr) {
        error = "the control socket's window cannot be made";
        ::close(server->listener);
        ::close(server->wakeRead);
        ::close(server->wakeWrite);
        ::unlink(path.c_str());
        return false;
    }
    // Started last, because run() reads the descriptors at once and without a lock.
    server->thread = std::thread(run, server.get());
    g_server = server.release();
    return true;
}

bool startControlSocketFromEnvironment(std::string& error) {
    error.clear();
    const char* path = std::getenv("VUX_CONTROL");
    // An empty value counts as not set. Nothing is started then, and a server already running is
    // left alone.
    if (path == nullptr || *path == '\0') return true;
    return startControlSocket(path, error);
}

// Order matters: set the flag, wake the thread from poll() or from its wait for an answer, join
// it, and only then close what it was using. Without a running server this does nothing.
void stopControlSocket() {
    Server* server = g_server;
    if (server == nullptr) return;
    g_server = nullptr;
    server->stopping = true;
    char byte = 1;
    ssize_t ignored = ::write(server->wakeWrite, &byte, 1);
    (void)ignored;
    // Wake a request waiting for its answer: answers come only from this thread's loop.
    {
        std::lock_guard<std::mutex> guard(server->pendingLock);
        if (server->pending) {
            // Taking the request's lock means its thread has either seen stopping or is already
            // waiting, so the wake-up cannot be lost. ask() never holds both locks at once, so the
            // two threads cannot deadlock here.
            std::lock_guard<std::mutex> inner(server->pending->lock);
            server->pending->done.notify_all();
        }
    }
    server->thread.join();
    ::close(server->listener);
    ::close(server->wakeRead);
    ::close(server->wakeWrite);
    ::unlink(server->path.c_str());
    // Only after the join, since until then the thread may still post to this window.
    if (IsWindow(server->window)) DestroyWindow(server->window);
    delete server;
}

}  // namespace platform::automation
