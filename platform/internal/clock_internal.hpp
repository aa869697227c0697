// What clock.cpp and clock_seconds.cpp share. The seconds live apart from the
// local time so that a program needing only the seconds does not link the
// time-zone code; this is the link between the two. Not for use above the
// platform.
#pragma once

#include <cstdint>

#include "clock.hpp"

namespace platform {

// The clock a ScopedClock put in place, or nullptr for the system clock.
extern Clock* g_clock_override;

// The system clock's whole seconds since 1970-01-01 00:00 UTC.
std::int64_t SystemUnixSeconds();

}  // namespace platform
