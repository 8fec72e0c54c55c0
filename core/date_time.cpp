/*
 * Fills a date and time from the system's local clock, dropping milliseconds and weekday.
 */
#include "core/date_time.h"

#include "platform/kernel/kernel.h"

void CDateTime::now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  yearValue = local.wYear;
  monthValue = local.wMonth;
  dayValue = local.wDay;
  hourValue = local.wHour;
  minuteValue = local.wMinute;
  secondValue = local.wSecond;
}
