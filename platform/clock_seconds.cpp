// The clock's whole seconds and its replacement in tests, apart from the
// system clock's local time so that a program needing only the seconds does
// not link the time-zone code.
#include "clock.hpp"

#include <time.h>

#include "internal/clock_internal.hpp"

namespace platform {

Clock* g_clock_override = nullptr;

std::int64_t SystemUnixSeconds() { return static_cast<std::int64_t>(::time(nullptr)); }

std::int64_t ClockUnixSeconds() {
    return g_clock_override ? g_clock_override->UnixSeconds() : SystemUnixSeconds();
}

ScopedClock::ScopedClock(Clock& c) : saved_(g_clock_override) { g_clock_override = &c; }
ScopedClock::~ScopedClock() { g_clock_override = saved_; }

}  // namespace platform
