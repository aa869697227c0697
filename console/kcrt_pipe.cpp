// The facade's pipe colour codes and display codes.
#include <cstdint>

#include "c_output_linux.hpp"
#include "kcrt.hpp"
#include "kdatetime.hpp"
#include "kstrings.hpp"
#include "terminal.hpp"

namespace kcrt {

namespace {

bool Is(const ShortString& code, char a, char b) { return code[0] == a && code[1] == b; }

void DoB(const ShortString& code) {
    if (Is(code, 'B', 'E')) {
        // The bell goes out past the screen writer, at once. Like every other
        // terminal write its result is ignored: a closed output does not end
        // the program.
        platform::StdWrite("\x07");
        platform::StdFlush();
    }
}

void DoC(const ShortString& code) {
    if (Is(code, 'C', 'L')) {
        ClrScr();
    } else if (Is(code, 'C', 'P')) {
        ClearEOL();
    } else if (Is(code, 'C', 'R')) {
        WriteLn();
    }
}

void DoD(const ShortString& code) {
    if (Is(code, 'D', 'E')) {
        Delay(500);
    } else if (Is(code, 'D', 'M')) {
        Delay(70);
    } else if (Is(code, 'D', 'S')) {
        Delay(1000);
    }
}

void DoP(const ShortString& code) {
    if (Is(code, 'P', 'A')) {
        ReadKey();
    } else if (Is(code, 'P', 'I')) {
        Write(ShortString(Screen->SetH()));
    } else if (Is(code, 'P', 'M')) {
        Screen->WritePipe(More);
        ReadKey();
    }
}

void DoT(const ShortString& code) {
    if (Is(code, 'T', 'D')) {
        Write(kdatetime::FormatDate(kdatetime::CurDateDT(), "dd/mm/yyyy"_ss));
    } else if (Is(code, 'T', 'T')) {
        Write(kdatetime::FormatDate(kdatetime::CurDateDT(), "hh:II"_ss));
    }
}

void DoCursor(const ShortString& code) {
    // Byte arithmetic, then GotoXY's clamping: "[L" in column 1 stays there.
    const std::uint8_t x = WhereX();
    const std::uint8_t y = WhereY();
    switch (code[1]) {
        case 'C':
            GotoX(static_cast<std::uint8_t>(ScreenWidth >> 1));
            break;
        case 'D':
            GotoY(static_cast<std::uint8_t>((y + 1) & 0xFF));
            break;
        case 'L':
            GotoX(static_cast<std::uint8_t>((x - 1) & 0xFF));
            break;
        case 'R':
            GotoX(static_cast<std::uint8_t>((x + 1) & 0xFF));
            break;
        case 'S':
            GotoX(1);
            break;
        case 'U':
            GotoY(static_cast<std::uint8_t>((y - 1) & 0xFF));
            break;
        default:
            break;
    }
}

}  // namespace

bool ParseMCI(const ShortString& Code) {
    if (Code.empty()) return false;
    // A code of one character answers by it and does nothing.
    const bool whole = Code.size() >= 2;
    switch (Code[0]) {
        case 'B':
            if (whole) DoB(Code);
            return true;
        case 'C':
            if (whole) DoC(Code);
            return true;
        case 'D':
            if (whole) DoD(Code);
            return true;
        case 'O':
            if (whole && Is(Code, 'O', 'S')) Write("Unix"_ss);
            return true;
        case 'P':
            if (whole) DoP(Code);
            return true;
        case 'R':
            // Before any "SS" the image is all zero: its cells go out as the
            // byte 0, which a terminal drops. Kept: the image is what it is.
            if (whole && Is(Code, 'R', 'S')) RestoreScreen(Image);
            return true;
        case 'S':
            if (whole && Is(Code, 'S', 'S')) SaveScreen(Image);
            return true;
        case 'T':
            if (whole) DoT(Code);
            return true;
        case 'X':
            if (whole && Is(Code, 'X', 'X')) Write(" "_ss);
            return true;
        case '[':
            if (whole) DoCursor(Code);
            return true;
        default:
            return false;
    }
}

std::uint8_t StrMCILen(const ShortString& Str) {
    ShortString s = Str;
    const char h = Screen->SetH();
    for (;;) {
        const int p = s.Pos(h);
        // A code character in one of the last two places is no code.
        if (p == 0 || p >= s.size() - 1) break;
        s.Delete(p, 3);
    }
    return static_cast<std::uint8_t>(s.size());
}

void WriteXYPipe(std::uint8_t X, std::uint8_t Y, std::uint8_t Attr, const ShortString& Text) {
    const std::uint8_t saved_attr = Screen->TextAttr();
    const std::uint8_t saved_x = WhereX();
    const std::uint8_t saved_y = WhereY();
    GotoXY(X, Y);
    SetTextAttr(Attr);
    const char h = Screen->SetH();
    for (int i = 0; i < Text.size(); ++i) {
        const char ch = Text[i];
        if (ch != h) {
            Write(ShortString(ch));
            continue;
        }
        const ShortString code = Text.Copy(i + 2, 2);
        const std::uint8_t num = static_cast<std::uint8_t>(kstrings::Str2Int(code) & 0xFF);
        if (code == "00"_ss || num != 0) {
            SetTextAttr(c_output_linux::ColourEffect(Screen->TextAttr(), num));
            i += 2;
        } else if (ParseMCI(code)) {
            // Carried out, or swallowed when its second letter names nothing.
            i += 2;
        } else {
            Write(ShortString(ch));
        }
    }
    SetTextAttr(saved_attr);
    GotoXY(saved_x, saved_y);
}

void WriteXYPipe(std::uint8_t X, std::uint8_t Y, std::uint8_t Attr, std::uint8_t Len,
                 const ShortString& Text) {
    // Len visible characters plus what the codes take, kept within a text.
    int width = Len + Text.size() - StrMCILen(Text);
    if (width > ShortString::kMax) width = ShortString::kMax;
    WriteXYPipe(X, Y, Attr, kstrings::StrPadR(Text, static_cast<std::uint8_t>(width), ' '));
}

void WritePipe(const ShortString& Text) { WriteXYPipe(WhereX(), WhereY(), 7, Text); }

void CenterLine(const ShortString& S, std::uint8_t L) {
    const int n = StrMCILen(S);
    // 82 or more visible characters would start left of column 1; they start
    // there instead.
    int x = 40 - n / 2;
    if (x < 1) x = 1;
    Screen->WriteXYPipe(x, L, 7, n, S);
}

}  // namespace kcrt
