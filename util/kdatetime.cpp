// Clock readings, the conversions between the four date encodings, and the
// formatters and readers of dates and times.
//
// Intermediate values are computed in 64 bits; where a format fixes a width
// (packed dates, 32-bit day numbers and Unix seconds, 16-bit fields) the
// result is cut to it by a modular conversion, never by signed overflow.
#include "kdatetime.hpp"

#include "clock.hpp"
#include "kstrings.hpp"

namespace kdatetime {

ShortString DayString[7] = {"Sun"_ss, "Mon"_ss, "Tue"_ss, "Wed"_ss, "Thu"_ss, "Fri"_ss, "Sat"_ss};
ShortString MonthString[13] = {ShortString(), "Jan"_ss, "Feb"_ss, "Mar"_ss, "Apr"_ss, "May"_ss, "Jun"_ss,
                               "Jul"_ss,      "Aug"_ss, "Sep"_ss, "Oct"_ss, "Nov"_ss, "Dec"_ss};
std::uint8_t Days_Per_Month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
ShortString Months[12] = {"Jan"_ss, "Feb"_ss, "Mar"_ss, "Apr"_ss, "May"_ss, "Jun"_ss,
                          "Jul"_ss, "Aug"_ss, "Sep"_ss, "Oct"_ss, "Nov"_ss, "Dec"_ss};
ShortString Days[7] = {"Thu"_ss, "Fri"_ss, "Sat"_ss, "Sun"_ss, "Mon"_ss, "Tue"_ss, "Wed"_ss};

namespace {

inline std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(v); }
inline std::uint16_t Wrap16(std::int64_t v) { return static_cast<std::uint16_t>(v); }

DateTime FromLocal(const platform::LocalTime& t) {
    DateTime dt;
    dt.Year = Wrap16(t.year);
    dt.Month = Wrap16(t.month);
    dt.Day = Wrap16(t.day);
    dt.Hour = Wrap16(t.hour);
    dt.Min = Wrap16(t.minute);
    dt.Sec = Wrap16(t.second);
    return dt;
}

// Fields added into place without masking, so an oversized month or day
// carries into the field above; the year is kept modulo 128 and the time word
// is cut to 16 bits.
std::int32_t PackDos(const DateTime& dt) {
    std::uint32_t p = (static_cast<std::uint32_t>(dt.Year) - 1980u) << 25;
    p += static_cast<std::uint32_t>(dt.Month) << 21;
    p += static_cast<std::uint32_t>(dt.Day) << 16;
    p += (static_cast<std::uint32_t>(dt.Hour) * 2048u + static_cast<std::uint32_t>(dt.Min) * 32u +
          dt.Sec / 2u) &
         0xFFFFu;
    return static_cast<std::int32_t>(p);
}

// Now within the hour, in hundredths; the hour itself is not looked at.
std::int64_t HourHundredths() {
    platform::LocalTime t = platform::Now();
    return static_cast<std::int64_t>(t.minute % 60) * 6000 + static_cast<std::int64_t>(t.second % 60) * 100 +
           t.hundredths;
}

// The century correction of the published day-of-week formula, which makes
// the count run 0 = Saturday for every date.
std::int64_t CenturyCorrection(std::int64_t y) { return 3 * (y / 100 + 1) / 4; }

// Years since 1970 that are leap years (every fourth, from 1972).
bool LeapSince1970(std::int64_t y) { return (y + 2) % 4 == 0; }

void FebruaryLeap() { Days_Per_Month[1] = static_cast<std::uint8_t>(Days_Per_Month[1] + 1); }
void FebruaryRestore() {
    if (Days_Per_Month[1] == 29) Days_Per_Month[1] = 28;
}

}  // namespace

// ---- Clock readings ----

// One reading for all fields: two readings could straddle midnight and pair
// the old date with the new day's time.
DateTime CurDateDT() { return FromLocal(platform::Now()); }

std::int32_t CurDateDos() { return PackDos(CurDateDT()); }

std::int32_t CurDateJulian() {
    platform::LocalTime t = platform::Now();
    std::int32_t j = 0;
    DateG2J(t.year, t.month, t.day, j);
    return j;
}

std::int32_t TimerSeconds() {
    platform::LocalTime t = platform::Now();
    return Wrap32(static_cast<std::int64_t>(t.hour) * 3600 + static_cast<std::int64_t>(t.minute) * 60 +
                  t.second);
}

std::int32_t TimerMinutes() {
    platform::LocalTime t = platform::Now();
    return Wrap32(static_cast<std::int64_t>(t.hour) * 60 + t.minute);
}

// ---- Conversions ----

DateTime DateDos2DT(std::int32_t Date) {
    const std::uint32_t p = static_cast<std::uint32_t>(Date);
    DateTime dt;
    dt.Sec = static_cast<std::uint16_t>(2 * (p % 32));
    dt.Min = static_cast<std::uint16_t>((p >> 5) % 64);
    dt.Hour = static_cast<std::uint16_t>((p >> 11) % 32);
    dt.Day = static_cast<std::uint16_t>((p >> 16) % 32);
    dt.Month = static_cast<std::uint16_t>((p >> 21) % 16);
    dt.Year = static_cast<std::uint16_t>(1980 + (p >> 25));
    return dt;
}

// ACM Algorithm 199, with March as month 0 so the leap day ends the year.
void DateG2J(std::int32_t Year, std::int32_t Month, std::int32_t Day, std::int32_t& Julian) {
    std::int64_t y = Year;
    std::int64_t m = Month;
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    m -= 3;
    const std::int64_t century = y / 100;
    const std::int64_t xyear = y % 100;
    Julian = Wrap32(((146097 * century) >> 2) + ((1461 * xyear) >> 2) + (153 * m + 2) / 5 + Day + 1721119);
}

void DateJ2G(std::int32_t Julian, std::int16_t& Year, std::int16_t& Month, std::int16_t& Day) {
    std::int64_t t = 4 * (static_cast<std::int64_t>(Julian) - 1721119) - 1;
    const std::int64_t x = (t % 146097) | 3;
    const std::int64_t century = t / 146097;
    std::int64_t yyear = x / 1461;
    t = (((x % 1461) + 4) >> 2) * 5 - 3;
    std::int64_t ymonth = t / 153;
    if (ymonth >= 10) {
        yyear += 1;
        ymonth -= 12;
    }
    ymonth += 3;
    const std::int64_t yday = ((t % 153) + 5) / 5;
    Year = static_cast<std::int16_t>(century * 100 + yyear);
    Month = static_cast<std::int16_t>(ymonth);
    Day = static_cast<std::int16_t>(yday);
}

std::uint8_t DayOfWeek(std::int32_t Date) {
    const DateTime dt = DateDos2DT(Date);
    const std::int64_t y = dt.Year;
    const std::int64_t m = dt.Month;
    const std::int64_t d = dt.Day;
    std::int64_t n;
    if (m >= 3) {
        // (4m + 23) / 10 is the truncated 0.4 m + 2.3, in exact arithmetic.
        n = 365 * y + d + 31 * (m - 1) - (4 * m + 23) / 10 + y / 4 - CenturyCorrection(y);
    } else {
        // January, February and a month field of 0 count against the year before.
        n = 365 * y + d + 31 * (m - 1) + (y - 1) / 4 - CenturyCorrection(y - 1);
    }
    // The count is 0 = Saturday; DayString starts at Sunday. n is positive
    // (the year is at least 1980).
    return static_cast<std::uint8_t>((n + 6) % 7);
}

std::int32_t TimerSet(std::int32_t Secs) { return Wrap32(HourHundredths() + Secs); }

bool TimerUp(std::int32_t Secs) {
    std::int64_t now = HourHundredths();
    // A deadline far ahead of now means the hour has turned since it was set.
    if (static_cast<std::int64_t>(Secs) - 65536 > now) now += 360000;
    return now >= Secs;
}

void UnpackUnixTime(std::int32_t T, DateTime& DT) {
    std::int64_t t = T;
    std::int64_t year = 0;
    while (t >= (LeapSince1970(year) ? Secs_Per_LYear : Secs_Per_Year)) {
        t -= LeapSince1970(year) ? Secs_Per_LYear : Secs_Per_Year;
        ++year;
    }
    if (LeapSince1970(year)) FebruaryLeap();
    // The month index stays inside the table even when its entries were
    // changed to lengths that no longer add up to a year.
    int month = 0;
    while (month < 12 && static_cast<std::int64_t>(Days_Per_Month[month]) * Secs_Per_Day <= t) {
        t -= static_cast<std::int64_t>(Days_Per_Month[month]) * Secs_Per_Day;
        ++month;
    }
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t min = 0;
    while (t >= Secs_Per_Day) {
        t -= Secs_Per_Day;
        ++day;
    }
    while (t >= Secs_Per_Hour) {
        t -= Secs_Per_Hour;
        ++hour;
    }
    while (t >= Secs_Per_Min) {
        t -= Secs_Per_Min;
        ++min;
    }
    FebruaryRestore();
    DT.Year = Wrap16(year + 1970);
    DT.Month = Wrap16(month + 1);
    DT.Day = Wrap16(day + 1);
    DT.Hour = Wrap16(hour);
    DT.Min = Wrap16(min);
    DT.Sec = Wrap16(t);
}

void PackUnixTime(DateTime DT, std::int32_t& T) {
    const std::uint16_t y = static_cast<std::uint16_t>(DT.Year - 1970);
    const std::uint16_t m = static_cast<std::uint16_t>(DT.Month - 1);
    const std::uint16_t d = static_cast<std::uint16_t>(DT.Day - 1);
    std::int64_t t =
        DT.Sec + static_cast<std::int64_t>(DT.Min) * 60 + static_cast<std::int64_t>(DT.Hour) * 3600;
    if (LeapSince1970(y)) FebruaryLeap();
    // Months past the table (a month of 0 wraps to 65535, 13 and above run
    // past December) add no days.
    std::uint16_t days_this_year = d;
    for (int i = 0; i < m && i < 12; ++i)
        days_this_year = static_cast<std::uint16_t>(days_this_year + Days_Per_Month[i]);
    t += static_cast<std::int64_t>(days_this_year) * Secs_Per_Day;
    FebruaryRestore();
    t += static_cast<std::int64_t>(y) * Secs_Per_Year;
    std::int64_t leap_years = (static_cast<std::int64_t>(y) + 2) >> 2;
    if (LeapSince1970(y)) leap_years -= 1;  // the year itself is not over yet
    t += leap_years * Secs_Per_Day;
    T = Wrap32(t);
}

std::int32_t DateDT2Unix(DateTime DT) {
    std::int32_t j = 0;
    DateG2J(DT.Year, DT.Month, DT.Day, j);
    const std::int64_t days_past = static_cast<std::int64_t>(j) - DateC1970;
    return Wrap32(days_past * Secs_Per_Day + static_cast<std::int64_t>(DT.Hour) * 3600 +
                  static_cast<std::int64_t>(DT.Min) * 60 + DT.Sec);
}

std::int32_t DateDos2Unix(std::int32_t DosDate) { return DateDT2Unix(DateDos2DT(DosDate)); }

// ---- Formatting ----

namespace {

using kstrings::Int2Str;
using kstrings::StrZero;

// A month outside 1..12 (a packed month field runs to 15) has no name.
ShortString MonthName(std::uint16_t month) {
    return month >= 1 && month <= 12 ? MonthString[month] : ShortString();
}

ShortString YearField(std::int32_t year) { return Int2Str(year).Copy(3, 2); }

ShortString JoinDate(const ShortString& year, std::int32_t month, std::int32_t day, std::uint8_t format) {
    const ShortString mm = StrZero(month);
    const ShortString dd = StrZero(day);
    switch (format) {
        case 1:
            return mm + '/' + dd + '/' + year;
        case 2:
            return dd + '/' + mm + '/' + year;
        case 3:
            return year + '/' + mm + '/' + dd;
        default:
            return ShortString();
    }
}

ShortString TwoDigits(std::int32_t n) { return kstrings::PadLeft(Int2Str(n), '0', 2); }

ShortString Clock24(std::int32_t h, std::int32_t m) { return StrZero(h) + ':' + StrZero(m); }

ShortString Clock12(std::int32_t h, std::int32_t m) {
    if (h > 11) {
        if (h == 12) h = 24;
        return StrZero(h - 12) + ':' + StrZero(m) + 'p';
    }
    if (h == 0) h = 12;
    return StrZero(h) + ':' + StrZero(m) + 'a';
}

}  // namespace

ShortString FormatDate(DateTime DT, const ShortString& Mask) {
    const ShortString year = Int2Str(DT.Year).Copy(1, 4);
    // Order matters: the long year before the short one, and the month name
    // last so that no other token reads its letters.
    const ShortString tokens[8] = {"YYYY"_ss, "YY"_ss, "MM"_ss, "DD"_ss, "HH"_ss, "II"_ss, "SS"_ss, "NNN"_ss};
    const ShortString values[8] = {year,
                                   year.Copy(3, 2),
                                   StrZero(DT.Month),
                                   StrZero(DT.Day),
                                   StrZero(DT.Hour),
                                   StrZero(DT.Min),
                                   StrZero(DT.Sec),
                                   MonthName(DT.Month)};
    ShortString result = Mask;
    for (int i = 0; i < 8; ++i) result = kstrings::Replace(result, tokens[i], values[i]);
    return result;
}

ShortString DateDos2Str(std::int32_t Date, std::uint8_t Format) {
    const DateTime dt = DateDos2DT(Date);
    return JoinDate(YearField(dt.Year), dt.Month, dt.Day, Format);
}

// Fliegel and Van Flandern's inverse. Every quotient is truncated toward zero,
// which integer division does exactly, for the whole 32-bit range.
ShortString DateJulian2Str(std::int32_t Date, std::uint8_t Format) {
    std::int64_t l = static_cast<std::int64_t>(Date) + 68569;
    const std::int64_t n = 4 * l / 146097;
    l -= (146097 * n + 3) / 4;
    const std::int64_t i = (l + 1) * 4000 / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    const std::int64_t day = l - 2447 * j / 80;
    l = j / 11;
    const std::int64_t month = j + 2 - 12 * l;
    const std::int64_t year = (n - 49) * 100 + i + l;
    // Each part is far inside 32 bits for any 32-bit day number.
    return JoinDate(YearField(Wrap32(year)), Wrap32(month), Wrap32(day), Format);
}

std::int32_t DateStr2Julian(const ShortString& Str) {
    const std::int64_t month = kstrings::Str2Int(Str.Copy(1, 2));
    const std::int64_t day = kstrings::Str2Int(Str.Copy(4, 2));
    std::int64_t year = kstrings::Str2Int(Str.Copy(7, 2));
    year += year < 20 ? 2000 : 1900;
    const std::int64_t a = (month - 14) / 12;  // -1 for January and February
    std::int64_t r = (day - 32075) + (year + 4800 + a) * 1461 / 4;
    r += (month - 2 - a * 12) * 367 / 12;
    r -= (year + 4900 + a) / 100 * 3 / 4;
    return Wrap32(r);
}

std::int32_t DateStr2Dos(const ShortString& Str) {
    DateTime dt;
    dt.Year = Wrap16(kstrings::Str2Int(Str.Copy(7, 2)));
    dt.Year = Wrap16(dt.Year + (dt.Year < 80 ? 2000 : 1900));
    dt.Month = Wrap16(kstrings::Str2Int(Str.Copy(1, 2)));
    dt.Day = Wrap16(kstrings::Str2Int(Str.Copy(4, 2)));
    return PackDos(dt);
}

bool DateValid(const ShortString& Str) {
    const std::uint8_t m = static_cast<std::uint8_t>(kstrings::Str2Int(Str.Copy(1, 2)));
    const std::uint8_t d = static_cast<std::uint8_t>(kstrings::Str2Int(Str.Copy(4, 2)));
    return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

ShortString TimeDos2Str(std::int32_t Date, bool Twelve) {
    const DateTime dt = DateDos2DT(Date);
    return Twelve ? Clock12(dt.Hour, dt.Min) : Clock24(dt.Hour, dt.Min);
}

ShortString TimeDos2StrMode(std::int32_t Date, std::uint8_t Mode) {
    const DateTime dt = DateDos2DT(Date);
    switch (Mode) {
        case 0:
            return Clock24(dt.Hour, dt.Min);
        case 1:
            return Clock12(dt.Hour, dt.Min);
        case 2:
            return Clock24(dt.Hour, dt.Min) + ':' + StrZero(dt.Sec);
        default:
            return ShortString();
    }
}

ShortString TimeSecToStr(std::int32_t Secs) {
    const std::int32_t mins = Secs / 60;
    return StrZero(mins / 60) + ':' + StrZero(mins % 60);
}

ShortString SecToHM(std::int32_t ASec) { return TwoDigits(ASec / 3600) + ':' + TwoDigits(ASec % 3600 / 60); }

ShortString SecToHMS(std::int32_t ASec) {
    return TwoDigits(ASec / 3600) + ':' + TwoDigits(ASec % 3600 / 60) + ':' + TwoDigits(ASec % 3600 % 60);
}

ShortString SecToMS(std::int32_t ASec) { return TwoDigits(ASec / 60) + ':' + TwoDigits(ASec % 60); }

ShortString SecToDHMS(std::int32_t ASec) {
    const std::int32_t d = ASec / 86400;
    std::int32_t r = ASec % 86400;
    const std::int32_t h = r / 3600;
    r %= 3600;
    return Int2Str(d) + "d "_ss + Int2Str(h) + "h "_ss + Int2Str(r / 60) + "m "_ss + Int2Str(r % 60) + 's';
}

ShortString FormatUnixTime(std::int32_t T) {
    DateTime dt;
    UnpackUnixTime(T, dt);
    return Int2DT(dt.Hour) + ':' + Int2DT(dt.Min) + ' ' + UInt2Str(dt.Day, 2) + '-' + UInt2Str(dt.Month, 2) +
           '-' + UInt2Str(dt.Year, 4);
}

ShortString FormatUnixDate(std::int32_t T) {
    DateTime dt;
    UnpackUnixTime(T, dt);
    return kstrings::StrPadL(UInt2Str(dt.Day, 2), 2, '0') + '-' +
           kstrings::StrPadL(UInt2Str(dt.Month, 2), 2, '0') + '-' + UInt2Str(dt.Year, 4);
}

std::int32_t DaysAgo(std::int32_t Date, std::uint8_t DType) {
    switch (DType) {
        case 1:
            return Wrap32(static_cast<std::int64_t>(CurDateJulian()) - Date);
        case 2: {
            // The packed date's own year, not a two-digit year read back.
            const DateTime dt = DateDos2DT(Date);
            std::int32_t j = 0;
            DateG2J(dt.Year, dt.Month, dt.Day, j);
            return Wrap32(static_cast<std::int64_t>(CurDateJulian()) - j);
        }
        default:
            return 0;
    }
}

// ---- Numbers and text ----

ShortString Int2DT(std::int32_t I) {
    ShortString s = kstrings::StrPadL(Int2Str(I), 2, ' ');
    if (s[0] == ' ') s[0] = '0';
    return s;
}

ShortString UInt2Str(std::int32_t I, std::int32_t L) {
    const ShortString digits = Int2Str(I);
    // Only the first ten characters are kept, so more than ten blanks of
    // padding cannot show.
    std::int64_t pad = static_cast<std::int64_t>(L) - digits.size();
    if (pad > 10) pad = 10;
    ShortString s = kstrings::StrRep(' ', static_cast<std::uint8_t>(pad > 0 ? pad : 0)) + digits;
    s = s.Copy(1, 10);
    if (s[0] == ' ') s[0] = '0';
    return s;
}

std::int32_t UStr2Int(const ShortString& S) { return kstrings::Str2Int(S); }

}  // namespace kdatetime
