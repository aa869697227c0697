// The local date and time, with hundredths of a second, under the system's
// time-zone rules; replaceable in tests by a fixed clock.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 1970;  // full year
    int month = 1;    // 1..12
    int day = 1;      // 1..31
    int hour = 0;     // 0..23
    int minute = 0;   // 0..59
    int second = 0;   // 0..59 (60 on a leap second)
    int hundredths = 0;
    int weekday = 4;  // 0 = Sunday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() = 0;
    // Whole seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t UnixSeconds() = 0;
};

// The clock in use: the system clock unless a ScopedClock replaced it.
Clock& CurrentClock();
inline LocalTime Now() { return CurrentClock().Now(); }
inline std::int64_t UnixSeconds() { return CurrentClock().UnixSeconds(); }
// The same seconds as UnixSeconds(), but without reaching the system clock's
// local-time code: a program that never asks for the local time links none
// of the time-zone machinery (the generator's reseeding uses this).
std::int64_t ClockUnixSeconds();

// A clock that says what it is told (tests).
class FixedClock final : public Clock {
public:
    explicit FixedClock(LocalTime t = {}, std::int64_t unix_seconds = 0) : t_(t), unix_(unix_seconds) {}
    LocalTime Now() override { return t_; }
    std::int64_t UnixSeconds() override { return unix_; }
    void Set(LocalTime t) { t_ = t; }
    void SetUnix(std::int64_t s) { unix_ = s; }

private:
    LocalTime t_;
    std::int64_t unix_;
};

class ScopedClock {
public:
    explicit ScopedClock(Clock& c);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* saved_;
};

}  // namespace platform
