// CTimer: a one-shot timer on the UI thread. Every expiry stops the timer before its listener
// is told, so the listener may start it again from onTimer; starting a running timer replaces
// it with a new period and a new id. Built on the platform's thread timers, which never reuse
// an id, so an old id can never fire a newer timer.
#pragma once

#include <cstdint>

#include "core/hash_map.h"
#include "core/timer_listener.h"

class CTimer;

// The running timers by id, for the shared timer procedure.
using CTimerMap = CHashMap<std::uint32_t, CTimer*>;
CTimerMap& timerMap();

class CTimer {
 public:
  explicit CTimer(CTimerListener* listener) : owner(listener) {}
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;
  ~CTimer() { stop(); }

  // Stops the timer, then starts it anew; returns its id, 0 when no timer could be made.
  std::uint32_t start(std::uint32_t milliseconds);
  // Returns 0 when the timer was not running, 1 when it was stopped.
  std::int32_t stop();
  // Stops a running timer and tells the listener with the id it had; nothing when stopped.
  void fire();

  std::uint32_t getTimerId() const { return timerId; }
  bool isRunning() const { return timerId != 0; }

 private:
  CTimerListener* owner;
  std::uint32_t timerId = 0;
};
