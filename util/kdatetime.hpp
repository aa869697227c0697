// Dates and times: the DateTime record, readings of the local clock, the
// conversions between calendar fields, packed DOS dates, Julian day numbers
// and Unix seconds, a centisecond timer within the hour, and the date and
// time formatters and readers built on them.
//
// Encodings used throughout:
//   packed date   signed 32-bit DOS date and time: bits 25-31 year - 1980,
//                 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4
//                 second / 2; no time zone, 2-second resolution
//   Julian day    signed 32-bit astronomical day number (2440588 = 1970-01-01)
//   Unix seconds  signed 32-bit seconds since 1970-01-01 00:00:00
//
// No routine checks its input or reports an error: out-of-range fields give
// a computed (wrapped) value, an unknown format or mode gives the empty text
// or 0.
#pragma once

#include <cstdint>

#include "short_string.hpp"

namespace kdatetime {

// Calendar fields, 24-hour clock, full year. Nothing is validated.
struct DateTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;  // 1..12
    std::uint16_t Day = 0;    // 1..31
    std::uint16_t Hour = 0;   // 0..23
    std::uint16_t Min = 0;    // 0..59
    std::uint16_t Sec = 0;    // 0..59

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

inline constexpr std::int32_t Secs_Per_Min = 60;
inline constexpr std::int32_t Secs_Per_Hour = 3600;
inline constexpr std::int32_t Secs_Per_Day = 86400;
inline constexpr std::int32_t Secs_Per_Year = 31536000;
inline constexpr std::int32_t Secs_Per_LYear = 31622400;
inline constexpr std::int32_t Days_Per_Year = 365;
inline constexpr std::int32_t Days_Per_LYear = 366;
inline constexpr std::int32_t Days_Per_Odd_Dec = 3652;
inline constexpr std::int32_t Days_Per_Even_Dec = 3653;
inline constexpr std::int32_t Secs_Per_Odd_Dec = 315532800;
inline constexpr std::int32_t Secs_Per_Even_Dec = 315619200;
inline constexpr std::int32_t Secs_To_1980 = 315532800;
inline constexpr std::int32_t Secs_To_1990 = 631152000;
inline constexpr std::int32_t Secs_To_2000 = 946684800;
inline constexpr std::int32_t Secs_To_19960101 = 820454400;
inline constexpr std::int32_t JulianDay0 = 1461;
inline constexpr std::int32_t JulianDay1 = 146097;
inline constexpr std::int32_t JulianDay2 = 1721119;
inline constexpr std::int32_t DateC1970 = 2440588;

// Name and month-length tables; writable, like any unit-level data.
extern ShortString DayString[7];         // "Sun".."Sat"
extern ShortString MonthString[13];      // [1] "Jan" .. [12] "Dec"; [0] is empty, no month
extern std::uint8_t Days_Per_Month[12];  // [0] January .. [11] December
extern ShortString Months[12];           // "Jan".."Dec"
extern ShortString Days[7];              // "Thu".."Wed" (1970-01-01 was a Thursday)

// ---- Clock readings (one reading of the platform clock each) ----

DateTime CurDateDT();
std::int32_t CurDateDos();
std::int32_t CurDateJulian();
std::int32_t TimerSeconds();  // seconds since local midnight
std::int32_t TimerMinutes();  // minutes since local midnight

// ---- Conversions ----

// Unpacks every field as it lies in the bits (month 0..15, hour 0..31, ...).
DateTime DateDos2DT(std::int32_t Date);
void DateG2J(std::int32_t Year, std::int32_t Month, std::int32_t Day, std::int32_t& Julian);
void DateJ2G(std::int32_t Julian, std::int16_t& Year, std::int16_t& Month, std::int16_t& Day);
// 0 = Sunday .. 6 = Saturday, the order of DayString.
std::uint8_t DayOfWeek(std::int32_t Date);

// Centisecond deadline within the local hour: TimerUp(TimerSet(d)) turns true
// d hundredths later, for d up to 65536.
std::int32_t TimerSet(std::int32_t Secs);
bool TimerUp(std::int32_t Secs);

// Both use Days_Per_Month and leave its February entry at 28.
void UnpackUnixTime(std::int32_t T, DateTime& DT);
void PackUnixTime(DateTime DT, std::int32_t& T);
std::int32_t DateDT2Unix(DateTime DT);
std::int32_t DateDos2Unix(std::int32_t DosDate);

// ---- Formatting and parsing ----

// Replaces, case-blind and in this order, YYYY YY MM DD HH II SS NNN
// (II = minutes, NNN = month name).
ShortString FormatDate(DateTime DT, const ShortString& Mask);

// Two-digit fields joined by "/": Format 1 mm/dd/yy, 2 dd/mm/yy, 3 yy/mm/dd;
// any other Format gives the empty text.
ShortString DateDos2Str(std::int32_t Date, std::uint8_t Format);
ShortString DateJulian2Str(std::int32_t Date, std::uint8_t Format);
// Read "mm?dd?yy"; the two-digit year pivots at 20 (Julian) and 80 (packed).
std::int32_t DateStr2Julian(const ShortString& Str);
std::int32_t DateStr2Dos(const ShortString& Str);
bool DateValid(const ShortString& Str);

// "hh:mm", or with Twelve "hh:mma" / "hh:mmp".
ShortString TimeDos2Str(std::int32_t Date, bool Twelve);
// Only a real bool selects the form above; a number is a mode (TimeDos2StrMode).
template <class T>
ShortString TimeDos2Str(std::int32_t Date, T) = delete;
// Mode 0 "hh:mm", 1 the 12-hour form, 2 "hh:mm:ss"; any other mode gives the empty text.
ShortString TimeDos2StrMode(std::int32_t Date, std::uint8_t Mode);

ShortString TimeSecToStr(std::int32_t Secs);  // "hh:mm"
ShortString SecToHM(std::int32_t ASec);       // "hh:mm"
ShortString SecToHMS(std::int32_t ASec);      // "hh:mm:ss"
ShortString SecToMS(std::int32_t ASec);       // "mm:ss", minutes not limited to 59
ShortString SecToDHMS(std::int32_t ASec);     // "1d 2h 3m 4s"
ShortString FormatUnixTime(std::int32_t T);   // "hh:mm dd-mm-yyyy"
ShortString FormatUnixDate(std::int32_t T);   // "dd-mm-yyyy"

// Days from Date to today: DType 1 Date is a Julian day number, 2 a packed
// date; any other DType gives 0.
std::int32_t DaysAgo(std::int32_t Date, std::uint8_t DType);

ShortString Int2DT(std::int32_t I);                    // at most 2 characters, "07"
ShortString UInt2Str(std::int32_t I, std::int32_t L);  // at most 10 characters
std::int32_t UStr2Int(const ShortString& S);

}  // namespace kdatetime
