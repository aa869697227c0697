// The screen writer: owns the terminal on descriptor 1. It keeps the terminal
// in raw mode, collects output in a 1024-byte buffer written in one call per
// flush, turns attribute changes into SGR sequences relative to the attribute
// in force, moves the cursor, clears the screen or a window, and mirrors every
// character it writes in an in-memory screen copy (`Buffer`) so that a whole
// screen can be captured and painted again.
//
// Every write and every terminal-settings call goes through platform::Port().
// The object is created with new and deleted by its owner: a run-time error
// ends the program without running destructors.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string_view>

#include "c_types.hpp"
#include "short_string.hpp"

namespace c_output_linux {

constexpr int ConIn = 0;  // declared beside ConOut; not used by the writer
constexpr int ConOut = 1;
constexpr int ConBufSize = 1024;
// ANSI colour digit of each PC colour 0..7 (0-based index).
inline constexpr std::string_view AnsiTable = "04261537";

// The attribute a colour code number makes of `Attr`, the same for the pipe
// writers and the compressed screen stream: 0..15 set the foreground
// (background bits 4..6 kept, blink cleared); 16 and above set the whole
// background nibble, so 24..31 set blink.
constexpr std::uint8_t ColourEffect(std::uint8_t Attr, std::uint8_t Num) {
    if (Num < 16) return static_cast<std::uint8_t>(((Attr >> 4) & 7) * 16 + Num);
    return static_cast<std::uint8_t>(((Attr & 15) + (Num - 16) * 16) & 0xFF);
}

class TOutputLinux {
public:
    // ---- raw mode, output buffer, cursor, colours, screen copy (c_output_linux.cpp)

    // Create: raw mode, default state, ESC "(U" ESC "[0m" sent at once, then
    // the screen cleared (buffered only when `A` is false).
    explicit TOutputLinux(bool A);
    // Destroy: flushes, then puts back the settings saved by raw mode.
    virtual ~TOutputLinux();

    TOutputLinux(const TOutputLinux&) = delete;
    TOutputLinux& operator=(const TOutputLinux&) = delete;

    std::uint8_t TextAttr() const { return FTextAttr; }
    std::uint8_t WhereX() const { return FWhereX; }
    std::uint8_t WhereY() const { return FWhereY; }
    char SetH() const { return FSetH; }

    // The SGR sequence that takes the terminal from TextAttr to `Attr`;
    // empty when they are equal. Changes nothing.
    ShortString AttrToAnsi(std::uint8_t Attr) const;
    void SetTextAttr(std::uint8_t Attr);
    void BufAddStr(const ShortString& Str);
    void BufFlush();
    void RawWriteStr(const ShortString& Str);
    void GotoXY(std::uint8_t X, std::uint8_t Y);
    void GotoX(std::uint8_t X);
    void GotoY(std::uint8_t Y);
    void WriteChar(char Ch);
    void WriteStr(const ShortString& Str);
    void WriteLine(const ShortString& Str);
    void WriteXY(std::uint8_t X, std::uint8_t Y, std::uint8_t A, const ShortString& Text);
    void ClearScreen();
    void ClearEOL();
    void SetWindow(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, bool Home);
    void SetScreenSize(std::uint8_t Mode);
    void SetWindowTitle(const ShortString& Str);
    void ShowBuffer();
    // Outside 1..80 x 1..50 both give 0.
    char ReadCharXY(std::uint8_t X, std::uint8_t Y) const;
    std::uint8_t ReadAttrXY(std::uint8_t X, std::uint8_t Y) const;
    void SetRawMode(bool SetOn);
    void GetScreenImage(c_types::TConsoleImageRec& Image) const;
    // Paints rows 1..25 of `Image` on the terminal and into the copy. A
    // control character (0..31, 127) goes out as a blank in its cell's
    // attribute; the copy keeps the character.
    void PutScreenImage(c_types::TConsoleImageRec Image);

    // ---- pipe colour codes (c_output_linux_pipe.cpp): SetH and two characters
    // that read as a number (0..15 foreground, 16 and above the background
    // nibble: ColourEffect)

    // Writes `Text` at (X, Y) starting in `Attr` through the output buffer
    // only: the screen copy and the recorded cursor are not touched. At most
    // `Pad` characters go out (colour codes do not count; a `Pad` of 0 or
    // less limits no characters, but a colour code first in the text then
    // ends the writing at once) and the positions left of the field are
    // filled with blanks, 255 at most. A code is "00" or any non-zero
    // number. Only the low bytes of X, Y and Attr count; the attribute and
    // the cursor are put back, which flushes.
    void WriteXYPipe(std::int32_t X, std::int32_t Y, std::int32_t Attr, std::int32_t Pad,
                     const ShortString& Text);
    // Writes `Str` at the cursor through WriteChar (tracked), then flushes; a
    // code is "00" or 1..23 not written with "&" or "$". The last code's
    // attribute stays.
    void WritePipe(const ShortString& Str);

    // ---- screen images (c_output_linux_image.cpp). Cell (X, Y) is cell number
    // (Y - 1) * 80 + X of the 4000 cells taken in row order, so a column past
    // 80 reaches into the following rows. Cells numbered outside 1..4000 and
    // rows outside 1..50 are dropped: never written, never read.

    // Captures the cells X1..X2 of rows Y1..Y2 of the screen copy into the
    // top-left corner of `Image`, everything else 0. A run of more than 80
    // cells continues into the following rows of both.
    void GetScreenImage(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2,
                        c_types::TConsoleImageRec& Image) const;
    // Decodes the first `Len` bytes at `DataPtr` as a compressed screen
    // stream into a fresh all-zero image and paints it (PutScreenImage). A
    // code whose operand bytes lie past `Len` ends the stream. Width, X and Y
    // have no effect.
    void LoadScreenImage(const void* DataPtr, std::int32_t Len, std::int32_t Width, std::int32_t X,
                         std::int32_t Y);
    static void ImageWriteXYChr(c_types::TConsoleImageRec& Image, std::int32_t X, std::int32_t Y,
                                std::uint8_t A, char C);
    // The characters of `S` into cells (X, Y), (X + 1, Y), ...
    static void ImageWriteXYStr(c_types::TConsoleImageRec& Image, std::int32_t X, std::int32_t Y,
                                std::uint8_t A, const ShortString& S);
    // All 4000 cells (TextAttr, blank); the trailing bytes WhereX..Y1 too,
    // by pairs, and Y2 0. Touches neither the screen copy nor the terminal.
    void ImageClear(c_types::TConsoleImageRec& Image) const;
    static void CopyImage(const c_types::TConsoleImageRec& Src, c_types::TConsoleImageRec& Dest);
    // Row `Pos` (1..50) of `Image` := `Line`.
    static void ImageCopyLine(const c_types::TConsoleLineRec& Line, c_types::TConsoleImageRec& Image,
                              std::uint16_t Pos);
    // Row `Pos` (1..50) of the screen copy := row `Pos` of `Image`; nothing
    // is sent.
    void PutScreenLine(const c_types::TConsoleImageRec& Image, std::uint16_t Pos);

private:
    // The settings found when raw mode was switched on, put back on Destroy.
    // platform/terminal.cpp keeps its own copy, saved at start-up, which every
    // exit puts back last, a run-time error (where no destructor runs) included.
    termios TermInfo{};
    char OutBuffer[ConBufSize] = {};
    std::uint16_t OutBufPos = 0;
    std::uint8_t FTextAttr = 0;
    std::uint8_t FWinTop = 0;
    std::uint8_t FWinBot = 0;
    std::uint8_t FWhereX = 0;
    std::uint8_t FWhereY = 0;
    char FSetH = '\0';

public:
    std::uint8_t ScreenSize = 0;
    c_types::TConsoleImageRec Buffer{};
    bool Active = false;

private:
    // Whether TermInfo holds settings actually read from the terminal; a
    // restore never applies a record that was not read.
    bool FTermInfoRead = false;

    void AddBytes(const char* p, int n);
    void BufAdd(std::string_view s) { AddBytes(s.data(), static_cast<int>(s.size())); }
    // Inlined even in builds for size: a repaint calls it for every cell.
    [[gnu::always_inline]] void AddByte(char c) {
        if (OutBufPos < ConBufSize) {
            OutBuffer[OutBufPos++] = c;
            if (OutBufPos == ConBufSize) BufFlush();
        } else {
            AddBytes(&c, 1);  // left full while inactive
        }
    }
    // Room for one SGR sequence; the longest, ESC "[0;1;5;3x;4xm", is 14 bytes.
    static constexpr int kMaxSgr = 16;
    // Writes the SGR sequence for `Attr` into `out` (kMaxSgr bytes of room);
    // returns its length, 0 when `Attr` is the current attribute.
    int BuildSgr(std::uint8_t Attr, char* out) const;
    bool InCopy(int X, int Y) const {
        return X >= 1 && X <= c_types::kImageCols && Y >= 1 && Y <= c_types::kImageRows;
    }
};

}  // namespace c_output_linux
