// Local time and the tick count.
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/kernel/kernel.h"

void GetLocalTime(SYSTEMTIME* time) {
    if (time == nullptr) return;
    using namespace std::chrono;
    // The clock is read once, so the seconds and the milliseconds come from the same moment.
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    *time = SYSTEMTIME{};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become the year 2024 and month 1.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
}

DWORD GetTickCount() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set. The cast keeps the low bits, so
    // a 32-bit count wraps after about 49.7 days; compare ticks by unsigned subtraction.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
