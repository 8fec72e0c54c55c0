// State shared by the window, queue and timer sources of the window services.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/user/user.h"

namespace platform::detail {

struct WindowClass {
    std::u16string name;
    WNDPROC procedure = nullptr;
    UINT style = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
};

struct Window {
    HWND handle = nullptr;
    std::u16string className;
    std::u16string text;
    WNDPROC procedure = nullptr;
    HWND parent = nullptr;
    std::vector<HWND> children;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    std::vector<LONG_PTR> extra;
    RECT rect{};  // relative to the parent's client area; screen coordinates at the top level
    HWND owner = nullptr;
    bool destroying = false;
    bool visible = false;
    bool enabled = true;
    bool invalid = true;
    bool erase = true;
    // Dialogs only.
    bool isDialog = false;
    DLGPROC dialogProcedure = nullptr;
    LONG_PTR dialogResultSlot = 0;  // DWL_MSGRESULT
    LONG_PTR dialogUser = 0;        // DWL_USER
    bool dialogEnded = false;
    INT_PTR dialogResult = 0;
    int templateId = 0;
};

struct PostedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MESSAGE_CLEANUP cleanup;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    std::uint64_t period;
    std::uint64_t due;
    TIMERPROC procedure;
    std::uint64_t order;
};

// The posted-message queue: the only part touched by other threads.
struct MessageQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<PostedMessage> messages;
    std::unordered_set<std::uintptr_t> liveWindows;
};

struct UiState {
    std::unordered_map<std::u16string, WindowClass> classes;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::uintptr_t nextHandle = 0x10000;
    std::map<std::pair<std::uintptr_t, UINT_PTR>, Timer> timers;
    UINT_PTR nextThreadTimerId = 1;
    std::uint64_t nextTimerOrder = 0;
    bool virtualClock = false;
    std::uint64_t virtualNow = 0;
    HWND focus = nullptr;
    HWND foreground = nullptr;
    std::vector<HWND> zOrder;  // top-level windows, top last
    std::vector<HWND> modal;
};

// Both live for the whole process and are never destroyed: worker threads may still post
// while static destructors run at exit.
MessageQueue& queue();
UiState& ui();

Window* findWindow(HWND handle);
std::uint64_t now();
// The next message for GetMessageW/PeekMessageW: posted messages first, then due timers.
bool takeMessage(MSG* msg, bool remove);
// Earliest timer deadline, or UINT64_MAX.
std::uint64_t nextTimerDue();
void dropWindowTimers(HWND window);

// Waits for a posted message, the next timer or at most maxWaitMs; paints first.
void waitForWork(unsigned maxWaitMs);
void wakeLoop();
// Screen position of a window's top-left corner.
POINT screenOrigin(Window* w);
bool isShowing(Window* w);
void forgetWindow(HWND handle);

}  // namespace platform::detail
