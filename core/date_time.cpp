#include "core/date_time.h"

#include <ctime>

void CDateTime::now() {
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return;
  yearValue = static_cast<std::uint16_t>(local.tm_year + 1900);
  monthValue = static_cast<std::uint16_t>(local.tm_mon + 1);
  dayValue = static_cast<std::uint16_t>(local.tm_mday);
  hourValue = static_cast<std::uint16_t>(local.tm_hour);
  minuteValue = static_cast<std::uint16_t>(local.tm_min);
  secondValue = static_cast<std::uint16_t>(local.tm_sec);
}
