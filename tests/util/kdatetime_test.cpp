/*
 * Checks the date and time conversions against worked values, against a small calendar kept here,
 * and against each other by round trips. Tests that need the current time install a clock of their
 * own, so their results don't depend on when they run. Days_Per_Month is a writable table shared
 * by the whole process, which is why several tests check that February still has 28 days after a
 * conversion.
 */
#include "kdatetime.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "clock.hpp"

namespace {

using namespace kdatetime;

// ---- Reference calendar, independent of the unit ----

bool IsLeap(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// `m` must be 1 to 12, as it indexes the table directly. The leap rule touches February alone:
// 1900 gives 28, 2000 gives 29.
int MonthLength(int y, int m) {
    static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kLen[m - 1];
}

// A calendar date that the exhaustive tests step one day at a time. Next() carries from day to
// month to year: 1999-12-31 becomes day 32, so day 1 of month 13, so 2000-01-01. It has to start
// from a real date.
struct Ymd {
    int y, m, d;
    void Next() {
        if (++d > MonthLength(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
    // Strictly earlier, so a loop bounded by it leaves out its end date.
    bool Before(const Ymd& o) const {
        if (y != o.y) return y < o.y;
        if (m != o.m) return m < o.m;
        return d < o.d;
    }
};

// Fields masked into their bits, the way a file system would store them.
std::int32_t Packed(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // The year counts from 1980 in seven bits. Masking after the unsigned cast makes years outside
    // the range wrap: 1979 gives -1, masked to 127, which reads back as 2107.
    std::uint32_t p = (static_cast<std::uint32_t>(y - 1980) & 127u) << 25;
    p |= (static_cast<std::uint32_t>(mo) & 15u) << 21;
    p |= (static_cast<std::uint32_t>(d) & 31u) << 16;
    p |= (static_cast<std::uint32_t>(h) & 31u) << 11;
    p |= (static_cast<std::uint32_t>(mi) & 63u) << 5;
    // Five bits cannot hold 59, so seconds are stored halved: 59 becomes 29 and reads back as 58.
    p |= static_cast<std::uint32_t>(s / 2) & 31u;
    // The fields are combined unsigned because a year from 2044 on sets bit 31 (64 shifted by 25),
    // which makes the returned value negative.
    return static_cast<std::int32_t>(p);
}

// Nothing is checked or normalised, only narrowed to 16 bits, so a test can build months such as
// 0, 15 or 65535.
DateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateTime r;
    r.Year = static_cast<std::uint16_t>(y);
    r.Month = static_cast<std::uint16_t>(mo);
    r.Day = static_cast<std::uint16_t>(d);
    r.Hour = static_cast<std::uint16_t>(h);
    r.Min = static_cast<std::uint16_t>(mi);
    r.Sec = static_cast<std::uint16_t>(s);
    return r;
}

// Comparing two dates through this text makes a failure print them readably. A field wider than
// its minimum width is printed in full, so a month of 65535 stays visible.
std::string Show(const DateTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Min,
                  t.Sec);
    return buf;
}

std::int32_t G2J(int y, int m, int d) {
    std::int32_t j = 0;
    DateG2J(y, m, d, j);
    return j;
}

// 0 = Sunday, from the day number (JD 0 was a Monday).
int WeekdayOf(int y, int m, int d) {
    // The 1 shifts Monday's 0 to 1, so that Sunday is 0: 2451545 (2000-01-01) gives 2451546 % 7 =
    // 6, a Saturday. The sum is 64 bits wide so that it cannot overflow.
    return static_cast<int>((static_cast<std::int64_t>(G2J(y, m, d)) + 1) % 7);
}

platform::LocalTime Local(int y, int mo, int d, int h, int mi, int s, int hs = 0) {
    platform::LocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.hundredths = hs;
    return t;
}

// A fixed clock in place of the system's for the whole test.
class KDateTimeClock : public ::testing::Test {
protected:
    void At(const platform::LocalTime& t) { clock_.Set(t); }
    // The date stays the same, and the hour too unless a test gives one, because the timer tests
    // are about minutes and what lies below them.
    void AtMinute(int mi, int s, int hs, int h = 10) { clock_.Set(Local(2024, 6, 1, h, mi, s, hs)); }

    // Declared before scope_, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the clock outlives the scope that refers to it.
    platform::FixedClock clock_;
    platform::ScopedClock scope_{clock_};
};

// ---- Tables ----

TEST(KDateTimeTables, NamesAndLengths) {
    // MonthString is counted from 1 and Months from 0, hence the shifted index.
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(MonthString[m], Months[m - 1]) << m;
    EXPECT_EQ(MonthString[1].str(), "Jan");
    EXPECT_EQ(MonthString[12].str(), "Dec");
    // Days starts at the weekday of 1970-01-01.
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Days[k], DayString[(k + 4) % 7]) << k;
    int total = 0;
    for (int m = 0; m < 12; ++m) total += Days_Per_Month[m];
    EXPECT_EQ(total, Days_Per_Year);
}

// ---- Julian day numbers ----

TEST(KDateTimeJulian, WorkedValues) {
    struct Case {
        int y, m, d;
        std::int32_t j;
    };
    const Case cases[] = {
        {2000, 1, 1, 2451545}, {1970, 1, 1, DateC1970}, {1, 1, 1, 1721426},
        {0, 3, 1, 1721120},    {2024, 6, 1, 2460463},   {1858, 11, 17, 2400001},
    };
    // Each row is checked in both directions, date to day number and back, so an error in one
    // conversion cannot hide behind the other.
    for (const Case& c : cases) {
        EXPECT_EQ(G2J(c.y, c.m, c.d), c.j) << c.y << "-" << c.m << "-" << c.d;
        std::int16_t y = 0, m = 0, d = 0;
        DateJ2G(c.j, y, m, d);
        EXPECT_EQ(y, c.y) << c.j;
        EXPECT_EQ(m, c.m) << c.j;
        EXPECT_EQ(d, c.d) << c.j;
    }
    // The century rule: 2000 has a 29 February right before 1 March, while in 1900 and 2100 the
    // 28th is the neighbour.
    EXPECT_EQ(G2J(2000, 2, 29) + 1, G2J(2000, 3, 1));
    EXPECT_EQ(G2J(1900, 2, 28) + 1, G2J(1900, 3, 1));
    EXPECT_EQ(G2J(2100, 2, 28) + 1, G2J(2100, 3, 1));
}

TEST(KDateTimeJulian, EveryDay1970To2100BothWays) {
    // The expected number is only counted up, once per calendar day, never computed from the date.
    // A day number skipped or given twice therefore fails at the first date it affects, and ASSERT
    // stops there instead of reporting every later day.
    std::int32_t expect = DateC1970;
    for (Ymd t{1970, 1, 1}; t.Before(Ymd{2101, 1, 1}); t.Next(), ++expect) {
        ASSERT_EQ(G2J(t.y, t.m, t.d), expect) << t.y << "-" << t.m << "-" << t.d;
        std::int16_t y = 0, m = 0, d = 0;
        DateJ2G(expect, y, m, d);
        ASSERT_TRUE(y == t.y && m == t.m && d == t.d) << expect << " gave " << y << "-" << m << "-" << d;
    }
}

TEST(KDateTimeJulian, ExtremeArgumentsWrapQuietly) {
    // Only defined arithmetic, whatever the arguments (the sanitizer build checks).
    std::int32_t j = 0;
    // The results are not compared; that the calls do their arithmetic without complaint is the
    // whole check.
    DateG2J(INT32_MAX, INT32_MAX, INT32_MAX, j);
    DateG2J(INT32_MIN, INT32_MIN, INT32_MIN, j);
    std::int16_t y = 0, m = 0, d = 0;
    // 1721119 is the day before 0000-03-01, which is 1721120 in the worked values.
    for (std::int32_t v : {INT32_MIN, -1, 0, 1721119, INT32_MAX}) DateJ2G(v, y, m, d);
    SUCCEED();
}

// ---- Packed dates ----

TEST(KDateTimePacked, UnpacksEveryFieldFromItsBits) {
    struct Case {
        std::int32_t packed;
        DateTime want;
    };
    const Case cases[] = {
        {Packed(2024, 3, 5, 13, 45, 58), DT(2024, 3, 5, 13, 45, 58)},
        {Packed(1980, 1, 1), DT(1980, 1, 1)},
        {Packed(2107, 12, 31, 23, 59, 58), DT(2107, 12, 31, 23, 59, 58)},
        {0, DT(1980, 0, 0)},
        // Bit patterns no clock writes: month 0 and 15, hour 31, minute 63, second 62.
        {Packed(2000, 15, 0, 31, 63, 62), DT(2000, 15, 0, 31, 63, 62)},
        {-1, DT(2107, 15, 31, 31, 63, 62)},
    };
    // Fields must come back just as stored, with no carrying or correcting: all bits set gives
    // year 1980 + 127, month 15, day 31, hour 31, minute 63 and second 31 * 2 = 62.
    for (const Case& c : cases) EXPECT_EQ(Show(DateDos2DT(c.packed)), Show(c.want)) << c.packed;
}

TEST(KDateTimePacked, FromAbout2044TheValueIsNegative) {
    // 2043 is stored as 63 and leaves the top bit clear; 2044 is stored as 64 and sets it. The
    // last check makes sure that the sign does not spoil the unpacked year.
    EXPECT_GT(Packed(2043, 12, 31, 23, 59, 58), 0);
    EXPECT_LT(Packed(2044, 1, 1), 0);
    EXPECT_EQ(DateDos2DT(Packed(2044, 1, 1)).Year, 2044);
}

TEST_F(KDateTimeClock, CurDateDosPacksTheClock) {
    struct Case {
        platform::LocalTime now;
        std::int32_t want;
    };
    const Case cases[] = {
        {Local(2024, 3, 5, 13, 45, 58), Packed(2024, 3, 5, 13, 45, 58)},
        {Local(2024, 3, 5, 13, 45, 59, 99), Packed(2024, 3, 5, 13, 45, 58)},  // 2-second steps
        {Local(1980, 1, 1, 0, 0, 0), Packed(1980, 1, 1)},
        {Local(2108, 1, 1, 0, 0, 0), Packed(1980, 1, 1)},  // the year field keeps 7 bits
        {Local(1979, 12, 31, 0, 0, 0), Packed(2107, 12, 31)},
    };
    // The clock is set anew for each row. 2108 is 128 years after 1980, and 128 masked to seven
    // bits is 0, so it packs as 1980.
    for (const Case& c : cases) {
        At(c.now);
        EXPECT_EQ(CurDateDos(), c.want) << c.now.year;
    }
}

TEST(KDateTimePacked, ReaderPacksWithCarryAndPivot) {
    struct Case {
        const char* text;
        std::int32_t want;
    };
    const Case cases[] = {
        {"01/01/80", Packed(1980, 1, 1)},
        {"12/31/79", Packed(2079, 12, 31)},
        {"03/05/24", Packed(2024, 3, 5)},
        {"06/15/99", Packed(1999, 6, 15)},
        {"06/15/00", Packed(2000, 6, 15)},
        // Out-of-range fields are added in, not masked: month 16 carries into
        // the year, day 32 into the month.
        {"16/01/80", Packed(1981, 0, 1)},
        {"01/32/80", Packed(1980, 2, 0)},
        {"", Packed(2000, 0, 0)},
    };
    // Two-digit years from 80 on belong to the 1900s, those below to the 2000s. The carries follow
    // from the bit positions: 16 shifted by 21 equals 1 shifted by 25, one more year with month 0;
    // 32 shifted by 16 equals 1 shifted by 21, one more month with day 0. An empty text has every
    // field 0, and year 0 means 2000.
    for (const Case& c : cases) EXPECT_EQ(DateStr2Dos(ShortString(c.text)), c.want) << c.text;
}

// ---- Unix seconds ----

TEST(KDateTimeUnix, WorkedValuesBothWays) {
    struct Case {
        std::int32_t t;
        DateTime dt;
    };
    const Case cases[] = {
        {0, DT(1970, 1, 1)},
        {951782400, DT(2000, 2, 29)},
        {94651200, DT(1972, 12, 31, 12, 0, 0)},  // last day of a leap year
        {68169600, DT(1972, 2, 29)},
        {94694400, DT(1973, 1, 1)},
        {Secs_To_2000, DT(2000, 1, 1)},
        {Secs_To_1980, DT(1980, 1, 1)},
        {Secs_To_19960101, DT(1996, 1, 1)},
        {1709251199, DT(2024, 2, 29, 23, 59, 59)},
        {INT32_MAX, DT(2038, 1, 19, 3, 14, 7)},
    };
    for (const Case& c : cases) {
        DateTime got;
        UnpackUnixTime(c.t, got);
        EXPECT_EQ(Show(got), Show(c.dt)) << c.t;
        // Unpacking reads this table, so a 29 left behind by a leap year would give wrong dates in
        // later conversions of ordinary years.
        EXPECT_EQ(Days_Per_Month[1], 28) << "after unpacking " << c.t;
        std::int32_t back = -1;
        // `back` starts at -1, which no row expects, so a result that was never stored cannot pass
        // for the 0 of the first row.
        PackUnixTime(c.dt, back);
        EXPECT_EQ(back, c.t) << Show(c.dt);
        EXPECT_EQ(Days_Per_Month[1], 28) << "after packing " << Show(c.dt);
        EXPECT_EQ(DateDT2Unix(c.dt), c.t) << Show(c.dt);
    }
}

TEST(KDateTimeUnix, UnpackThenPackGivesTheSameSeconds) {
    // Every day boundary, both sides of it, then a stride through the seconds.
    for (std::int64_t t = 0; t <= INT32_MAX; t += Secs_Per_Day) {
        // The last second of the day before, the first of this day, and noon. The counters have 64
        // bits because the loop's final step goes past INT32_MAX, which would overflow a 32-bit
        // one.
        for (std::int64_t s : {t - 1, t, t + Secs_Per_Day / 2}) {
            // Drops the second before 1970 on the first round and the noon of the last day, which
            // lies beyond INT32_MAX.
            if (s < 0 || s > INT32_MAX) continue;
            DateTime dt;
            UnpackUnixTime(static_cast<std::int32_t>(s), dt);
            std::int32_t back = -1;
            PackUnixTime(dt, back);
            ASSERT_EQ(back, s) << Show(dt);
        }
    }
    // The stride is a day and 13591 seconds, so each sample falls at another time of day than the
    // one before.
    for (std::int64_t s = 0; s <= INT32_MAX; s += 99991) {
        DateTime dt;
        UnpackUnixTime(static_cast<std::int32_t>(s), dt);
        std::int32_t back = -1;
        PackUnixTime(dt, back);
        ASSERT_EQ(back, s) << Show(dt);
    }
    EXPECT_EQ(Days_Per_Month[1], 28);
}

TEST(KDateTimeUnix, TwoRoutesAgreeEveryDay1970To2037) {
    // Ends with 2037 because the 32-bit count runs out on 2038-01-19. Using the last second of
    // each day puts hours, minutes and seconds into the comparison as well.
    for (Ymd t{1970, 1, 1}; t.Before(Ymd{2038, 1, 1}); t.Next()) {
        const DateTime dt = DT(t.y, t.m, t.d, 23, 59, 59);
        std::int32_t packed = 0;
        PackUnixTime(dt, packed);
        ASSERT_EQ(packed, DateDT2Unix(dt)) << Show(dt);
    }
}

TEST(KDateTimeUnix, FromPackedDate) {
    EXPECT_EQ(DateDos2Unix(Packed(2000, 1, 1)), Secs_To_2000);
    EXPECT_EQ(DateDos2Unix(Packed(1980, 1, 1)), Secs_To_1980);
    // One second less than 23:59:59 of that day in the worked values, since a packed time holds
    // even seconds only.
    EXPECT_EQ(DateDos2Unix(Packed(2024, 2, 29, 23, 59, 58)), 1709251198);
}

// ---- Clock readings and the timer ----

TEST_F(KDateTimeClock, ReadingsOfTheDay) {
    At(Local(2000, 1, 1, 23, 59, 59, 99));
    EXPECT_EQ(Show(CurDateDT()), "2000-01-01 23:59:59");
    EXPECT_EQ(CurDateJulian(), 2451545);
    // 23 * 3600 + 59 * 60 + 59 = 86399; the 99 hundredths are dropped, not rounded up to a full
    // day.
    EXPECT_EQ(TimerSeconds(), 86399);
    EXPECT_EQ(TimerMinutes(), 1439);
    At(Local(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(TimerSeconds(), 0);
    EXPECT_EQ(TimerMinutes(), 0);
}

TEST_F(KDateTimeClock, TimerAcrossTheHour) {
    AtMinute(59, 58, 0);
    const std::int32_t deadline = TimerSet(500);
    // Hundredths since the hour began: 59 * 6000 + 58 * 100 = 359800, plus 500. The deadline is
    // left above the 360000 of a full hour, so TimerUp has to allow for the clock starting again
    // at 0: it is reached at 300, three seconds into the next hour.
    EXPECT_EQ(deadline, 360300);
    struct Poll {
        int mi, s, hs;
        bool up;
    };
    const Poll polls[] = {
        {59, 59, 0, false}, {0, 2, 0, false}, {0, 2, 99, false}, {0, 3, 0, true}, {0, 4, 0, true},
    };
    for (const Poll& p : polls) {
        AtMinute(p.mi, p.s, p.hs, 11);
        EXPECT_EQ(TimerUp(deadline), p.up) << p.mi << ":" << p.s << "." << p.hs;
    }
}

TEST_F(KDateTimeClock, TimerWithinTheHour) {
    AtMinute(10, 0, 0);
    const std::int32_t deadline = TimerSet(250);
    // 10 * 6000 + 250. The polls below lie one hundredth before the deadline and exactly on it,
    // and reaching it already counts as up.
    EXPECT_EQ(deadline, 60250);
    AtMinute(10, 2, 49);
    EXPECT_FALSE(TimerUp(deadline));
    AtMinute(10, 2, 50, 17);  // the hour is not looked at
    EXPECT_TRUE(TimerUp(deadline));
}

TEST_F(KDateTimeClock, TimerLimits) {
    // The longest duration measured correctly.
    AtMinute(0, 0, 0);
    // 65536 hundredths are 10 minutes 55.36 seconds. With the clock at 0 the whole duration is
    // still to come, so this tests the limit itself.
    std::int32_t deadline = TimerSet(65536);
    EXPECT_FALSE(TimerUp(deadline));
    // A longer one reads as already passed right after it was set.
    deadline = TimerSet(65537);
    EXPECT_TRUE(TimerUp(deadline));
    // A deadline at minute 10 first polled at minute 5 of the next hour reads as pending.
    AtMinute(9, 0, 0);
    // The deadline is 54000 + 6000 = 60000 and the later poll reads 30000. The 30000 between them
    // look like an ordinary wait, because the hour is not part of either number.
    deadline = TimerSet(6000);
    AtMinute(5, 0, 0, 11);
    EXPECT_FALSE(TimerUp(deadline));
}

// A clock that gives the last moment of a day, then the first of the next.
class MidnightClock final : public platform::Clock {
public:
    platform::LocalTime Now() override {
        // Counted before the choice, so the first reading is the late one and the second falls on
        // the next day.
        ++reads;
        return reads % 2 == 1 ? Local(2024, 6, 1, 23, 59, 59, 99) : Local(2024, 6, 2, 0, 0, 0, 0);
    }
    std::int64_t UnixSeconds() override { return 0; }
    int reads = 0;
};

// A fixed clock could not show this: taking the date from one reading and the time from the next
// would give 2024-06-01 00:00:00, almost a day off.
TEST(KDateTimeFaults, CurrentDateAndTimeComeFromOneReading) {
    MidnightClock clock;
    platform::ScopedClock scope(clock);
    EXPECT_EQ(Show(CurDateDT()), "2024-06-01 23:59:59");
    EXPECT_EQ(clock.reads, 1);
    // Makes the next reading an odd one again, which is the moment before midnight.
    clock.reads = 0;
    EXPECT_EQ(CurDateDos(), Packed(2024, 6, 1, 23, 59, 58));
    EXPECT_EQ(clock.reads, 1);
}

// ---- Day of the week ----

TEST(KDateTimeFaults, DayOfWeekCountsFromSundayForEveryDate) {
    // These are all the years that the seven-bit field can hold, 1980 to 2107.
    for (Ymd t{1980, 1, 1}; t.Before(Ymd{2108, 1, 1}); t.Next()) {
        ASSERT_EQ(DayOfWeek(Packed(t.y, t.m, t.d)), WeekdayOf(t.y, t.m, t.d))
            << t.y << "-" << t.m << "-" << t.d;
    }
    // Weekdays written out by name, so they hold without the day number arithmetic that WeekdayOf
    // relies on.
    EXPECT_EQ(DayString[DayOfWeek(Packed(2024, 6, 1))].str(), "Sat");
    EXPECT_EQ(DayString[DayOfWeek(Packed(1999, 12, 31))].str(), "Fri");  // before March 2000
    EXPECT_EQ(DayString[DayOfWeek(Packed(1980, 1, 1))].str(), "Tue");
    EXPECT_EQ(DayString[DayOfWeek(Packed(2100, 3, 1))].str(), "Mon");  // after February 2100
    // Month field 0 counts as the December before, 13 as the January after.
    EXPECT_EQ(DayOfWeek(Packed(2024, 0, 15)), WeekdayOf(2023, 12, 15));
    EXPECT_EQ(DayOfWeek(Packed(2024, 13, 15)), WeekdayOf(2025, 1, 15));
    // All bits set means month 15, which has no weekday to compare with. Only the range is
    // required, so that the result can still index the seven names.
    EXPECT_LT(DayOfWeek(-1), 7);
}

// ---- FormatDate ----

TEST(KDateTimeFormat, MasksAndTheirOddities) {
    const DateTime dt = DT(2024, 12, 21, 5, 7, 9);
    struct Case {
        const char* mask;
        const char* want;
    };
    const Case cases[] = {
        {"dd/mm/yyyy", "21/12/2024"},
        {"DD/MM/YYYY", "21/12/2024"},
        {"hh:II", "05:07"},
        {"YYYY-MM-DD HH:II:SS", "2024-12-21 05:07:09"},
        {"yy", "24"},
        {"yyy", "24y"},
        {"NNN", "Dec"},
        {"nnn", "Dec"},
        {"hh:mm", "05:12"},  // MM is always the month
        {"Class", "Cla09"},  // letters of a word spell a token too
        {"", ""},
        {"no tokens here", "no tokens here"},
        {"NNN yyyy", "Dec 2024"},
        {"dNNN", "dDec"},  // the name comes last: its "D" never joins a "d" into the day
    };
    // Tokens match in either case and other text is kept. YYYY has to be replaced before YY, or
    // "yyyy" would come out as "2424"; in "yyy" the pair is replaced and one letter remains.
    for (const Case& c : cases) EXPECT_EQ(FormatDate(dt, ShortString(c.mask)).str(), c.want) << c.mask;
}

TEST(KDateTimeFormat, MonthNameJoinsFollowingLetters) {
    // The search starts over after each replacement. "NNNNN" first becomes "JanNN", where the
    // name's own n and the two left over form the token again, giving "Ja" and "Jan". "MarNN" ends
    // in r before the two letters, so it stays.
    EXPECT_EQ(FormatDate(DT(2024, 1, 2), "NNNNN"_ss).str(), "JaJan");
    EXPECT_EQ(FormatDate(DT(2024, 6, 2), "NNNNN"_ss).str(), "JuJun");
    EXPECT_EQ(FormatDate(DT(2024, 3, 2), "NNNNN"_ss).str(), "MarNN");
}

TEST(KDateTimeFormat, ShortAndLongYears) {
    // YYYY gives at most the first four digits, and YY the third and fourth. A year of three
    // digits thus leaves one for YY, and a year of one digit none.
    EXPECT_EQ(FormatDate(DT(999, 1, 1), "YYYY"_ss).str(), "999");
    EXPECT_EQ(FormatDate(DT(999, 1, 1), "YY"_ss).str(), "9");
    EXPECT_EQ(FormatDate(DT(5, 1, 1), "[YY]"_ss).str(), "[]");
    EXPECT_EQ(FormatDate(DT(12345, 1, 1), "YYYY YY"_ss).str(), "1234 34");
}

TEST(KDateTimeFaults, MonthOutsideTheTablesReadsNoTable) {
    // The values just outside 1 to 12, the largest that a packed date can hold, and the largest of
    // 16 bits.
    for (int month : {0, 13, 15, 65535}) {
        const DateTime dt = DT(2024, month, 1, 2, 3, 4);
        EXPECT_EQ(FormatDate(dt, "NNN"_ss).str(), "") << month;
        EXPECT_EQ(FormatDate(dt, "[NNN] yyyy"_ss).str(), "[] 2024") << month;
        // Every mask looks the name up; one without the token is unharmed.
        EXPECT_EQ(FormatDate(dt, "hh:ii:ss"_ss).str(), "02:03:04") << month;
    }
    // Months past the table add no days: month 0 (which wraps to 65535) and
    // month 13 both count the twelve months of the year.
    for (int month : {0, 13, 14}) {
        std::int32_t t = -1;
        PackUnixTime(DT(1970, month, 1), t);
        EXPECT_EQ(t, Secs_Per_Year) << month;
        PackUnixTime(DT(1972, month, 1), t);
        // 1970 and 1971 are ordinary years, and the twelve months of 1972 include its leap day.
        EXPECT_EQ(t, 2 * Secs_Per_Year + Secs_Per_LYear) << month;
        EXPECT_EQ(Days_Per_Month[1], 28);
    }
}

TEST(KDateTimeFaults, UnpackStaysInsideAChangedMonthTable) {
    const std::uint8_t saved = Days_Per_Month[11];
    Days_Per_Month[11] = 0;  // the months no longer fill a year
    DateTime dt;
    // The last second of 1970 lies on day 364, counted from 0. The first eleven months take 334
    // days and December now none, so 30 days are left after the table's end; the month must stop
    // at 13 instead of reading on.
    UnpackUnixTime(Secs_Per_Year - 1, dt);
    // Put back before the checks, because every other test in the process uses the same table.
    Days_Per_Month[11] = saved;
    EXPECT_EQ(dt.Month, 13);
    EXPECT_EQ(Days_Per_Month[1], 28);
}

// ---- Fixed-layout writers ----

TEST(KDateTimeWriters, PackedDateInEachFormat) {
    const std::int32_t d = Packed(2024, 3, 5);
    // Format 1 puts the month first, 2 the day and 3 the year, which always has two digits: 2000
    // gives "00".
    EXPECT_EQ(DateDos2Str(d, 1).str(), "03/05/24");
    EXPECT_EQ(DateDos2Str(d, 2).str(), "05/03/24");
    EXPECT_EQ(DateDos2Str(d, 3).str(), "24/03/05");
    EXPECT_EQ(DateDos2Str(Packed(2000, 12, 31), 1).str(), "12/31/00");
}

TEST(KDateTimeWriters, JulianDateInEachFormat) {
    EXPECT_EQ(DateJulian2Str(2451545, 3).str(), "00/01/01");
    EXPECT_EQ(DateJulian2Str(G2J(2024, 3, 5), 1).str(), "03/05/24");
    EXPECT_EQ(DateJulian2Str(G2J(2024, 3, 5), 2).str(), "05/03/24");
}

TEST(KDateTimeWriters, JulianWriterMatchesDateJ2GForYears1To9999) {
    // Every day of 1900 to 2100, every 13th day (coprime to weeks and month
    // lengths) over the rest.
    const std::int32_t first = G2J(1, 1, 1);
    const std::int32_t last = G2J(9999, 12, 31);
    const std::int32_t dense_from = G2J(1900, 1, 1);
    const std::int32_t dense_to = G2J(2100, 12, 31);
    for (std::int32_t j = first; j <= last; j += (j >= dense_from && j <= dense_to) ? 1 : 13) {
        std::int16_t y = 0, m = 0, d = 0;
        DateJ2G(j, y, m, d);
        std::string year = std::to_string(y);
        // The writer shows the third and fourth digit of the year, not the year modulo 100: year
        // 999 gives "9" and year 99 nothing.
        year = year.size() > 2 ? year.substr(2, 2) : "";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s/%02d/%02d", year.c_str(), m, d);
        ASSERT_EQ(DateJulian2Str(j, 3).str(), buf) << j;
    }
}

TEST(KDateTimeWriters, ExtremeDayNumbersWrapQuietly) {
    // What the text says is left open for such numbers; it only must not grow past the eight
    // characters of a normal date.
    for (std::int32_t j : {INT32_MIN, -68569, -1, 0, INT32_MAX})
        EXPECT_LE(DateJulian2Str(j, 1).size(), 8) << j;
}

TEST(KDateTimeWriters, TwelveHourClock) {
    struct Case {
        int h, m;
        const char* twelve;
        const char* plain;
    };
    const Case cases[] = {
        {0, 30, "12:30a", "00:30"},  {11, 59, "11:59a", "11:59"}, {12, 5, "12:05p", "12:05"},
        {13, 45, "01:45p", "13:45"}, {23, 59, "11:59p", "23:59"}, {1, 0, "01:00a", "01:00"},
    };
    // The Boolean form and modes 1 and 0 must agree. Hour 0 is shown as 12 with "a", hour 12 stays
    // 12 with "p", and later hours lose 12, so 13:45 becomes "01:45p".
    for (const Case& c : cases) {
        const std::int32_t d = Packed(2024, 1, 1, c.h, c.m, 0);
        EXPECT_EQ(TimeDos2Str(d, true).str(), c.twelve) << c.h << ":" << c.m;
        EXPECT_EQ(TimeDos2Str(d, false).str(), c.plain) << c.h << ":" << c.m;
        EXPECT_EQ(TimeDos2StrMode(d, 1).str(), c.twelve) << c.h << ":" << c.m;
        EXPECT_EQ(TimeDos2StrMode(d, 0).str(), c.plain) << c.h << ":" << c.m;
    }
    // Mode 2 adds the seconds; the 59 was halved to 29 when packed, hence 58.
    EXPECT_EQ(TimeDos2StrMode(Packed(2024, 1, 1, 13, 45, 59), 2).str(), "13:45:58");
}

// A number must not slip into the Boolean form.
template <class T>
constexpr bool kBoolFormTakes = requires(T v) {
    TimeDos2Str(0, v);
};
// The requires expression turns a call that does not compile into false, so the rule is checked at
// compile time. Without it a mode number such as 2 would silently convert to true.
static_assert(kBoolFormTakes<bool>);
static_assert(!kBoolFormTakes<int>);
static_assert(!kBoolFormTakes<std::uint8_t>);

TEST(KDateTimeWriters, SecondCounts) {
    struct Case {
        ShortString (*fn)(std::int32_t);
        const char* name;
        std::int32_t secs;
        const char* want;
    };
    const Case cases[] = {
        {TimeSecToStr, "TimeSecToStr", 3725, "01:02"},
        {TimeSecToStr, "TimeSecToStr", 0, "00:00"},
        {TimeSecToStr, "TimeSecToStr", 360000, "10:00"},  // 100 hours keeps two digits
        {SecToHM, "SecToHM", 360000, "10:00"},
        {SecToHM, "SecToHM", 3725, "01:02"},
        {SecToHMS, "SecToHMS", 3725, "01:02:05"},
        {SecToHMS, "SecToHMS", 86399, "23:59:59"},
        {SecToMS, "SecToMS", 3600, "60:00"},
        {SecToMS, "SecToMS", 65, "01:05"},
        {SecToDHMS, "SecToDHMS", 93784, "1d 2h 3m 4s"},
        {SecToDHMS, "SecToDHMS", 0, "0d 0h 0m 0s"},
        {SecToDHMS, "SecToDHMS", INT32_MAX, "24855d 3h 14m 7s"},
    };
    // Seconds that a format has no place for are dropped, and the largest unit does not carry:
    // 3600 gives "60:00" in minutes. 100 hours are cut to their first two digits. 93784 is 86400 +
    // 7200 + 180 + 4, one of each step down to "4s".
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.secs).str(), c.want) << c.name << "(" << c.secs << ")";
}

TEST(KDateTimeWriters, UnixTimeAndDate) {
    EXPECT_EQ(FormatUnixTime(0).str(), "00:00 01-01-1970");
    EXPECT_EQ(FormatUnixTime(951782400 + 13 * 3600 + 5 * 60).str(), "13:05 29-02-2000");
    EXPECT_EQ(FormatUnixDate(951782400).str(), "29-02-2000");
    EXPECT_EQ(FormatUnixDate(INT32_MAX).str(), "19-01-2038");
    EXPECT_EQ(Days_Per_Month[1], 28);
}

TEST(KDateTimeWriters, NumberFields) {
    struct Case {
        std::int32_t i;
        const char* want;
    };
    for (const Case& c :
         {Case{0, "00"}, Case{7, "07"}, Case{42, "42"}, Case{123, "12"}, Case{-5, "-5"}, Case{-15, "-1"}}) {
        // The result has two characters: a single digit gets a leading zero, anything longer keeps
        // its first two, so 123 gives "12" and -15 gives "-1".
        EXPECT_EQ(Int2DT(c.i).str(), c.want) << c.i;
    }
    struct UCase {
        std::int32_t i, l;
        const char* want;
    };
    const UCase ucases[] = {
        {5, 2, "05"},
        {2024, 4, "2024"},
        {5, 4, "0  5"},
        {123, 2, "123"},
        {5, 0, "5"},
        {5, -3, "5"},
        {5, 100, "0         "},
        {INT32_MIN, 1, "-214748364"},
        {5, INT32_MIN, "5"},
        {5, INT32_MAX, "0         "},
    };
    // The number is padded with blanks to the width and only the first blank becomes a zero, so 5
    // in width 4 gives "0  5". A small or negative width cuts nothing off, but ten characters are
    // the most that come back, which costs INT32_MIN its last digit.
    for (const UCase& c : ucases) EXPECT_EQ(UInt2Str(c.i, c.l).str(), c.want) << c.i << "," << c.l;
    EXPECT_EQ(UStr2Int("42"_ss), 42);
    EXPECT_EQ(UStr2Int("4x"_ss), 0);
}

// ---- Readers ----

TEST(KDateTimeReaders, JulianReaderPivotsAt20) {
    // Years 00 to 19 belong to the 2000s and 20 to 99 to the 1900s. DateStr2Dos divides at 80
    // instead, so the two readers disagree about a year such as 24.
    EXPECT_EQ(DateStr2Julian("01/01/00"_ss), 2451545);
    EXPECT_EQ(DateStr2Julian("12/31/19"_ss), G2J(2019, 12, 31));
    EXPECT_EQ(DateStr2Julian("01/01/20"_ss), G2J(1920, 1, 1));
    EXPECT_EQ(DateStr2Julian("03/01/00"_ss), G2J(2000, 3, 1));
}

TEST(KDateTimeReaders, JulianReaderMatchesDateG2JFor1920To2019) {
    // Exactly the hundred years that two digits can name under this rule, so no text stands for
    // two dates.
    for (Ymd t{1920, 1, 1}; t.Before(Ymd{2020, 1, 1}); t.Next()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.m, t.d, t.y % 100);
        ASSERT_EQ(DateStr2Julian(ShortString(buf)), G2J(t.y, t.m, t.d)) << buf;
    }
}

TEST(KDateTimeReaders, DateValid) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"02/31/24", true},  // the length of the month is not examined
        {"12/31", true},     // nor the year
        {"01-01-xx", true},  // nor the separators
        {"13/01/24", false}, {"00/10/24", false}, {"01/00/24", false},
        {"01/32/24", false}, {"", false},         {"1/5/24", false},  // "1/" and "/2" are no numbers
        {"-1/01/24", false},
    };
    // The fields are taken from fixed places, characters 1 and 2 for the month, 4 and 5 for the
    // day. That is why "1/5/24" fails: its pieces are "1/" and "/2".
    for (const Case& c : cases) EXPECT_EQ(DateValid(ShortString(c.text)), c.valid) << c.text;
}

// ---- DaysAgo ----

TEST_F(KDateTimeClock, DaysAgoFromJulianDay) {
    At(Local(2024, 6, 11, 12, 0, 0));
    // Type 1 takes a day number, type 2 a packed date. Whole days are counted, and a date still to
    // come gives a negative result.
    EXPECT_EQ(DaysAgo(CurDateJulian(), 1), 0);
    EXPECT_EQ(DaysAgo(G2J(2024, 6, 1), 1), 10);
    EXPECT_EQ(DaysAgo(G2J(2024, 6, 21), 1), -10);
    DaysAgo(INT32_MIN, 1);  // wraps, no overflow
}

TEST_F(KDateTimeClock, DaysAgoFromPackedDateUsesItsOwnYear) {
    At(Local(2024, 6, 11, 12, 0, 0));
    EXPECT_EQ(DaysAgo(Packed(2024, 6, 1, 8, 30, 0), 2), 10);
    EXPECT_EQ(DaysAgo(Packed(2019, 6, 11), 2), G2J(2024, 6, 11) - G2J(2019, 6, 11));
    // This packed value is negative as a number, yet it has to be read as the year 2107 and so lie
    // in the future.
    EXPECT_EQ(DaysAgo(Packed(2107, 12, 31), 2), G2J(2024, 6, 11) - G2J(2107, 12, 31));
    EXPECT_EQ(DaysAgo(Packed(1980, 1, 1), 2), G2J(2024, 6, 11) - G2J(1980, 1, 1));
}

// ---- Values outside what a routine defines ----

TEST_F(KDateTimeClock, UnknownFormatModeOrTypeGivesNothing) {
    At(Local(2024, 6, 11, 12, 0, 0));
    const std::int32_t d = Packed(2024, 3, 5, 13, 45, 58);
    // The values on either side of the formats 1 to 3, and the largest a byte can hold.
    for (int f : {0, 4, 255}) {
        const auto format = static_cast<std::uint8_t>(f);
        EXPECT_EQ(DateDos2Str(d, format).str(), "") << f;
        EXPECT_EQ(DateJulian2Str(2451545, format).str(), "") << f;
        EXPECT_EQ(DaysAgo(2451545, format), 0) << f;
    }
    // Checked apart from the loop because 3 is a format for the writers but not a type for
    // DaysAgo, which knows 1 and 2.
    EXPECT_EQ(DaysAgo(2451545, 3), 0);
    EXPECT_EQ(TimeDos2StrMode(d, 3).str(), "");
    EXPECT_EQ(TimeDos2StrMode(d, 255).str(), "");
}

}  // namespace
