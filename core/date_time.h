// CDateTime: a local date and time to the second, as messages are stamped with. All fields are
// 0 until set.
#pragma once

#include <cstdint>

class CDateTime {
 public:
  CDateTime() = default;
  CDateTime(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour,
            std::uint16_t minute, std::uint16_t second)
      : yearValue(year), monthValue(month), dayValue(day), hourValue(hour), minuteValue(minute),
        secondValue(second) {}

  void assign(const CDateTime& other) { *this = other; }
  // Sets every field from the device's local time.
  void now();

  std::uint16_t year() const { return yearValue; }
  std::uint16_t month() const { return monthValue; }  // 1 to 12
  std::uint16_t day() const { return dayValue; }      // 1 to 31
  std::uint16_t hour() const { return hourValue; }    // 0 to 23
  std::uint16_t minute() const { return minuteValue; }
  std::uint16_t second() const { return secondValue; }

 private:
  std::uint16_t yearValue = 0;
  std::uint16_t monthValue = 0;
  std::uint16_t dayValue = 0;
  std::uint16_t hourValue = 0;
  std::uint16_t minuteValue = 0;
  std::uint16_t secondValue = 0;
};
