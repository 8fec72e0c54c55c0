// CTimerListener: told when one of its timers expires, with the id that start() returned.
#pragma once

#include <cstdint>

class CTimerListener {
 public:
  virtual void onTimer(std::uint32_t timerId) = 0;

 protected:
  ~CTimerListener() = default;
};
