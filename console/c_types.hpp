// The console's shared records. Their byte layouts are fixed: images are
// copied whole, byte for byte, and cells are addressed column first, 1-based
// in the routines that take coordinates (index [Y-1][X-1] here).
#pragma once

#include <cstddef>
#include <cstdint>

namespace c_types {

// The geometry every unit works in: an image is 80 columns by 50 rows, of
// which rows 1 to 25 are the screen (the console always assumes 80 x 25).
inline constexpr int kImageCols = 80;
inline constexpr int kImageRows = 50;
inline constexpr int kShownRows = 25;

struct TCharInfo {
    std::uint8_t Attributes;  // background * 16 + foreground, bit 7 blink
    char UnicodeChar;         // one 8-bit character, sent to the terminal unchanged
};

using TConsoleLineRec = TCharInfo[kImageCols];
using TConsoleScreenRec = TConsoleLineRec[kImageRows];

struct TConsoleImageRec {
    TConsoleScreenRec Data;
    std::uint8_t WhereX;
    std::uint8_t WhereY;
    std::uint8_t CursorA;
    std::uint8_t X1;
    std::uint8_t X2;
    std::uint8_t Y1;
    std::uint8_t Y2;
};

// A set over 1..26 held in 32 bits, bit n standing for member n.
using TMenuFormFlagsRec = std::uint32_t;

static_assert(sizeof(TCharInfo) == 2);
static_assert(offsetof(TCharInfo, Attributes) == 0);
static_assert(offsetof(TCharInfo, UnicodeChar) == 1);
static_assert(sizeof(TConsoleLineRec) == 160);
static_assert(sizeof(TConsoleScreenRec) == 8000);
static_assert(sizeof(TConsoleImageRec) == 8007);
static_assert(offsetof(TConsoleImageRec, WhereX) == 8000);
static_assert(offsetof(TConsoleImageRec, Y2) == 8006);
static_assert(alignof(TConsoleImageRec) == 1);

}  // namespace c_types
