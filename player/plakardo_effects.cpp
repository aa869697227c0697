// The transitions: each composes the next picture in a local image Monitor,
// waits the step delay and paints Monitor whole.
#include <cstdint>
#include <cstring>

#include "c_output.hpp"
#include "c_types.hpp"
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "random.hpp"

namespace PLAKARDO {

using c_types::TConsoleImageRec;

namespace {

using c_types::kImageCols;
using c_types::kShownRows;

void Step(const TConsoleImageRec& Monitor) {
    Wait();
    kcrt::RestoreScreen(Monitor);
}

// Cell (X, Y), 1-based, of EImg into Monitor.
void CopyCell(TConsoleImageRec& Monitor, int X, int Y) {
    Monitor.Data[Y - 1][X - 1] = EImg.Data[Y - 1][X - 1];
}

void CopyColumn(TConsoleImageRec& Monitor, int X) {
    for (int Y = 1; Y <= kShownRows; ++Y) CopyCell(Monitor, X, Y);
}

// Row Pos of Image := Line.
void PutRow(const c_types::TConsoleLineRec& Line, TConsoleImageRec& Image, int Pos) {
    c_output::TOutput::ImageCopyLine(Line, Image, static_cast<std::uint16_t>(Pos));
}

void CopyRow(TConsoleImageRec& Monitor, int Y) { PutRow(EImg.Data[Y - 1], Monitor, Y); }

// From the screen as it stands: for each step k of `steps`, `copy` lays
// step k's column or row of EImg over it, then it is painted.
void Over(int steps, void (*copy)(TConsoleImageRec& Monitor, int k)) {
    TConsoleImageRec Monitor;
    kcrt::SaveScreen(Monitor);
    for (int k = 1; k <= steps; ++k) {
        copy(Monitor, k);
        Step(Monitor);
    }
}

}  // namespace

void OverRight() {
    Over(kImageCols, [](TConsoleImageRec& Monitor, int k) { CopyColumn(Monitor, k); });
}

void OverLeft() {
    Over(kImageCols, [](TConsoleImageRec& Monitor, int k) { CopyColumn(Monitor, kImageCols + 1 - k); });
}

void OverDown() {
    Over(kShownRows, [](TConsoleImageRec& Monitor, int k) { CopyRow(Monitor, k); });
}

void OverUp() {
    Over(kShownRows, [](TConsoleImageRec& Monitor, int k) { CopyRow(Monitor, kShownRows + 1 - k); });
}

void SlideUp() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= kShownRows; ++k) {
        for (int Y = 2; Y <= kShownRows; ++Y) PutRow(Monitor.Data[Y - 1], Monitor, Y - 1);
        PutRow(EImg.Data[k - 1], Monitor, kShownRows);
        Step(Monitor);
    }
}

void SlideDown() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= kShownRows; ++k) {
        // Row 25 moves into row 26, which is never shown.
        for (int Y = kShownRows; Y >= 1; --Y) PutRow(Monitor.Data[Y - 1], Monitor, Y + 1);
        PutRow(EImg.Data[kShownRows - k], Monitor, 1);
        Step(Monitor);
    }
}

void SlideLeft() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= kImageCols; ++k) {
        for (int Y = 1; Y <= kShownRows; ++Y) {
            c_types::TCharInfo* row = Monitor.Data[Y - 1];
            std::memmove(row + 1, row, (kImageCols - 1) * sizeof(c_types::TCharInfo));
            row[0] = EImg.Data[Y - 1][kImageCols - k];
        }
        Step(Monitor);
    }
}

void DotRepaint() {
    TConsoleImageRec Monitor = SImg;
    platform::Randomize();
    std::int32_t P = 4000;
    while (P > 0) {
        const int X = platform::Random(kImageCols) + 1;
        const int Y = platform::Random(kShownRows) + 1;
        CopyCell(Monitor, X, Y);
        if (X < kImageCols) CopyCell(Monitor, X + 1, Y);
        if (X > 1) CopyCell(Monitor, X - 1, Y);
        if (Y < kShownRows) CopyCell(Monitor, X, Y + 1);
        if (Y > 1) CopyCell(Monitor, X, Y - 1);
        --P;
        Wait();
        if (P % 2 == 0) kcrt::RestoreScreen(Monitor);
    }
}

void CurtainClose() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= kImageCols / 2; ++k) {
        CopyColumn(Monitor, k);
        CopyColumn(Monitor, kImageCols + 1 - k);
        Step(Monitor);
    }
}

void CurtainOpen() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= kImageCols / 2; ++k) {
        CopyColumn(Monitor, kImageCols / 2 + 1 - k);
        CopyColumn(Monitor, kImageCols / 2 + k);
        Step(Monitor);
    }
}

// The bars copy rows Y and 25 - Y for Y from 1 to 12: row 25 keeps the start
// picture's row.
void BarOpen() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= 12; ++k) {
        CopyRow(Monitor, 13 - k);
        CopyRow(Monitor, 12 + k);
        Step(Monitor);
    }
}

void BarClose() {
    TConsoleImageRec Monitor = SImg;
    for (int k = 1; k <= 12; ++k) {
        CopyRow(Monitor, k);
        CopyRow(Monitor, kShownRows - k);
        Step(Monitor);
    }
}

void VLines() {
    TConsoleImageRec Monitor = SImg;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int Y = 1; Y <= kShownRows; ++Y) {
            Wait();
            if (Y % 2 == (pass == 1 ? 1 : 0)) CopyRow(Monitor, Y);
            kcrt::RestoreScreen(Monitor);
        }
    }
}

}  // namespace PLAKARDO
