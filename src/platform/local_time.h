#pragma once

// The wall-clock time of day, for ids that name files after the moment they
// were made. Separate from the monotonic clock the timers use.

#include <functional>
#include <string>

namespace platform {

struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalTime LocalTimeNow();

// Where ids take the time from; tests hand in their own.
using LocalTimeSource = std::function<LocalTime()>;

// "2024_03_05_14_07_09_042": year, month, day, hour, minute, second, millisecond.
std::string FormatTimeId(const LocalTime& time);

}  // namespace platform
