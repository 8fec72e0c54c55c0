#include "core/timer.h"

#include "platform/user/user.h"

namespace {

// Every thread timer expiry comes here; an id that is no longer running is ignored.
void CALLBACK timerProcedure(HWND, UINT, UINT_PTR id, DWORD) {
  CTimer* timer = nullptr;
  if (timerMap().find(static_cast<std::uint32_t>(id), &timer) && timer != nullptr) timer->fire();
}

}  // namespace

CTimerMap& timerMap() {
  // Never destroyed: timers inside objects that outlive static destruction still stop cleanly.
  static CTimerMap* map = new CTimerMap;
  return *map;
}

std::uint32_t CTimer::start(std::uint32_t milliseconds) {
  stop();
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, timerProcedure);
  if (id == 0) return 0;
  timerId = static_cast<std::uint32_t>(id);
  timerMap().insertOrReplace(timerId, this);
  return timerId;
}

std::int32_t CTimer::stop() {
  if (timerId == 0) return 0;
  KillTimer(nullptr, timerId);
  timerMap().remove(timerId);
  timerId = 0;
  return 1;
}

void CTimer::fire() {
  if (timerId == 0) return;
  const std::uint32_t id = timerId;
  stop();
  if (owner != nullptr) owner->onTimer(id);
}
