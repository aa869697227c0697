/*
 * Turns the realtime clock into local calendar fields, and on each CurrentClock call picks the
 * override set by a ScopedClock if there is one, else the system clock.
 */
#include "clock.hpp"

#include <time.h>

#include "internal/clock_internal.hpp"

namespace platform {

namespace {

class SystemClock final : public Clock {
public:
    LocalTime Now() override {
        LocalTime lt;
        timespec ts{};
        // If either call fails, the caller gets LocalTime's defaults, 1970-01-01 00:00.
        if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return lt;
        time_t secs = ts.tv_sec;
        tm parts{};
        if (localtime_r(&secs, &parts) == nullptr) return lt;
        lt.year = parts.tm_year + 1900;
        lt.month = parts.tm_mon + 1;
        lt.day = parts.tm_mday;
        lt.hour = parts.tm_hour;
        lt.minute = parts.tm_min;
        lt.second = parts.tm_sec;
        // 987654321 ns gives 98.
        lt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
        lt.weekday = parts.tm_wday;
        return lt;
    }
    std::int64_t UnixSeconds() override { return SystemUnixSeconds(); }
};

SystemClock g_system_clock;

}  // namespace

Clock& CurrentClock() { return g_clock_override ? *g_clock_override : g_system_clock; }

}  // namespace platform
