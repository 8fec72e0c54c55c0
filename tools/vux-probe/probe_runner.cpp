/*
 * Ties a hidden window to a loop that reads input lines and passes them to the driver. The window
 * procedure is static, so it reaches the runner through a file-level pointer that the constructor
 * sets. The input message and the end of a wait both lead into the same loop, which stops when no
 * line is ready, a wait begins or the run is done.
 */
#include "tools/vux-probe/probe_runner.h"

#include <string>

#include "core/socket_worker.h"
#include "platform/user/user.h"
#include "tools/vux-probe/probe_driver.h"
#include "tools/vux-probe/probe_input.h"
#include "tools/vux-probe/probe_sink.h"

namespace {

CProbeRunner* activeRunner = nullptr;
constexpr const char16_t* windowClassName = u"VuxProbeWindow";

}  // namespace

HWND CProbeRunner::createWindow() {
  WNDCLASSW windowClass{};
  // Registering a class name twice fails, so a later call finds the class here and only creates a
  // window.
  if (!GetClassInfoW(nullptr, windowClassName, &windowClass)) {
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = windowClassName;
    if (RegisterClassW(&windowClass) == 0) return nullptr;
  }
  return CreateWindowExW(0, windowClassName, u"vux-probe", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                         nullptr);
}

CProbeRunner::CProbeRunner(CProbeDriver& lineDriver, CProbeInput& lineInput, CProbeSink& sink,
                           HWND window)
    : driver(lineDriver), input(lineInput), output(sink), target(window) {
  activeRunner = this;
}

CProbeRunner::~CProbeRunner() {
  if (target != nullptr) KillTimer(target, WAIT_TIMER_ID);
  // A newer runner may have taken the pointer over by now; clearing it then would cut that runner
  // off from its messages.
  if (activeRunner == this) activeRunner = nullptr;
}

LRESULT CProbeRunner::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_SOCKET_DATA && message <= WM_SOCKET_RESOLVED) {
    dispatchSocketMessage(message, wParam, lParam);
    return 0;
  }
  if (message == WM_PROBE_INPUT) {
    if (activeRunner != nullptr) activeRunner->onInput();
    return 0;
  }
  if (message == WM_TIMER && wParam == WAIT_TIMER_ID) {
    if (activeRunner != nullptr) activeRunner->onWaitOver();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CProbeRunner::onInput() { pump(); }

void CProbeRunner::onWaitOver() {
  // A window timer fires again and again until it is killed, and each wait must end once.
  KillTimer(target, WAIT_TIMER_ID);
  waiting = false;
  pump();
}

void CProbeRunner::pump() {
  // A line's calls may dispatch socket messages of their own; lines stay in order.
  if (running) return;
  running = true;
  while (!waiting && !done) {
    std::string line;
    bool ended = false;
    if (!input.next(line, ended)) {
      if (ended) {
        done = true;
        PostQuitMessage(0);
      }
      break;
    }
    if (line == CProbeInput::TOO_LONG) {
      output.writeError("line too long");
      continue;
    }
    const CProbeDriver::Step step = driver.handleLine(line);
    if (step.kind == CProbeDriver::STEP_QUIT) {
      done = true;
      PostQuitMessage(0);
    } else if (step.kind == CProbeDriver::STEP_WAIT && step.ms > 0) {
      // The flag ends the loop, and input messages that arrive during the wait leave their lines
      // unread.
      waiting = true;
      SetTimer(target, WAIT_TIMER_ID, static_cast<UINT>(step.ms), nullptr);
    }
  }
  running = false;
}
