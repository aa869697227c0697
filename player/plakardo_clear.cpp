// The clear effects and the letter rain: blanks of attribute 0, or letters,
// written straight through kcrt, so each write shows at once.
#include <cstdint>

#include "c_types.hpp"
#include "kcrt.hpp"
#include "kstrings.hpp"
#include "plakardo.hpp"
#include "random.hpp"

namespace PLAKARDO {

namespace {

using c_types::kImageCols;
using c_types::kShownRows;

// X and Y are 1-based and are narrowed to 8 bits unchecked, so callers keep them inside the shown
// screen.
void Blank(int X, int Y) {
    kcrt::WriteXY(static_cast<std::uint8_t>(X), static_cast<std::uint8_t>(Y), 0, " "_ss);
}

}  // namespace

void ClsVertLines() {
    // Columns 2, 4 to 80 go first, then 1, 3 to 79. The step delay falls after every cell, 80 * 25
    // = 2000 times in all.
    for (int first = 2; first >= 1; --first) {
        for (int X = first; X <= kImageCols; X += 2) {
            for (int Y = 1; Y <= kShownRows; ++Y) {
                Blank(X, Y);
                Wait();
            }
        }
    }
}

void ClsHorLines() {
    const ShortString line = kstrings::StrRep(' ', kImageCols);
    for (int Y = 1; Y <= kShownRows; ++Y) {
        // Even rows are left standing but still take their wait, which keeps the pace even; the
        // closing ClrScr removes them.
        if (Y % 2 == 1) kcrt::WriteXY(1, static_cast<std::uint8_t>(Y), 0, line);
        Wait();
    }
    kcrt::ClrScr();
}

void ClsQuarters() {
    const ShortString half = kstrings::StrRep(' ', kImageCols / 2);
    auto block = [&](int X, int Y1, int Y2) {
        for (int Y = Y1; Y <= Y2; ++Y)
            kcrt::WriteXY(static_cast<std::uint8_t>(X), static_cast<std::uint8_t>(Y), 0, half);
    };
    constexpr int kRight = kImageCols / 2 + 1;
    // With 25 rows the division gives 12, so the upper blocks cover rows 1 to 12 and the lower
    // ones 13 to 25.
    constexpr int kLower = kShownRows / 2 + 1;
    block(1, 1, kLower - 1);
    Wait();
    block(kRight, kLower, kShownRows);
    Wait();
    block(kRight, 1, kLower - 1);
    Wait();
    block(1, kLower, kShownRows);
}

void Clear1Char() {
    platform::Randomize();
    // Each round blanks a random cell and its direct neighbours. Hits may repeat, so the count
    // bounds the run but does not guarantee an empty screen.
    std::int32_t P = 4000;
    while (P > 0) {
        const int X = platform::Random(kImageCols) + 1;
        const int Y = platform::Random(kShownRows) + 1;
        Blank(X, Y);
        // The edge tests keep neighbours on screen: at X = 1 the left one would be column 0.
        if (X < kImageCols) Blank(X + 1, Y);
        if (X > 1) Blank(X - 1, Y);
        if (Y < kShownRows) Blank(X, Y + 1);
        if (Y > 1) Blank(X, Y - 1);
        --P;
        Wait();
    }
}

void Matrix() {
    // The letters are the codes 124 to 169; each streak is coloured top to
    // bottom from these four.
    const std::uint8_t CL[4] = {8, 3, 7, 15};
    int CLI = 0;
    std::int32_t L = 200;
    do {
        const std::int32_t Coluna = platform::Random(kImageCols) + 1;
        std::int32_t Linha = platform::Random(kShownRows) + 1;
        for (int n = 0; n < 4; ++n) {
            const int i = platform::Random(46) + 1;
            // Raised before the write, so a start of 1 to 25 draws on rows 2 to 26 first and
            // reaches 29 at most.
            ++Linha;
            kcrt::TextColor(CL[CLI]);
            CLI = (CLI + 1) % 4;
            // Rows past 25 are taken as 25 by GotoXY.
            kcrt::GotoXY(static_cast<std::uint8_t>(Coluna), static_cast<std::uint8_t>(Linha));
            kcrt::WriteLn(ShortString(static_cast<char>(123 + i)));
            // A fixed pause, independent of Retrace: 200 streaks of 4 letters wait about 1.6
            // seconds together.
            kcrt::Delay(2);
        }
        --L;
    } while (L != 0);
    kcrt::ClrScr();
}

}  // namespace PLAKARDO
