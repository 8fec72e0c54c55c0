// The posted-message queue, the message loop calls and the timers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>

#include "platform/user/window_manager.h"

#include "platform/user/clock.h"
#include "platform/user/user_state.h"

using namespace platform::detail;

namespace platform::detail {

// Merges posted messages and timer expiries into one stream and feeds it to the outer, modal and
// draining loops. A loop takes work through takeMessage, passes it to DispatchMessageW, and calls
// waitForWork if it has to block. The message queue is shared between threads and sits behind
// queue().lock, while the timers and clock state in ui() are used without a lock and so belong to
// the UI thread. Times are milliseconds, from the steady clock or from a virtual counter that
// advance() moves.
std::uint64_t now() {
    if (ui().virtualClock) return ui().virtualNow;
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The maximum value means that no timer is set; a result in the past means that one is overdue.
std::uint64_t nextTimerDue() {
    std::uint64_t due = std::numeric_limits<std::uint64_t>::max();
    for (auto& entry : ui().timers) due = std::min(due, entry.second.due);
    return due;
}

void dropWindowTimers(HWND window) {
    auto& timers = ui().timers;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->second.window == window) {
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// Takes the first posted message, dropping (and cleaning up) those whose window is gone.
bool takePosted(MSG* msg, bool remove) {
    for (;;) {
        PostedMessage posted{};
        {
            std::lock_guard<std::mutex> guard(queue().lock);
            if (queue().messages.empty()) return false;
            posted = queue().messages.front();
            bool alive = posted.window == nullptr ||
                         queue().liveWindows.count(reinterpret_cast<std::uintptr_t>(posted.window)) != 0;
            if (alive) {
                // A peek leaves a live message in place, but messages for dead windows ahead of it
                // are discarded even then.
                if (remove) queue().messages.pop_front();
                *msg = MSG{posted.window, posted.message, posted.wParam, posted.lParam,
                           static_cast<DWORD>(now()), POINT{0, 0}};
                return true;
            }
            queue().messages.pop_front();
        }
        // Runs after the lock is released, because a cleanup that posts a message would otherwise
        // lock the same non-recursive mutex again.
        if (posted.cleanup != nullptr) posted.cleanup(posted.message, posted.wParam, posted.lParam);
    }
}

// The due timer that expired first (ties in the order the timers were set).
bool takeTimer(MSG* msg, bool remove) {
    std::uint64_t current = now();
    Timer* best = nullptr;
    for (auto& entry : ui().timers) {
        Timer& t = entry.second;
        if (t.due > current) continue;
        if (best == nullptr || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (best == nullptr) return false;
    *msg = MSG{best->window, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->procedure),
               static_cast<DWORD>(current), POINT{0, 0}};
    if (remove) {
        // The next expiry counts from now: an expiry that waited does not queue up more.
        best->due = current + best->period;
    }
    return true;
}

}  // namespace

// The short circuit gives posted messages priority: a timer is looked at only when no deliverable
// message is queued.
bool takeMessage(MSG* msg, bool remove) { return takePosted(msg, remove) || takeTimer(msg, remove); }

// Atomic because wakeLoop reads it on whichever thread posts a message.
std::atomic<platform::LoopWaiter*> g_waiter{nullptr};

void wakeLoop() {
    if (platform::LoopWaiter* waiter = g_waiter.load()) waiter->wake();
}

void waitForWork(unsigned maxWaitMs) {
    // Painting runs window procedures that may set timers, so it comes before the next due time is
    // read.
    if (platform::screenNeedsPaint()) platform::paintScreen();
    std::uint64_t due = nextTimerDue();
    std::uint64_t limit = maxWaitMs;
    // Virtual due times say nothing about real waiting time, so they shorten the wait only under
    // the real clock.
    if (!ui().virtualClock && due != std::numeric_limits<std::uint64_t>::max()) {
        std::uint64_t current = now();
        // A timer due at 1250 when the clock reads 1000 allows at most 250 ms; an overdue one
        // gives 0 instead of wrapping around.
        limit = std::min<std::uint64_t>(limit, due > current ? due - current : 0);
    }
    if (platform::LoopWaiter* waiter = g_waiter.load()) {
        {
            std::lock_guard<std::mutex> guard(queue().lock);
            if (!queue().messages.empty()) return;
        }
        waiter->beforeWait();
        // Waits of at most a second, so callers must expect to return without work and check
        // again.
        waiter->wait(static_cast<int>(std::min<std::uint64_t>(limit, 1000)));
        return;
    }
    std::unique_lock<std::mutex> guard(queue().lock);
    if (!queue().messages.empty()) return;
    // The largest unsigned value stands for no time limit, which is what GetMessageW passes; a
    // nearer timer has already lowered it.
    if (limit == std::numeric_limits<unsigned>::max()) {
        queue().wake.wait(guard, [] { return !queue().messages.empty(); });
    } else if (limit > 0) {
        queue().wake.wait_for(guard, std::chrono::milliseconds(limit), [] { return !queue().messages.empty(); });
    }
}

}  // namespace platform::detail

BOOL PostMessageWithCleanup(HWND window, UINT message, WPARAM wParam, LPARAM lParam, MESSAGE_CLEANUP cleanup) {
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        // Existence is checked in the set guarded by the queue lock, so a posting thread does not
        // touch the UI thread's window table.
        if (window == nullptr || queue().liveWindows.count(reinterpret_cast<std::uintptr_t>(window)) != 0) {
            queue().messages.push_back(PostedMessage{window, message, wParam, lParam, cleanup});
            queue().wake.notify_all();
        } else {
            // Marks the rejection so that the cleanup can run below, outside the lock.
            window = reinterpret_cast<HWND>(-1);
        }
    }
    if (window != reinterpret_cast<HWND>(-1)) {
        wakeLoop();
        return TRUE;
    }
    if (cleanup != nullptr) cleanup(message, wParam, lParam);
    return FALSE;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageWithCleanup(window, message, wParam, lParam, nullptr);
}

void PostQuitMessage(int exitCode) {
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        // The quit is queued like other messages, so those posted before it are delivered first.
        queue().messages.push_back(PostedMessage{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr});
        queue().wake.notify_all();
    }
    wakeLoop();
}

// Never waits, and ignores the window and filter arguments. A WM_QUIT is returned with TRUE like
// other messages.
BOOL PeekMessageW(MSG* msg, HWND, UINT, UINT, UINT removeMessage) {
    if (msg == nullptr) return FALSE;
    return takeMessage(msg, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND, UINT, UINT) {
    if (msg == nullptr) return -1;
    for (;;) {
        if (takeMessage(msg, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // The wait may end with nothing to take, hence the loop around it.
        waitForWork(std::numeric_limits<unsigned>::max());
    }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // A timer with a procedure bypasses the window procedure, which also lets thread timers
        // work without a window.
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        // The timer may have been killed by an earlier handler since the message was taken.
        if (ui().timers.count({reinterpret_cast<std::uintptr_t>(msg->hwnd), msg->wParam}) == 0) return 0;
        procedure(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Timers are keyed by window and id, so setting an existing pair replaces it and restarts its
// period. For a thread timer the id passed in is ignored.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    if (window != nullptr && findWindow(window) == nullptr) return 0;
    if (window == nullptr) {
        id = ui().nextThreadTimerId++;
        // Zero is skipped on wrap-around because SetTimer returns it for failure.
        if (ui().nextThreadTimerId == 0) ui().nextThreadTimerId = 1;
    }
    // The platform's shortest period is 10 ms; a 0 period must not make a busy loop.
    std::uint64_t period = milliseconds < 10 ? 10 : milliseconds;
    Timer t{window, id, period, now() + period, procedure, ui().nextTimerOrder++};
    ui().timers[{reinterpret_cast<std::uintptr_t>(window), id}] = t;
    // A window timer may have id 0, but success must be non-zero, so 1 is returned. The timer is
    // still stored under 0, and KillTimer needs that id.
    return window == nullptr ? id : (id != 0 ? id : 1);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    return ui().timers.erase({reinterpret_cast<std::uintptr_t>(window), id}) != 0 ? TRUE : FALSE;
}

namespace platform {

std::uint64_t loopNow() { return detail::now(); }

void useVirtualClock() {
    // A repeated call keeps the current virtual time and the timers already set.
    if (ui().virtualClock) return;
    ui().virtualNow = 0;
    ui().virtualClock = true;
    // Due times taken from one clock are meaningless on the other, so switching drops the timers.
    ui().timers.clear();
}

void useRealClock() {
    ui().virtualClock = false;
    ui().timers.clear();
}

bool isVirtualClock() { return ui().virtualClock; }

// Also runs timers that are already due. WM_QUIT is swallowed, and a handler that keeps posting
// keeps this running.
void runUntilIdle() {
    MSG msg;
    while (takeMessage(&msg, true)) {
        if (msg.message == WM_QUIT) continue;
        DispatchMessageW(&msg);
    }
}

// Needs the virtual clock. Time moves from expiry to expiry so that handlers see the moment they
// were due: from 0, a 40 ms timer under advance(100) fires at 40 and 80, then the clock stops at
// 100.
void advance(std::uint64_t ms) {
    UiState& state = ui();
    std::uint64_t target = state.virtualNow + ms;
    runUntilIdle();
    for (;;) {
        std::uint64_t due = nextTimerDue();
        if (due > target) break;
        if (due > state.virtualNow) state.virtualNow = due;
        runUntilIdle();
    }
    state.virtualNow = target;
    runUntilIdle();
}

bool runUntil(const std::function<bool()>& done, unsigned realTimeoutMs) {
    // The deadline uses real time even when the virtual clock drives the timers.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    for (;;) {
        runUntilIdle();
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left counts as expired, and the condition gets one last check.
        if (left.count() <= 0) return done();
        // The loop's own wait: it wakes for a posted message or the next timer, whichever comes first.
        waitForWork(static_cast<unsigned>(left.count()));
    }
}

void resetWindowSystem() {
    // Handles are collected first, so that destroying windows cannot disturb the walk over the
    // window table.
    std::vector<HWND> topLevel;
    for (auto& entry : ui().windows) {
        if (entry.second->parent == nullptr) topLevel.push_back(entry.second->handle);
    }
    for (HWND w : topLevel) DestroyWindow(w);
    ui().timers.clear();
    std::deque<PostedMessage> dropped;
    {
        std::lock_guard<std::mutex> guard(queue().lock);
        // Swapping empties the queue under the lock and lets the cleanups run without it.
        dropped.swap(queue().messages);
    }
    for (auto& m : dropped) {
        if (m.cleanup != nullptr) m.cleanup(m.message, m.wParam, m.lParam);
    }
}

}  // namespace platform

namespace {
platform::ModalIdleHook g_modalIdleHook;
std::mutex g_eventsLock;
std::vector<platform::PlatformEvent> g_events;
}  // namespace

namespace platform {

// The waiter is not owned and must outlive its use here; null returns the loop to the condition
// variable.
void setLoopWaiter(LoopWaiter* waiter) { detail::g_waiter.store(waiter); }

void setModalIdleHook(ModalIdleHook hook) { g_modalIdleHook = std::move(hook); }

void runModalLoop(HWND modalWindow, const std::function<bool()>& ended) {
    while (!ended()) {
        MSG msg;
        if (takeMessage(&msg, true)) {
            if (msg.message == WM_QUIT) {
                // The quit belongs to the outer loop: end this one and leave it for that.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            DispatchMessageW(&msg);
            continue;
        }
        if (g_modalIdleHook) {
            // Called through a copy, so a hook that installs another one does not destroy itself
            // while running.
            ModalIdleHook hook = g_modalIdleHook;
            hook(modalWindow);
            if (ended()) return;
            MSG peek;
            // The hook may have produced work. Peeking leaves it queued, so ended() is checked
            // again before it is taken.
            if (takeMessage(&peek, false)) continue;
        }
        // With virtual time and a hook the wait is 0, so the hook is soon called again; otherwise
        // the loop rechecks ended() at least every second or so.
        waitForWork(ui().virtualClock && g_modalIdleHook ? 0u : 1000u);
    }
}

void logEvent(const PlatformEvent& event) {
    std::lock_guard<std::mutex> guard(g_eventsLock);
    g_events.push_back(event);
}

std::vector<PlatformEvent> takeEvents() {
    std::lock_guard<std::mutex> guard(g_eventsLock);
    std::vector<PlatformEvent> out;
    // The swap returns and clears the log in one locked step, so no event is handed out twice.
    out.swap(g_events);
    return out;
}

}  // namespace platform
