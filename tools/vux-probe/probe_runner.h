// CProbeRunner: feeds vux-probe's input lines to the driver one after the other on the UI
// thread. A wait lets the message loop run for its time before the next line is taken; quit,
// or the end of the input, ends the loop.
#pragma once

#include <cstdint>

#include "platform/types.h"

class CProbeDriver;
class CProbeInput;
class CProbeSink;

class CProbeRunner {
 public:
  // The window message with which the input announces lines, and the window timer of a wait.
  static constexpr UINT WM_PROBE_INPUT = 0x8001;
  static constexpr UINT_PTR WAIT_TIMER_ID = 1;

  // The hidden window that stands in for the contact-list window: the socket layer posts its
  // messages to it, the input announces lines to it, and it runs the waits. Null on failure.
  static HWND createWindow();

  // The window's messages go to the newest runner while it exists.
  CProbeRunner(CProbeDriver& lineDriver, CProbeInput& lineInput, CProbeSink& sink, HWND window);
  ~CProbeRunner();
  CProbeRunner(const CProbeRunner&) = delete;
  CProbeRunner& operator=(const CProbeRunner&) = delete;

  // From the window procedure: WM_PROBE_INPUT, and WM_TIMER with WAIT_TIMER_ID.
  void onInput();
  void onWaitOver();

  bool finished() const { return done; }

 private:
  void pump();
  static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CProbeDriver& driver;
  CProbeInput& input;
  CProbeSink& output;
  HWND target;
  bool waiting = false;
  bool done = false;
  bool running = false;
};
