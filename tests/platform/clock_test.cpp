/*
 * Checks that the clock layer reports the real local time and Unix seconds, and that a substitute
 * clock can take its place. The first two tests bracket a reading between two readings of the
 * system clock, since an exact match cannot be expected while time moves. The last test installs
 * fixed clocks in nested scopes and watches the global accessors follow them and fall back at the
 * end of each scope.
 */
#include "clock.hpp"

#include <time.h>

#include <gtest/gtest.h>

namespace {

TEST(Clock, SystemClockGivesTheLocalTime) {
    // Compared with readings of the clock it reads itself: time() follows a
    // coarser clock that can still show the last second. Retried when a
    // second boundary falls between the readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        timespec before{}, after{};
        ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &before), 0);
        platform::LocalTime now = platform::Now();
        ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &after), 0);
        // Both readings must share one second so that a single expected tm fits, and the
        // nanoseconds must not run backwards, as they would if the clock were set back, because
        // they bound the hundredths below.
        if (before.tv_sec != after.tv_sec || after.tv_nsec < before.tv_nsec) continue;
        tm expect{};
        const time_t secs = before.tv_sec;
        ASSERT_NE(localtime_r(&secs, &expect), nullptr);
        EXPECT_EQ(now.year, expect.tm_year + 1900);
        EXPECT_EQ(now.month, expect.tm_mon + 1);
        EXPECT_EQ(now.day, expect.tm_mday);
        EXPECT_EQ(now.hour, expect.tm_hour);
        EXPECT_EQ(now.minute, expect.tm_min);
        EXPECT_EQ(now.second, expect.tm_sec);
        EXPECT_EQ(now.weekday, expect.tm_wday);
        // One hundredth is 10000000 ns, so 974999999 ns gives 97.
        EXPECT_GE(now.hundredths, before.tv_nsec / 10000000);
        EXPECT_LE(now.hundredths, after.tv_nsec / 10000000);
        return;
    }
    FAIL() << "the clock never held still for a second";
}

TEST(Clock, SystemUnixSecondsIsTheSystemTime) {
    std::int64_t before = time(nullptr);
    std::int64_t a = platform::UnixSeconds();
    std::int64_t b = platform::ClockUnixSeconds();
    std::int64_t after = time(nullptr);
    EXPECT_LE(before, a);
    EXPECT_LE(a, b);
    EXPECT_LE(b, after);
}

TEST(Clock, ScopedClockReplacesTheClockForItsLifetime) {
    platform::Clock* system = &platform::CurrentClock();
    platform::LocalTime t;
    t.year = 1999;
    t.month = 12;
    t.day = 31;
    t.hour = 23;
    t.minute = 59;
    t.second = 58;
    t.hundredths = 97;
    t.weekday = 5;
    platform::FixedClock fixed(t, 946684798);
    {
        platform::ScopedClock scoped(fixed);
        EXPECT_EQ(&platform::CurrentClock(), &fixed);
        EXPECT_EQ(platform::Now().year, 1999);
        EXPECT_EQ(platform::Now().hundredths, 97);
        EXPECT_EQ(platform::UnixSeconds(), 946684798);
        EXPECT_EQ(platform::ClockUnixSeconds(), 946684798);
        // Declared outside the nested scope so that it outlives the ScopedClock that refers to it.
        platform::FixedClock inner({}, 7);
        {
            platform::ScopedClock nested(inner);
            EXPECT_EQ(platform::ClockUnixSeconds(), 7);
        }
        // Ending the inner scope brings back the enclosing fixed clock, not the system clock.
        EXPECT_EQ(platform::ClockUnixSeconds(), 946684798);
    }
    EXPECT_EQ(&platform::CurrentClock(), system);
}

}  // namespace
