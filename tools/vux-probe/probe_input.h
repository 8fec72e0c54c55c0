// CProbeInput: vux-probe's standard input, read by a thread of its own so that the UI thread
// keeps running the message loop (and with it the sessions' sockets) while no line arrives.
// The thread queues each line and wakes the UI thread with a message that carries nothing.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/types.h"

class CProbeInput {
 public:
  // A line longer than this is dropped, and reported as too long.
  static constexpr std::size_t MAX_LINE_BYTES = 1 << 20;
  // Stands in the queue for a line that was too long.
  static constexpr const char* TOO_LONG = "\x01too long";

  // Lines arrive as `message` posted to `window`.
  CProbeInput(HWND window, UINT message) : target(window), notify(message) {}
  CProbeInput(const CProbeInput&) = delete;
  CProbeInput& operator=(const CProbeInput&) = delete;

  // Starts reading `from` on a detached thread. The object must outlive that thread: the
  // program makes it once and never frees it.
  void start(std::FILE* from);

  // Lines read so far, for the UI thread. False when none is waiting; ended tells whether the
  // input has ended with no more lines to come.
  bool next(std::string& line, bool& ended);

  // Queues a line as if it had been read (tests and the reading thread).
  void push(std::string line);
  void end();

 private:
  void read(std::FILE* from);

  HWND target;
  UINT notify;
  std::mutex lock;
  std::deque<std::string> lines;
  bool finished = false;
};
