/*
 * Checks that a named mutex marks a running program across processes, and that a second start can
 * bring the first one's window forward. Most of the tests spawn a helper process that takes the
 * mutex and reports on its standard output, which Holder reads line by line. A test reads the
 * "ready" line before it touches the name itself, because only then has the helper created its
 * mutex. The other tests play both sides in one process, or fork a child that runs as another
 * user.
 */
#include "platform/instance/instance.h"
#include "platform/instance/instance_socket.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"

extern char** environ;

namespace {

// Widens byte by byte, which is right only for ASCII; the names built by uniqueName() are ASCII.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The process id keeps parallel test runs apart and the counter keeps names apart within one run,
// so no test meets a mutex left open by another.
std::string uniqueName(const char* what) {
    static int counter = 0;
    return "{vux-test-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "}";
}

// The helper process holding a mutex, with its output as lines.
class Holder {
public:
    // Spawns the helper with the write end of a pipe as its standard output. The parent then
    // closes its own copy of that end; otherwise a read would never report the end of the output
    // after the helper has gone.
    explicit Holder(const std::string& name) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string path = VUX_INSTANCE_HOLDER;
        // The helper takes exactly one argument, the mutex name, and exits with 2 for any other
        // count.
        char* argv[] = {path.data(), const_cast<char*>(name.c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Holder() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    // The next line of output; empty after 20 s or at the end.
    std::string line() {
        // One read may bring half a line or several lines. What follows the first newline stays in
        // buffer_ for the next call, so "ready 0\nraised\n" arriving at once still gives two
        // separate results.
        for (;;) {
            std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string result = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return result;
            }
            pollfd p{out_, POLLIN, 0};
            // The time limit starts anew with each wait for more output, and a partial line
            // already in buffer_ is not returned when it runs out.
            if (::poll(&p, 1, 20000) <= 0) return {};
            char chunk[256];
            ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // The child has been reaped, so its id may be given to another process. Resetting pid_
        // keeps the destructor from signalling that one.
        pid_ = -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A helper ended by a signal has no exit code; -1 cannot be mistaken for one, as those run
        // from 0 to 255.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

TEST(InstanceTest, SecondProcessSeesTheMutexAndRaisesTheFirstInstance) {
    std::string name = uniqueName("raise");
    Holder holder(name);
    ASSERT_EQ(holder.line(), "ready 0");

    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(mutex, nullptr);
    // The last error is the only sign that the name was taken, since CreateMutexW returns a valid
    // handle in both cases. It has to be read before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A window the holder does not have is not raised.
    EXPECT_FALSE(platform::raiseRunningInstance(wide(name).c_str(), u"VuxContactListWindow", u"Other"));
    EXPECT_TRUE(platform::raiseRunningInstance(wide(name).c_str(), u"VuxContactListWindow", u"Vux"));
    EXPECT_EQ(holder.line(), "raised");
    // The helper exits with 0 when it sees its main window in front, and with 1 when its own 30 s
    // timer runs out first.
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(InstanceTest, ACrashedHolderFreesTheName) {
    std::string name = uniqueName("crash");
    Holder holder(name);
    ASSERT_EQ(holder.line(), "ready 0");
    // SIGKILL gives the helper no chance to close its handle. kill() also waits for the process,
    // so it is really gone when the name is tried again.
    holder.kill();
    EXPECT_FALSE(platform::raiseRunningInstance(wide(name).c_str(), u"VuxContactListWindow", u"Vux"));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(CloseHandle(mutex));
}

// A program with a settings folder of its own is not kept out by one that uses another.
TEST(InstanceTest, NamesAreScopedToTheSettingsFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // replaced the variable.
    std::string before = saved != nullptr ? saved : "";
    std::string name = uniqueName("scope");
    std::string first = ::testing::TempDir() + "vux-scope-a-" + std::to_string(::getpid());
    std::string second = ::testing::TempDir() + "vux-scope-b-" + std::to_string(::getpid());
    ::setenv("XDG_CONFIG_HOME", first.c_str(), 1);
    // The helper gets its environment when it is spawned, so it keeps the first folder although
    // this process switches to the second one below.
    Holder holder(name);
    ASSERT_EQ(holder.line(), "ready 0");

    ::setenv("XDG_CONFIG_HOME", second.c_str(), 1);
    HANDLE apart = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(GetLastError(), 0u) << "another settings folder is another scope";
    EXPECT_TRUE(CloseHandle(apart));

    ::setenv("XDG_CONFIG_HOME", first.c_str(), 1);
    HANDLE same = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(CloseHandle(same));

    if (saved != nullptr) {
        ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(InstanceTest, HandlesInOneProcessShareTheNameUntilTheLastIsClosed) {
    std::string name = uniqueName("local");
    HANDLE first = CreateMutexW(nullptr, TRUE, wide(name).c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    // Asking for ownership has no effect when the mutex already exists, so second is a valid
    // handle that does not own it.
    HANDLE second = CreateMutexW(nullptr, TRUE, wide(name).c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Only the creator that took it owns it, and only once.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_FALSE(ReleaseMutex(second));

    // Another process still sees the name while one handle is open.
    EXPECT_TRUE(CloseHandle(first));
    {
        Holder holder(name);
        // 183 is the number of ERROR_ALREADY_EXISTS, as the helper prints its last error in
        // decimal.
        EXPECT_EQ(holder.line(), "ready 183");
    }
    EXPECT_TRUE(CloseHandle(second));
    {
        Holder holder(name);
        EXPECT_EQ(holder.line(), "ready 0");
    }

    HANDLE unnamed = CreateMutexW(nullptr, FALSE, nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_TRUE(CloseHandle(unnamed));
}

TEST(InstanceTest, AnotherUserOnThisUsersAddressIsNotTakenForARunningInstance) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::string name = uniqueName("squat");
    // The address is worked out before the fork, while the process still runs as the original
    // user, so the child binds exactly the one that CreateMutexW will look for.
    platform::instance::Address address = platform::instance::addressOf(wide(name));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        // Another user binds the address this user's mutex would have.
        if (::setuid(65534) != 0) ::_exit(1);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address.address), address.length) != 0 || ::listen(fd, 4) != 0)
            ::_exit(2);
        (void)!::write(ready[1], "r", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the child is listening. If the child fails early, its end of the pipe closes
    // and the read returns 0, because the parent has already closed its own write end; the test
    // then fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // A name held by someone else must be an error. A handle with ERROR_ALREADY_EXISTS would let
    // the caller believe that its own program is running.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, wide(name).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(platform::raiseRunningInstance(wide(name).c_str(), u"VuxContactListWindow", u"Vux"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

LRESULT plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(InstanceTest, TheHolderRaisesItsWindowOnItsOwnLoop) {
    platform::resetWindowSystem();
    for (const char16_t* cls : {u"VuxContactListWindow", u"TestOther"}) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = plainProcedure;
        windowClass.lpszClassName = cls;
        RegisterClassW(&windowClass);
    }
    HWND main = CreateWindowExW(0, u"VuxContactListWindow", u"Vux", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ShowWindow(main, SW_SHOW);
    HWND other = CreateWindowExW(0, u"TestOther", u"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(other, SW_SHOW);
    // The other window has to be in front first, or the final check on the foreground window would
    // pass without any raise.
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);

    std::string name = uniqueName("self");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide(name).c_str());
    ASSERT_NE(mutex, nullptr);
    // -1 means no answer yet, 0 a refusal and 1 a raise.
    std::atomic<int> answer{-1};
    // The request comes from a second thread because this thread has to keep running the message
    // loop on which the window is raised.
    std::thread asker([&] {
        answer = platform::raiseRunningInstance(wide(name).c_str(), u"VuxContactListWindow", nullptr) ? 1 : 0;
        PostMessageW(other, WM_USER + 5, 0, 0);  // wakes the loop to look at the answer
    });
    EXPECT_TRUE(platform::runUntil([&] { return answer.load() >= 0; }, 20000));
    asker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_TRUE(CloseHandle(mutex));
    platform::resetWindowSystem();
}

}  // namespace
