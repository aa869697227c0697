#include "kcrt.hpp"

#include <cstring>

#include "sleep.hpp"
#include "terminal.hpp"

namespace kcrt {

std::int32_t FileModeReadWrite = 0;
std::int32_t TextModeRead = 0;
std::int32_t TextModeReadWrite = 0;

TConTheme Theme{};
c_output::TOutput* Screen = nullptr;
c_input::TInput* Keyboard = nullptr;
std::uint8_t WindMax = 0;
std::uint8_t WindMin = 0;
std::uint8_t ScreenHeight = 0;
std::uint8_t ScreenWidth = 0;
c_types::TConsoleImageRec Image{};
ShortString More;

namespace {

constexpr TConTheme kDefaultTheme = {
    .FrameType = 6,
    .BoxAttr = 127,
    .Box3D = 1,  // True
    .BoxAttr2 = 120,
    .BoxAttr3 = 127,
    .BoxAttr4 = 120,
    .Shadow = 1,  // True
    .ShadowAttr = 8,
    .HeadAttr = 31,
    .HeadType = 0,
    .Emboss = 0,  // False
    .ScrAttr = 7,
    .GetStrBG = 8,
    .GetStrFG = 7,
    .GetStrCh = 179,
    .HelpX = 5,
    .HelpY = c_types::kShownRows,
    .HelpSize = 79,
    .HelpColor = 15,
    .CLo = 112,
    .CHi = 27,
    .CData = 113,
    .CLoKey = 127,
    .CHiKey = 31,
    .CField1 = 31,
    .CField2 = 23,
};

// Cells the facade reads and writes directly: the shown 80 x 25.
bool OnScreen(std::uint8_t x, std::uint8_t y) {
    return x >= 1 && x <= c_types::kImageCols && y >= 1 && y <= c_types::kShownRows;
}

}  // namespace

void Initialize() {
    const int columns = platform::TerminalWidth();
    const int rows = platform::TerminalHeight();
    // The terminal layer's window corners are words of row * 256 + column
    // counted from 0; only their low bytes are kept.
    ScreenHeight = static_cast<std::uint8_t>(rows & 0xFF);
    ScreenWidth = static_cast<std::uint8_t>(columns & 0xFF);
    WindMax = static_cast<std::uint8_t>((columns - 1) & 0xFF);
    WindMin = 0;
    std::memset(&Image, 0, sizeof Image);
    Theme = kDefaultTheme;
    More = "Press a Key to continue..."_ss;
}

// ------------------------------------------------------------------ output

ShortString AttrToAnsi(std::uint8_t Attr) { return Screen->AttrToAnsi(Attr); }

void WriteLn() { Screen->WriteLine(ShortString()); }
void WriteLn(const ShortString& S) { Screen->WriteLine(S); }
void WriteStr(const ShortString& S) { Screen->WriteStr(S); }
void Write(const ShortString& S) { Screen->WriteStr(S); }
void ClrScr() { Screen->ClearScreen(); }
void ClearEOL() { Screen->ClearEOL(); }
void BufFlush() { Screen->BufFlush(); }
void BufAddStr(const ShortString& Str) { Screen->BufAddStr(Str); }

void WriteXY(std::uint8_t X, std::uint8_t Y, std::uint8_t A, const ShortString& Text) {
    Screen->WriteXY(X, Y, A, Text);
}

void ClearArea(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, char C) {
    ShortString run;
    for (int i = 0; i < static_cast<int>(X2) - static_cast<int>(X1); ++i) run.Append(C);
    for (int y = Y1; y <= Y2; ++y) {
        Screen->WriteXY(X1, static_cast<std::uint8_t>(y), Screen->TextAttr(), run);
    }
}

void SetWindow(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, bool Home) {
    Screen->SetWindow(X1, Y1, X2, Y2, Home);
}

// Linux console cursor shapes; written as text, so the screen copy takes
// their bytes like any other.
void CursorBlock() { WriteLn("\x1b[?112c\x07"_ss); }
void HalfBlock() { WriteLn("\x1b[?2c\x07"_ss); }

// Null character mapping (bytes go to the font untranslated), colours reset.
void Enable_Ansi_Unix() { Write("\x1b(U\x1b[0m"_ss); }

// ------------------------------------------------------------- screen copy

std::uint8_t GetAttrAt(std::uint8_t AX, std::uint8_t AY) { return Screen->ReadAttrXY(AX, AY); }

char GetCharAt(std::uint8_t AX, std::uint8_t AY) {
    if (!OnScreen(AX, AY)) return ' ';
    return Screen->Buffer.Data[AY - 1][AX - 1].UnicodeChar;
}

void SetAttrAt(std::uint8_t AAttr, std::uint8_t AX, std::uint8_t AY) {
    if (!OnScreen(AX, AY)) return;
    Screen->Buffer.Data[AY - 1][AX - 1].Attributes = AAttr;
    Screen->BufFlush();
}

void SetCharAt(char ACh, std::uint8_t AX, std::uint8_t AY) {
    if (!OnScreen(AX, AY)) return;
    Screen->Buffer.Data[AY - 1][AX - 1].UnicodeChar = ACh;
    Screen->BufFlush();
}

void RestoreScreen(const c_types::TConsoleImageRec& ScreenBuf) { Screen->PutScreenImage(ScreenBuf); }
void SaveScreen(c_types::TConsoleImageRec& ScreenBuf) { Screen->GetScreenImage(ScreenBuf); }

// ------------------------------------------------------------------ cursor

void GotoXY(std::uint8_t X, std::uint8_t Y) { Screen->GotoXY(X, Y); }
void GotoX(std::uint8_t X) { Screen->GotoXY(X, Screen->WhereY()); }
void GotoY(std::uint8_t Y) { Screen->GotoXY(Screen->WhereX(), Y); }
std::uint8_t WhereX() { return Screen->WhereX(); }
std::uint8_t WhereY() { return Screen->WhereY(); }

// ----------------------------------------------------------------- colours

std::uint8_t CurrentFG() { return Screen->TextAttr() & 15; }
std::uint8_t CurrentBG() { return Screen->TextAttr() >> 4; }

void TextColor(std::uint8_t CL) {
    // Foreground to black first, background and blink kept; then the colour.
    Screen->SetTextAttr(Screen->TextAttr() & 0xF0);
    Screen->SetTextAttr(Screen->TextAttr() | (CL & 15));
}

void TextBackground(std::uint8_t CL) {
    // Background and blink cleared first; then the low four bits of CL become
    // the upper four, so 8..15 also set blink.
    Screen->SetTextAttr(Screen->TextAttr() & 15);
    Screen->SetTextAttr(static_cast<std::uint8_t>((Screen->TextAttr() | (CL << 4)) & 0xFF));
}

std::uint8_t BGColor(std::uint8_t Attr) { return Attr >> 4; }
std::uint8_t FGColor(std::uint8_t Attr) { return Attr & 15; }
void SetTextAttr(std::uint8_t A) { Screen->SetTextAttr(A); }
std::uint8_t GetTextAttr() { return Screen->TextAttr(); }

void HighVideo() { TextColor(Screen->TextAttr() | 8); }
void LowVideo() { TextColor(Screen->TextAttr() & 0x77); }

void NormVideo() {
    TextColor(7);
    TextBackground(0);
}

// -------------------------------------------------------------------- keys

bool CtrlC() {
    if (!Keyboard->KeyPressed()) return false;
    // Whatever key it is, its first code is taken; an extended key's scan
    // code stays queued.
    if (Keyboard->ReadKey() != 3) return false;
    WriteLn("Ctrl-C pressed"_ss);
    return true;
}

bool KeyPressed() { return Keyboard->KeyPressed(); }
bool KeyWait(std::int32_t MS) { return Keyboard->KeyWait(MS); }
char ReadKey() { return Keyboard->ReadKey(); }
std::uint8_t FAltKey(char Ch) { return Keyboard->FAltKey(Ch); }

void Delay(std::uint16_t MS) { platform::SleepMs(MS); }

}  // namespace kcrt
