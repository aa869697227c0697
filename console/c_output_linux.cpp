#include "c_output_linux.hpp"

#include <array>
#include <cstring>

#include "kstrings.hpp"
#include "term_port.hpp"

namespace c_output_linux {

namespace {

constexpr char kEsc = '\x1b';

// Rows and columns the writer assumes whatever the terminal's size.
using c_types::kImageCols;
using c_types::kImageRows;
using c_types::kShownRows;

// The byte painted for each character of an image. A picture's bytes are
// outside input: a control byte sent raw would act on the terminal (drop or
// move the cursor, scroll, switch the character set) instead of taking its
// one column, so it goes out as a blank. The image keeps the character.
constexpr std::array<char, 256> kPaintedByte = [] {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<std::size_t>(b)] = b < 32 || b == 127 ? ' ' : static_cast<char>(b);
    return t;
}();

// A control sequence: ESC "[" and then its parts in order, a number in plain
// decimal, a character or a text as it is.
class Csi {
public:
    template <typename... Parts>
    explicit Csi(const Parts&... parts) {
        (Add(parts), ...);
    }
    operator std::string_view() const { return {buf_, static_cast<std::size_t>(len_)}; }

private:
    // Room to spare: the longest sequence sent is 11 bytes. A longer one
    // would be cut, never written past the end.
    char buf_[32] = {kEsc, '['};
    int len_ = 2;

    void Add(char c) {
        if (len_ < static_cast<int>(sizeof buf_)) buf_[len_++] = c;
    }
    void Add(const char* s) {
        while (*s) Add(*s++);
    }
    void Add(int n) {
        const ShortString digits = kstrings::Int2Str(n);
        for (int i = 0; i < digits.size(); ++i) Add(digits[i]);
    }
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

TOutputLinux::TOutputLinux(bool A) {
    SetRawMode(true);
    Active = A;
    OutBufPos = 0;
    FTextAttr = 7;  // what ESC "[0m" below leaves; nothing is sent for it
    FWinTop = 1;
    FWinBot = kShownRows;
    ScreenSize = kShownRows;
    FSetH = '|';
    RawWriteStr("\x1b(U\x1b[0m"_ss);
    ClearScreen();
}

TOutputLinux::~TOutputLinux() {
    BufFlush();
    SetRawMode(false);
}

void TOutputLinux::SetRawMode(bool SetOn) {
    platform::TermPort& port = platform::Port();
    if (SetOn) {
        termios t{};
        if (port.GetAttr(&t) != 0) {
            // Nothing read, nothing applied; the restore then applies nothing.
            FTermInfoRead = false;
            return;
        }
        TermInfo = t;
        FTermInfoRead = true;
        ::cfmakeraw(&t);
        port.SetAttr(t);
    } else if (FTermInfoRead) {
        port.SetAttr(TermInfo);
    }
}

// ---------------------------------------------------------------- output buffer

void TOutputLinux::AddBytes(const char* p, int n) {
    while (n > 0) {
        int room = ConBufSize - OutBufPos;
        if (room == 0) {
            // Filled while inactive: dropped while still inactive, written
            // out first once active again.
            if (!Active) return;
            BufFlush();
            continue;
        }
        int take = n < room ? n : room;
        std::memcpy(OutBuffer + OutBufPos, p, static_cast<std::size_t>(take));
        OutBufPos = static_cast<std::uint16_t>(OutBufPos + take);
        p += take;
        n -= take;
        if (OutBufPos == ConBufSize) BufFlush();
    }
}

void TOutputLinux::BufAddStr(const ShortString& Str) { AddBytes(Str.data(), Str.size()); }

void TOutputLinux::BufFlush() {
    if (OutBufPos == 0 || !Active) return;
    // The result is not examined: the bytes count as sent.
    platform::Port().Write(OutBuffer, OutBufPos);
    OutBufPos = 0;
}

void TOutputLinux::RawWriteStr(const ShortString& Str) {
    platform::Port().Write(Str.data(), static_cast<std::size_t>(Str.size()));
}

// ---------------------------------------------------------------- attributes

int TOutputLinux::BuildSgr(std::uint8_t Attr, char* out) const {
    if (Attr == FTextAttr) return 0;
    int fg = Attr & 15;
    int bg = Attr >> 4;
    int old_fg = FTextAttr & 15;
    int old_bg = FTextAttr >> 4;

    // Every code is written with a ";" in front of it, starting at out[1];
    // the "[" then overwrites the first code's separator. There is always a
    // code: a changed attribute with foreground 7 kept, no reset, must
    // change the foreground.
    char* p = out + 1;
    // Bright foreground and blink cannot be switched off one by one: leaving
    // either goes through a full reset.
    if (old_fg != 7 || fg == 7 || (old_bg >= 8 && bg < 8)) {
        p[0] = ';';
        p[1] = '0';
        p += 2;
        old_fg = 7;
        old_bg = 0;
    }
    if (fg >= 8 && old_fg < 8) {
        p[0] = ';';
        p[1] = '1';
        p += 2;
        old_fg |= 8;
    }
    if ((bg & 8) != (old_bg & 8)) {
        p[0] = ';';
        p[1] = '5';
        p += 2;
        old_bg |= 8;
    }
    if (fg != old_fg) {
        p[0] = ';';
        p[1] = '3';
        p[2] = AnsiTable[static_cast<std::size_t>(fg & 7)];
        p += 3;
    }
    if (bg != old_bg) {
        p[0] = ';';
        p[1] = '4';
        p[2] = AnsiTable[static_cast<std::size_t>(bg & 7)];
        p += 3;
    }
    out[0] = kEsc;
    out[1] = '[';
    if (p == out + 1) ++p;  // no code: ESC "[m"
    *p++ = 'm';
    return static_cast<int>(p - out);
}

ShortString TOutputLinux::AttrToAnsi(std::uint8_t Attr) const {
    char seq[kMaxSgr];
    int n = BuildSgr(Attr, seq);
    return ShortString(std::string_view(seq, static_cast<std::size_t>(n)));
}

void TOutputLinux::SetTextAttr(std::uint8_t Attr) {
    if (Attr == FTextAttr) return;
    if (ConBufSize - OutBufPos > kMaxSgr) {
        // Room for any sequence without reaching the 1024th byte: built in
        // place (the hot path of a repaint).
        OutBufPos = static_cast<std::uint16_t>(OutBufPos + BuildSgr(Attr, OutBuffer + OutBufPos));
    } else {
        char seq[kMaxSgr];
        int n = BuildSgr(Attr, seq);
        AddBytes(seq, n);
    }
    FTextAttr = Attr;
}

// ---------------------------------------------------------------- cursor

void TOutputLinux::GotoXY(std::uint8_t X, std::uint8_t Y) {
    // The bounds are the assumed 80 x 25, not ScreenSize or the window.
    if (Y < 1) Y = 1;
    if (Y > kShownRows) Y = kShownRows;
    if (X < 1) X = 1;
    if (X > kImageCols) X = kImageCols;
    BufAdd(Csi(Y, ';', X, 'H'));
    BufFlush();
    FWhereX = X;
    FWhereY = Y;
}

void TOutputLinux::GotoX(std::uint8_t X) { GotoXY(X, FWhereY); }

void TOutputLinux::GotoY(std::uint8_t Y) { GotoXY(FWhereX, Y); }

// ---------------------------------------------------------------- text

void TOutputLinux::WriteChar(char Ch) {
    AddByte(Ch);
    switch (Ch) {
        case '\b':
            if (FWhereX > 1) --FWhereX;
            break;
        case '\n':
            // Raw mode: a line feed does not return the carriage.
            if (FWhereY < FWinBot) ++FWhereY;
            BufFlush();
            break;
        case '\r':
            FWhereX = 1;
            break;
        default:
            if (InCopy(FWhereX, FWhereY)) {
                c_types::TCharInfo& cell = Buffer.Data[FWhereY - 1][FWhereX - 1];
                cell.Attributes = FTextAttr;
                cell.UnicodeChar = Ch;
            }
            if (FWhereX < kImageCols) {
                ++FWhereX;
            } else {
                // The copy never scrolls: at the window's last row the
                // terminal scrolls and the copy stays behind.
                FWhereX = 1;
                if (FWhereY < FWinBot) ++FWhereY;
                BufFlush();
            }
            break;
    }
}

void TOutputLinux::WriteStr(const ShortString& Str) {
    for (int i = 0; i < Str.size(); ++i) WriteChar(Str[i]);
    BufFlush();
}

void TOutputLinux::WriteLine(const ShortString& Str) {
    // The line end is cut with the text: 254 bytes keep only CR, 255 neither.
    ShortString line = Str;
    line += '\r';
    line += '\n';
    for (int i = 0; i < line.size(); ++i) WriteChar(line[i]);
}

void TOutputLinux::WriteXY(std::uint8_t X, std::uint8_t Y, std::uint8_t A, const ShortString& Text) {
    std::uint8_t saved_attr = FTextAttr;
    std::uint8_t saved_x = FWhereX;
    std::uint8_t saved_y = FWhereY;
    GotoXY(X, Y);
    SetTextAttr(A);
    WriteStr(Text);
    SetTextAttr(saved_attr);
    GotoXY(saved_x, saved_y);
}

// ---------------------------------------------------------------- clearing and window

void TOutputLinux::ClearScreen() {
    BufFlush();
    c_types::TCharInfo fill{FTextAttr, ' '};
    if (FWinTop == 1 && FWinBot == kShownRows) {
        BufAdd(Csi("2J"));
        for (auto& row : Buffer.Data)
            for (auto& cell : row) cell = fill;
    } else {
        for (int r = FWinTop; r <= FWinBot; ++r) {
            BufAdd(Csi(r, ";1H", kEsc, "[K"));
            if (r >= 1 && r <= kImageRows)
                for (auto& cell : Buffer.Data[r - 1]) cell = fill;
        }
    }
    GotoXY(1, FWinTop);
}

void TOutputLinux::ClearEOL() { BufAdd(Csi('K')); }

void TOutputLinux::SetWindow(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, bool Home) {
    (void)X1;  // the window always spans all columns
    (void)X2;
    FWinTop = Y1;
    FWinBot = Y2;
    BufAdd(Csi(Y1, ';', Y2, 'r'));
    if (Home || FWhereY < Y1 || FWhereY > Y2) GotoXY(1, Y1);
}

void TOutputLinux::SetScreenSize(std::uint8_t Mode) {
    FWinBot = Mode;
    ScreenSize = Mode;
    BufFlush();
    RawWriteStr(ShortString(Csi("8;", Mode, ';', kImageCols, 't')));
    SetWindow(1, 1, kImageCols, Mode, false);
}

void TOutputLinux::SetWindowTitle(const ShortString& Str) { (void)Str; }

void TOutputLinux::ShowBuffer() {}

// ---------------------------------------------------------------- screen copy and images

char TOutputLinux::ReadCharXY(std::uint8_t X, std::uint8_t Y) const {
    return InCopy(X, Y) ? Buffer.Data[Y - 1][X - 1].UnicodeChar : '\0';
}

std::uint8_t TOutputLinux::ReadAttrXY(std::uint8_t X, std::uint8_t Y) const {
    return InCopy(X, Y) ? Buffer.Data[Y - 1][X - 1].Attributes : 0;
}

void TOutputLinux::GetScreenImage(c_types::TConsoleImageRec& Image) const {
    std::memset(&Image, 0, sizeof Image);
    std::memcpy(Image.Data, Buffer.Data, sizeof(c_types::TConsoleLineRec) * kShownRows);
}

void TOutputLinux::PutScreenImage(c_types::TConsoleImageRec Image) {
    for (int y = 1; y <= kShownRows; ++y) {
        GotoXY(1, static_cast<std::uint8_t>(y));  // flushes the row before
        const c_types::TConsoleLineRec& row = Image.Data[y - 1];
        std::memcpy(Buffer.Data[y - 1], row, sizeof row);
        // The characters bypass WriteChar: cursor fields untouched; a colour
        // sequence only where the attribute changes.
        for (const c_types::TCharInfo& cell : row) {
            if (cell.Attributes != FTextAttr) SetTextAttr(cell.Attributes);
            AddByte(kPaintedByte[static_cast<std::uint8_t>(cell.UnicodeChar)]);
        }
    }
    BufFlush();
}

}  // namespace c_output_linux
