// The screen writer's image editing and the compressed screen stream.
//
// Cells are addressed by their number in row order, (Y - 1) * 80 + X, worked
// out in 64 bits so that no coordinate can wrap back into the image; a
// number outside 1..4000 is dropped.
#include <cstdint>
#include <cstring>

#include "c_output_linux.hpp"

namespace c_output_linux {

namespace {

using c_types::kImageCols;
using c_types::kImageRows;
constexpr std::int64_t kCells = kImageCols * kImageRows;

// The cell with number `n`, or null outside the image.
c_types::TCharInfo* CellAt(c_types::TConsoleImageRec& img, std::int64_t n) {
    if (n < 1 || n > kCells) return nullptr;
    return &img.Data[(n - 1) / kImageCols][(n - 1) % kImageCols];
}

const c_types::TCharInfo* CellAt(const c_types::TConsoleImageRec& img, std::int64_t n) {
    if (n < 1 || n > kCells) return nullptr;
    return &img.Data[(n - 1) / kImageCols][(n - 1) % kImageCols];
}

std::int64_t CellNumber(std::int64_t x, std::int64_t y) { return (y - 1) * kImageCols + x; }

void Put(c_types::TConsoleImageRec& img, std::int64_t x, std::int64_t y, std::uint8_t a, char c) {
    if (c_types::TCharInfo* cell = CellAt(img, CellNumber(x, y))) *cell = {a, c};
}

}  // namespace

void TOutputLinux::GetScreenImage(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2,
                                  c_types::TConsoleImageRec& Image) const {
    std::memset(&Image, 0, sizeof Image);
    const std::int64_t run = static_cast<std::int64_t>(X2) - X1 + 1;  // none when X2 < X1
    std::int64_t target_row = 1;
    for (int y = Y1; y <= Y2; ++y, ++target_row) {
        const std::int64_t from = CellNumber(X1, y);
        const std::int64_t to = CellNumber(1, target_row);
        for (std::int64_t k = 0; k < run; ++k) {
            const c_types::TCharInfo* src = CellAt(Buffer, from + k);
            c_types::TCharInfo* dst = CellAt(Image, to + k);
            if (src && dst) *dst = *src;
        }
    }
}

void TOutputLinux::LoadScreenImage(const void* DataPtr, std::int32_t Len, std::int32_t Width, std::int32_t X,
                                   std::int32_t Y) {
    (void)Width;  // accepted for callers; the stream carries its own layout
    (void)X;
    (void)Y;
    c_types::TConsoleImageRec img;
    std::memset(&img, 0, sizeof img);
    const std::uint8_t* data = static_cast<const std::uint8_t*>(DataPtr);
    const std::int64_t len = data ? Len : 0;
    // Wide counters: a long stream moves on past the image instead of
    // wrapping back into it, and its cells are dropped there.
    std::int64_t col = 1;
    std::int64_t row = 1;
    std::uint8_t attr = 7;
    for (std::int64_t i = 0; i < len; ++i) {
        const std::uint8_t b = data[i];
        if (b < 24) {
            attr = ColourEffect(attr, b);  // 0..15 foreground, 16..23 background
        } else if (b == 24) {
            ++row;
            col = 1;
        } else if (b == 25 || b == 26) {
            // A code whose operands do not all lie inside the stream ends it.
            const int operands = b == 25 ? 1 : 2;
            if (len - i - 1 < operands) break;
            const int count = data[i + 1] + 1;
            const char ch = b == 25 ? ' ' : static_cast<char>(data[i + 2]);
            for (int k = 0; k < count; ++k) Put(img, col + k, row, attr, ch);
            col += count;
            i += operands;
        } else if (b >= 32) {
            Put(img, col, row, attr, static_cast<char>(b));
            ++col;
        }
        // 27..31: ignored.
    }
    // Cells the stream never wrote stay (0, 0) and are painted as blanks.
    PutScreenImage(img);
}

void TOutputLinux::ImageWriteXYChr(c_types::TConsoleImageRec& Image, std::int32_t X, std::int32_t Y,
                                   std::uint8_t A, char C) {
    Put(Image, X, Y, A, C);
}

void TOutputLinux::ImageWriteXYStr(c_types::TConsoleImageRec& Image, std::int32_t X, std::int32_t Y,
                                   std::uint8_t A, const ShortString& S) {
    for (int i = 0; i < S.size(); ++i) Put(Image, static_cast<std::int64_t>(X) + i, Y, A, S[i]);
}

void TOutputLinux::ImageClear(c_types::TConsoleImageRec& Image) const {
    // 4003 pairs from the first byte: the 4000 cells and, by the same
    // stride, WhereX..Y1; Y2 stays 0.
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(&Image);
    std::memset(bytes, 0, sizeof Image);
    for (std::size_t i = 0; i + 1 < sizeof Image; i += 2) {
        bytes[i] = FTextAttr;
        bytes[i + 1] = ' ';
    }
}

void TOutputLinux::CopyImage(const c_types::TConsoleImageRec& Src, c_types::TConsoleImageRec& Dest) {
    std::memmove(&Dest, &Src, sizeof Dest);
}

void TOutputLinux::ImageCopyLine(const c_types::TConsoleLineRec& Line, c_types::TConsoleImageRec& Image,
                                 std::uint16_t Pos) {
    if (Pos < 1 || Pos > kImageRows) return;
    std::memmove(Image.Data[Pos - 1], Line, sizeof(c_types::TConsoleLineRec));
}

void TOutputLinux::PutScreenLine(const c_types::TConsoleImageRec& Image, std::uint16_t Pos) {
    if (Pos < 1 || Pos > kImageRows) return;
    std::memmove(Buffer.Data[Pos - 1], Image.Data[Pos - 1], sizeof(c_types::TConsoleLineRec));
}

}  // namespace c_output_linux
