// Helpers for the socket tests: a window that stands in for the main window, and a loop that
// pumps the UI thread's messages until something observable has happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "core/data_connection.h"
#include "core/process_globals.h"
#include "core/socket_worker.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"

namespace vux::test {

inline constexpr auto kEventBound = std::chrono::seconds(20);

// Runs posted messages until done() holds; false when it did not within the bound.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kEventBound) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Moves the virtual clock on, running the timers that fall due.
inline void advanceClock(int milliseconds) { platform::advance(static_cast<std::uint64_t>(milliseconds)); }

// Runs every message that is already waiting.
inline void pumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// The main window's part in the socket layer: socket messages go to the dispatcher. Timers
// run on the virtual clock, so only a test's advance makes them fire.
class SocketTargetWindow {
 public:
  SocketTargetWindow() {
    platform::useVirtualClock();
    static bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &SocketTargetWindow::procedure;
      windowClass.lpszClassName = u"VuxSocketTestTarget";
      return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    window = CreateWindowExW(0, u"VuxSocketTestTarget", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    setMainWindowHandle(window);
  }
  ~SocketTargetWindow() {
    setMainWindowHandle(nullptr);
    DestroyWindow(window);
  }
  HWND handle() const { return window; }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_SOCKET_DATA && message <= WM_SOCKET_RESOLVED) {
      dispatchSocketMessage(message, wParam, lParam);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND window;
};

// A window that only records the socket messages it gets (and frees their chunks).
class RecordingWindow {
 public:
  struct Entry {
    UINT message;
    WPARAM target;
    LPARAM param;
  };

  RecordingWindow() {
    static bool registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &RecordingWindow::procedure;
      windowClass.lpszClassName = u"VuxSocketTestRecorder";
      return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    window = CreateWindowExW(0, u"VuxSocketTestRecorder", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    current() = this;
  }
  ~RecordingWindow() {
    current() = nullptr;
    DestroyWindow(window);
  }
  HWND handle() const { return window; }
  std::vector<Entry> entries;

 private:
  static RecordingWindow*& current() {
    static RecordingWindow* instance = nullptr;
    return instance;
  }
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_SOCKET_DATA && message <= WM_SOCKET_RESOLVED) {
      if (current() != nullptr) current()->entries.push_back({message, wParam, lParam});
      if (message == WM_SOCKET_DATA) freeSocketChunk(reinterpret_cast<SocketChunk*>(lParam));
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  HWND window;
};

}  // namespace vux::test
