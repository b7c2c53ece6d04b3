/*
 * Reads the wall clock into local calendar fields with milliseconds and prints them as a
 * zero-padded, underscore-separated id.
 */
#include "platform/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace platform {

LocalTime LocalTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto sinceEpoch = now.time_since_epoch();
    // The milliseconds come from the same time point as the seconds; % on a negative count (before
    // the epoch) is negative, so -250 is turned into 750 below.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    return {parts.tm_year + 1900,
            parts.tm_mon + 1,
            parts.tm_mday,
            parts.tm_hour,
            parts.tm_min,
            parts.tm_sec,
            static_cast<int>(ms < 0 ? ms + 1000 : ms)};
}

std::string FormatTimeId(const LocalTime& t) {
    char text[80];
    std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

}  // namespace platform
