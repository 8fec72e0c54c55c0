// Mutexes: in-process objects, named ones bound to an abstract socket address whose holder
// answers raise requests.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/instance/instance.h"
#include "platform/instance/instance_socket.h"
#include "platform/kernel/handle_closers.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/last_error.h"
#include "platform/user/user.h"

namespace {

using namespace platform::instance;

// Keeps a registry of this process's mutexes, in which a named one also claims a socket address so
// that a second process finds the name taken. The process that binds the address runs a listener
// thread, which reads raise requests and posts them to a hidden window. serverProcedure() then
// raises the wanted window on that window's thread and sends the answer. raiseRunningInstance() is
// the asking side. The registry's lock guards the handles, the names and who owns a mutex.
constexpr UINT kRaiseMessage = WM_USER + 1;
constexpr char16_t kServerClass[] = u"VuxInstanceServer";

// A raise request read by the listener, answered on the UI thread.
struct Request {
    // The request owns this connection until dropRequest() closes it.
    int fd;
    std::u16string className;
    std::u16string windowName;
    // These two flags tell "not given" from "empty": an absent class is passed to FindWindowW as
    // null and matches windows of any class, while an empty one is passed on as a string.
    bool hasClass;
    bool hasName;
};

// Ends a request by closing its connection and freeing it. It runs after an answer and also as the
// cleanup of a message that couldn't be posted, so a request must not be touched after it.
void dropRequest(UINT, WPARAM, LPARAM lParam) {
    auto* request = reinterpret_cast<Request*>(lParam);
    ::close(request->fd);
    delete request;
}

LRESULT serverProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kRaiseMessage) return DefWindowProcW(window, message, wParam, lParam);
    auto* request = reinterpret_cast<Request*>(lParam);
    HWND found = FindWindowW(request->hasClass ? request->className.c_str() : nullptr,
                             request->hasName ? request->windowName.c_str() : nullptr);
    bool raised = false;
    if (found != nullptr) {
        auto withOwned = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(found) | 1);
        raised = SetForegroundWindow(withOwned) != FALSE;
    }
    // Sent before the connection is closed. MSG_NOSIGNAL is needed because an asker that has
    // already gone would otherwise end this process with SIGPIPE.
    const char* answer = raised ? "1\n" : "0\n";
    (void)!::send(request->fd, answer, 2, MSG_NOSIGNAL);
    dropRequest(message, wParam, lParam);
    return 0;
}

// Reads one request line set, bounded in size and time.
bool readRequest(int fd, std::string* kind, std::string* className, std::string* windowName) {
    // The limit applies to each recv. The listener serves one connection at a time, so without it
    // a silent asker would keep all the others waiting.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string data;
    char buffer[512];
    std::size_t lines = 0;
    while (lines < 3) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        if (data.size() > kMaxRequest) return false;
        // Counted anew over everything received, because a stream socket may split or join the
        // lines at any byte.
        lines = 0;
        for (char c : data) lines += c == '\n' ? 1 : 0;
    }
    // For "raise\nMain\n\x01\n" the breaks are at 5, 10 and 12, which gives "raise", "Main" and
    // the mark for an absent caption.
    std::size_t a = data.find('\n');
    std::size_t b = data.find('\n', a + 1);
    std::size_t c = data.find('\n', b + 1);
    *kind = data.substr(0, a);
    *className = data.substr(a + 1, b - a - 1);
    *windowName = data.substr(b + 1, c - b - 1);
    return true;
}

// A named mutex of this process (shared by every handle opened on it).
struct Named {
    std::u16string name;
    // Stays -1 when another process holds the name. Such an entry has no listener and no window,
    // and release() finds nothing to undo.
    int listenFd = -1;   // this process holds the name
    std::thread listener;
    HWND server = nullptr;
    // The name is given up when this count reaches 0.
    int handles = 0;
};

struct Mutex {
    std::shared_ptr<Named> named;  // null for an unnamed mutex
    // Only meaningful while recursion is above 0; a default id stands for no owner.
    std::thread::id owner;
    int recursion = 0;
};

struct Registry {
    std::mutex lock;
    // A handle is looked up here before it is dereferenced, so a stale or foreign one is refused
    // without reading its memory.
    std::set<Mutex*> handles;
    std::map<std::u16string, std::shared_ptr<Named>> names;
};

Registry& registry() {
    static auto* r = new Registry();  // reached by closers until the process ends
    return *r;
}

// Runs on the listener thread. The plain pointer stays valid because release() joins this thread
// before the last reference to the entry is dropped.
void serveRequests(Named* named, HWND server) {
    for (;;) {
        int fd = ::accept4(named->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // the socket was shut down: the name is given up
        }
        std::string kind, className, windowName;
        // The user check comes first, so nothing is read from another user's process. A refused
        // connection is closed without an answer, which the asker takes as a no.
        if (!peerIsThisUser(fd) || !readRequest(fd, &kind, &className, &windowName) || kind != "raise") {
            ::close(fd);
            continue;
        }
        auto* request = new Request{fd, toUtf16(className), toUtf16(windowName), className != kAbsent,
                                    windowName != kAbsent};
        // On failure the cleanup has closed the connection: the asker hears "no".
        PostMessageWithCleanup(server, kRaiseMessage, 0, reinterpret_cast<LPARAM>(request), dropRequest);
    }
}

// The window belongs to the calling thread, so that thread has to run a message loop for requests
// to be answered.
HWND makeServerWindow() {
    // Registering again fails harmlessly once the class is there.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = serverProcedure;
    windowClass.lpszClassName = kServerClass;
    RegisterClassW(&windowClass);
    // A hidden top-level window: never shown, never foreground, found by nobody else's class.
    return CreateWindowExW(0, kServerClass, u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// The order matters: shutdown wakes the listener out of accept, join waits until it has stopped
// using the descriptor, and only then is the descriptor closed. The window goes last, since the
// listener posts to it.
void release(Named* named) {
    if (named->listenFd >= 0) {
        ::shutdown(named->listenFd, SHUT_RDWR);
        if (named->listener.joinable()) named->listener.join();
        ::close(named->listenFd);
        named->listenFd = -1;
    }
    if (named->server != nullptr && IsWindow(named->server)) DestroyWindow(named->server);
    named->server = nullptr;
}

// Returns -1 for a handle that is not in the registry, so that it can be told from a mutex that
// was closed.
int closeMutex(HANDLE handle) {
    Registry& r = registry();
    std::shared_ptr<Named> giveUp;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto* mutex = static_cast<Mutex*>(handle);
        if (r.handles.erase(mutex) == 0) return -1;
        if (mutex->named != nullptr && --mutex->named->handles == 0) {
            // This extra reference keeps the entry alive after the mutex is deleted, so it can be
            // released once the lock is gone.
            giveUp = mutex->named;
            r.names.erase(giveUp->name);
        }
        delete mutex;
    }
    // Done outside the lock, because joining may have to wait for a request that is still being
    // read.
    if (giveUp != nullptr) release(giveUp.get());
    return TRUE;
}

// Whether a process of this user answers at the address (it holds the name).
bool heldByThisUser(const Address& address) {
    // Five tries 20 ms apart give a holder about a tenth of a second to start listening. Once a
    // connection succeeds, the user check decides and there is no further try.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0;
        bool mine = connected && peerIsThisUser(fd);
        ::close(fd);
        if (connected) return mine;
        // Bound but not listening yet: the holder is between bind and listen.
        ::usleep(20000);
    }
    return false;
}

}  // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initialOwner, LPCWSTR name) {
    platform::addHandleCloser(closeMutex);
    Registry& r = registry();
    auto* mutex = new Mutex();
    if (initialOwner) {
        mutex->owner = std::this_thread::get_id();
        mutex->recursion = 1;
    }
    if (name == nullptr) {
        std::lock_guard<std::mutex> guard(r.lock);
        r.handles.insert(mutex);
        setLastError(0);
        return mutex;
    }
    std::u16string key(name);
    std::unique_lock<std::mutex> guard(r.lock);
    auto it = r.names.find(key);
    if (it != r.names.end()) {
        // Opening an existing mutex does not take it.
        mutex->owner = {};
        mutex->recursion = 0;
        mutex->named = it->second;
        // The entry is shared, so closing one handle leaves the name in place for the others.
        ++it->second->handles;
        r.handles.insert(mutex);
        setLastError(ERROR_ALREADY_EXISTS);
        return mutex;
    }
    auto named = std::make_shared<Named>();
    named->name = key;
    Address address = addressOf(key);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        delete mutex;
        setLastError(static_cast<DWORD>(errno));
        return nullptr;
    }
    DWORD error = 0;
    // Binding is what claims the name: the kernel lets one socket have an address, so of two
    // processes starting together only one gets past this.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 && ::listen(fd, 8) == 0) {
        named->listenFd = fd;
        named->server = makeServerWindow();
        // Without a window no listener starts. The name is still held, but an asker gets no answer
        // and gives up when its wait runs out.
        if (named->server != nullptr) {
            named->listener = std::thread(serveRequests, named.get(), named->server);
        }
    } else {
        // Saved at once, because close may overwrite errno.
        int bindError = errno;
        ::close(fd);
        if (bindError != EADDRINUSE) {
            delete mutex;
            setLastError(static_cast<DWORD>(bindError));
            return nullptr;
        }
        // The check can sleep between its tries, so the lock is let go to keep other threads'
        // mutex calls from waiting on it.
        guard.unlock();
        bool mine = heldByThisUser(address);
        guard.lock();
        if (!mine) {
            // Someone else sits on this user's address: do not take that as a running instance.
            delete mutex;
            setLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        mutex->owner = {};
        mutex->recursion = 0;
        error = ERROR_ALREADY_EXISTS;
    }
    named->handles = 1;
    mutex->named = named;
    // Entered even when another process holds the name, so that the next call for it in this
    // process finds the entry and tries no bind.
    r.names[key] = named;
    r.handles.insert(mutex);
    // Set last, because the calls before it may change the error that the caller is going to read.
    setLastError(error);
    return mutex;
}

BOOL ReleaseMutex(HANDLE handle) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto* mutex = static_cast<Mutex*>(handle);
    if (r.handles.count(mutex) == 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each release undoes one level of ownership and must come from the owning thread. A mutex
    // made without initialOwner has no owner, so releasing it fails here.
    if (mutex->recursion == 0 || mutex->owner != std::this_thread::get_id()) {
        setLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->recursion == 0) mutex->owner = {};
    return TRUE;
}

namespace platform {

bool raiseRunningInstance(LPCWSTR mutexName, LPCWSTR className, LPCWSTR windowName) {
    if (mutexName == nullptr) return false;
    Address address = addressOf(mutexName);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    auto done = [fd](bool result) {
        ::close(fd);
        return result;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) return done(false);
    if (!peerIsThisUser(fd)) return done(false);
    std::string cls = className != nullptr ? toUtf8(className) : kAbsent;
    std::string caption = windowName != nullptr ? toUtf8(windowName) : kAbsent;
    // Each is one line of the request.
    if (cls.find('\n') != std::string::npos || caption.find('\n') != std::string::npos) return done(false);
    std::string request = "raise\n" + cls + "\n" + caption + "\n";
    // The same limit that readRequest() applies, so a request that is too long fails here without
    // being sent.
    if (request.size() > kMaxRequest) return done(false);
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        return done(false);
    }
    pollfd waitFor{fd, POLLIN, 0};
    // Waits up to five seconds, longer than the two the holder allows for one read, so that an
    // unresponsive holder can't block start-up for good.
    if (::poll(&waitFor, 1, 5000) <= 0) return done(false);
    char answer[2] = {};
    ssize_t n = ::recv(fd, answer, sizeof answer, 0);
    // A holder that closes the connection without answering gives n = 0, which counts as a no.
    return done(n >= 1 && answer[0] == '1');
}

}  // namespace platform
