// The console as free routines in the manner of a classic text-mode console
// unit. Every routine works on the two objects the program registers here,
// `Screen` and `Keyboard`, as they are set at the time of the call; this unit
// never creates or frees them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "c_input.hpp"
#include "c_output.hpp"
#include "c_types.hpp"
#include "short_string.hpp"

namespace kcrt {

// ------------------------------------------------------------------ theme

// A colour theme: 26 one-byte fields without gaps, read and written whole as
// a theme file. The Boolean fields (Box3D, Shadow, Emboss) are kept as bytes
// holding 0 or 1, so that any 26 bytes read from a file form a valid record.
struct TConTheme {
    std::uint8_t FrameType;
    std::uint8_t BoxAttr;
    std::uint8_t Box3D;  // Boolean
    std::uint8_t BoxAttr2;
    std::uint8_t BoxAttr3;
    std::uint8_t BoxAttr4;
    std::uint8_t Shadow;  // Boolean
    std::uint8_t ShadowAttr;
    std::uint8_t HeadAttr;
    std::uint8_t HeadType;
    std::uint8_t Emboss;  // Boolean
    std::uint8_t ScrAttr;
    std::uint8_t GetStrBG;
    std::uint8_t GetStrFG;
    std::uint8_t GetStrCh;
    std::uint8_t HelpX;
    std::uint8_t HelpY;
    std::uint8_t HelpSize;
    std::uint8_t HelpColor;
    std::uint8_t CLo;
    std::uint8_t CHi;
    std::uint8_t CData;
    std::uint8_t CLoKey;
    std::uint8_t CHiKey;
    std::uint8_t CField1;
    std::uint8_t CField2;
};

static_assert(sizeof(TConTheme) == 26);
static_assert(alignof(TConTheme) == 1);
static_assert(offsetof(TConTheme, FrameType) == 0);
static_assert(offsetof(TConTheme, BoxAttr) == 1);
static_assert(offsetof(TConTheme, Box3D) == 2);
static_assert(offsetof(TConTheme, BoxAttr2) == 3);
static_assert(offsetof(TConTheme, BoxAttr3) == 4);
static_assert(offsetof(TConTheme, BoxAttr4) == 5);
static_assert(offsetof(TConTheme, Shadow) == 6);
static_assert(offsetof(TConTheme, ShadowAttr) == 7);
static_assert(offsetof(TConTheme, HeadAttr) == 8);
static_assert(offsetof(TConTheme, HeadType) == 9);
static_assert(offsetof(TConTheme, Emboss) == 10);
static_assert(offsetof(TConTheme, ScrAttr) == 11);
static_assert(offsetof(TConTheme, GetStrBG) == 12);
static_assert(offsetof(TConTheme, GetStrFG) == 13);
static_assert(offsetof(TConTheme, GetStrCh) == 14);
static_assert(offsetof(TConTheme, HelpX) == 15);
static_assert(offsetof(TConTheme, HelpY) == 16);
static_assert(offsetof(TConTheme, HelpSize) == 17);
static_assert(offsetof(TConTheme, HelpColor) == 18);
static_assert(offsetof(TConTheme, CLo) == 19);
static_assert(offsetof(TConTheme, CHi) == 20);
static_assert(offsetof(TConTheme, CData) == 21);
static_assert(offsetof(TConTheme, CLoKey) == 22);
static_assert(offsetof(TConTheme, CHiKey) == 23);
static_assert(offsetof(TConTheme, CField1) == 24);
static_assert(offsetof(TConTheme, CField2) == 25);

// ----------------------------------------------------- globals (kcrt.cpp)

// Declared for callers; nothing sets or reads them.
extern std::int32_t FileModeReadWrite;
extern std::int32_t TextModeRead;
extern std::int32_t TextModeReadWrite;

extern TConTheme Theme;
// The program's screen and keyboard objects; null until main stores them.
extern c_output::TOutput* Screen;
extern c_input::TInput* Keyboard;
// The terminal's measured size and window corner, each modulo 256.
extern std::uint8_t WindMax;
extern std::uint8_t WindMin;
extern std::uint8_t ScreenHeight;
extern std::uint8_t ScreenWidth;
// A spare screen image for the display codes that save and restore the screen.
extern c_types::TConsoleImageRec Image;
// The page prompt.
extern ShortString More;

// Start-up: takes the size the terminal layer measured (call after
// platform::TerminalStartup), clears `Image`, sets the theme defaults and the
// page prompt. Leaves `Screen` and `Keyboard` alone.
void Initialize();

// -------------------------------------------------------------- constants

inline constexpr std::int8_t Black = 0;
inline constexpr std::int8_t Blue = 1;
inline constexpr std::int8_t Green = 2;
inline constexpr std::int8_t Cyan = 3;
inline constexpr std::int8_t Red = 4;
inline constexpr std::int8_t Magenta = 5;
inline constexpr std::int8_t Brown = 6;
inline constexpr std::int8_t LightGray = 7;
inline constexpr std::int8_t DarkGray = 8;
inline constexpr std::int8_t LightBlue = 9;
inline constexpr std::int8_t LightGreen = 10;
inline constexpr std::int8_t LightCyan = 11;
inline constexpr std::int8_t LightRed = 12;
inline constexpr std::int8_t LightMagenta = 13;
inline constexpr std::int8_t Yellow = 14;
inline constexpr std::int8_t White = 15;

inline constexpr char PathSep = '/';
inline constexpr char PathChar = '/';

inline constexpr std::string_view EOL = "\r\n";
inline constexpr std::string_view CRLF = "\r\n";
inline constexpr std::string_view CSI = "\x1b[";

// ANSI colour number to PC colour number, and back.
inline constexpr std::int32_t AnsiColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Character sets for input fields.
inline constexpr std::string_view Chars_All =
    "`1234567890-=\\qwertyuiop[]asdfghjkl;'zxcvbnm,./~!@#$%^&*()_+|QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>? ";
inline constexpr std::string_view Chars_Alpha = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM";
inline constexpr std::string_view Chars_Numeric = "1234567890.,+-";
inline constexpr std::string_view Chars_FileName =
    "1234567890-=\\/qwertyuiop[]asdfghjkl;'zxcvbnm,.~!@#$%^&()_+QWERTYUIOP{}ASDFGHJKL:ZXCVBNM ";
static_assert(Chars_All.size() == 95);
static_assert(Chars_Alpha.size() == 52);
static_assert(Chars_Numeric.size() == 14);
static_assert(Chars_FileName.size() == 88);

// Key codes. Those of extended keys are the code that follows the 0. Some
// differ from what the keyboard reader hands out for that key (F11, F12,
// Alt+digits, Alt+V); they are kept for callers that expect these values.
inline constexpr char KeyHome = 71;
inline constexpr char KeyCursorUp = 72;
inline constexpr char KeyPgUp = 73;
inline constexpr char KeyCursorLeft = 75;
inline constexpr char KeyNum5 = 76;
inline constexpr char KeyCursorRight = 77;
inline constexpr char KeyEnd = 79;
inline constexpr char KeyCursorDown = 80;
inline constexpr char KeyPgDn = 81;
inline constexpr char KeyIns = 82;
inline constexpr char KeyDel = 83;

inline constexpr char KeyF1 = 59;
inline constexpr char KeyF2 = 60;
inline constexpr char KeyF3 = 61;
inline constexpr char KeyF4 = 62;
inline constexpr char KeyF5 = 63;
inline constexpr char KeyF6 = 64;
inline constexpr char KeyF7 = 65;
inline constexpr char KeyF8 = 66;
inline constexpr char KeyF9 = 67;
inline constexpr char KeyF10 = 68;
inline constexpr char KeyF11 = 69;
inline constexpr char KeyF12 = 70;

inline constexpr char KeyAlt1 = static_cast<char>(248);
inline constexpr char KeyAlt2 = static_cast<char>(249);
inline constexpr char KeyAlt3 = static_cast<char>(250);
inline constexpr char KeyAlt4 = static_cast<char>(251);
inline constexpr char KeyAlt5 = static_cast<char>(252);
inline constexpr char KeyAlt6 = static_cast<char>(253);
inline constexpr char KeyAlt7 = static_cast<char>(254);
inline constexpr char KeyAlt8 = static_cast<char>(255);
inline constexpr char KeyAlt9 = static_cast<char>(134);
inline constexpr char KeyAlt0 = static_cast<char>(135);

inline constexpr char KeyAltA = 30;
inline constexpr char KeyAltB = 48;
inline constexpr char KeyAltC = 46;
inline constexpr char KeyAltD = 32;
inline constexpr char KeyAltE = 18;
inline constexpr char KeyAltF = 33;
inline constexpr char KeyAltG = 34;
inline constexpr char KeyAltH = 35;
inline constexpr char KeyAltI = 23;
inline constexpr char KeyAltJ = 36;
inline constexpr char KeyAltK = 37;
inline constexpr char KeyAltL = 38;
inline constexpr char KeyAltM = 50;
inline constexpr char KeyAltN = 49;
inline constexpr char KeyAltO = 24;
inline constexpr char KeyAltP = 25;
inline constexpr char KeyAltQ = 16;
inline constexpr char KeyAltR = 19;
inline constexpr char KeyAltS = 31;
inline constexpr char KeyAltT = 20;
inline constexpr char KeyAltU = 22;
inline constexpr char KeyAltV = static_cast<char>(175);
inline constexpr char KeyAltW = 17;
inline constexpr char KeyAltX = 45;
inline constexpr char KeyAltY = 21;
inline constexpr char KeyAltZ = 44;

inline constexpr char KeyBackspace = 8;
inline constexpr char KeyTab = 9;
inline constexpr char KeyEnter = 13;
inline constexpr char KeyEsc = 27;
inline constexpr char KeyForwardSlash = 47;
inline constexpr char KeyAsterisk = 42;
inline constexpr char KeyMinus = 45;
inline constexpr char KeyPlus = 43;

// No constant for Ctrl-C (3): see CtrlC.
inline constexpr char KeyCtrlA = 1;
inline constexpr char KeyCtrlB = 2;
inline constexpr char KeyCtrlD = 4;
inline constexpr char KeyCtrlE = 5;
inline constexpr char KeyCtrlF = 6;
inline constexpr char KeyCtrlG = 7;
inline constexpr char KeyCtrlH = 8;
inline constexpr char KeyCtrlI = 9;
inline constexpr char KeyCtrlJ = 10;
inline constexpr char KeyCtrlK = 11;
inline constexpr char KeyCtrlL = 12;
inline constexpr char KeyCtrlM = 13;
inline constexpr char KeyCtrlN = 14;
inline constexpr char KeyCtrlO = 15;
inline constexpr char KeyCtrlP = 16;
inline constexpr char KeyCtrlQ = 17;
inline constexpr char KeyCtrlR = 18;
inline constexpr char KeyCtrlS = 19;
inline constexpr char KeyCtrlT = 20;
inline constexpr char KeyCtrlU = 21;
inline constexpr char KeyCtrlV = 22;
inline constexpr char KeyCtrlW = 23;
inline constexpr char KeyCtrlX = 24;
inline constexpr char KeyCtrlY = 25;
inline constexpr char KeyCtrlZ = 26;

// ---------------------------------------------------- routines (kcrt.cpp)

// Output (through Screen).
ShortString AttrToAnsi(std::uint8_t Attr);
void WriteLn();
void WriteLn(const ShortString& S);
void WriteStr(const ShortString& S);
void Write(const ShortString& S);
void ClrScr();
void ClearEOL();
void BufFlush();
void BufAddStr(const ShortString& Str);
void WriteXY(std::uint8_t X, std::uint8_t Y, std::uint8_t A, const ShortString& Text);
// Fills rows Y1..Y2 with X2 - X1 copies of C from column X1 (column X2 is
// not written), in the current attribute; the cursor ends where it was.
void ClearArea(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, char C);
void SetWindow(std::uint8_t X1, std::uint8_t Y1, std::uint8_t X2, std::uint8_t Y2, bool Home);
void CursorBlock();
void HalfBlock();
void Enable_Ansi_Unix();

// The screen copy. GetAttrAt reads 0 outside 80 x 50; GetCharAt reads a blank
// outside 80 x 25, and the setters change nothing there. The setters touch
// only the copy (nothing of the cell is sent), then flush what was buffered.
std::uint8_t GetAttrAt(std::uint8_t AX, std::uint8_t AY);
char GetCharAt(std::uint8_t AX, std::uint8_t AY);
void SetAttrAt(std::uint8_t AAttr, std::uint8_t AX, std::uint8_t AY);
void SetCharAt(char ACh, std::uint8_t AX, std::uint8_t AY);
void RestoreScreen(const c_types::TConsoleImageRec& ScreenBuf);
void SaveScreen(c_types::TConsoleImageRec& ScreenBuf);

// Cursor.
void GotoXY(std::uint8_t X, std::uint8_t Y);
void GotoX(std::uint8_t X);
void GotoY(std::uint8_t Y);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Colours. TextColor and TextBackground change the attribute in two steps,
// each sending its own colour sequence when it changes anything.
std::uint8_t CurrentFG();
std::uint8_t CurrentBG();
void TextColor(std::uint8_t CL);
void TextBackground(std::uint8_t CL);
std::uint8_t BGColor(std::uint8_t Attr);
std::uint8_t FGColor(std::uint8_t Attr);
void SetTextAttr(std::uint8_t A);
std::uint8_t GetTextAttr();
void HighVideo();
void LowVideo();
void NormVideo();

// Keys (through Keyboard).
// True when a Ctrl-C was waiting; takes at most one key code, whatever it is.
bool CtrlC();
bool KeyPressed();
bool KeyWait(std::int32_t MS);
char ReadKey();
std::uint8_t FAltKey(char Ch);

// A plain sleep: flushes nothing, reads nothing.
void Delay(std::uint16_t MS);

// --------------------------------- pipe and display codes (kcrt_pipe.cpp)
// The code character is Screen->SetH(). A colour code is the code character
// and two characters that read as "00" or as any non-zero number (low byte):
// 0..15 set the foreground, 16 and above the background nibble. A display
// code is the code character and two exact upper-case characters (see
// ParseMCI).

// Carries out the display code in the first two characters of `Code`. True
// when its first character is one of "BCDOPRSTX[", whether or not the second
// makes a known code; False (nothing done) otherwise, also for "".
bool ParseMCI(const ShortString& Code);
// Length of `Str` without every code character that has two characters after
// it, and those two.
std::uint8_t StrMCILen(const ShortString& Str);
// Writes `Text` at (X, Y) from attribute `Attr`, one tracked and flushed
// write per character, with colour and display codes; the attribute and the
// cursor are put back afterwards.
void WriteXYPipe(std::uint8_t X, std::uint8_t Y, std::uint8_t Attr, const ShortString& Text);
// The same in a field of `Len` visible characters: `Text` is first cut or
// filled with blanks to `Len` plus the characters its codes take, 255 at most.
void WriteXYPipe(std::uint8_t X, std::uint8_t Y, std::uint8_t Attr, std::uint8_t Len,
                 const ShortString& Text);
// WriteXYPipe at the cursor from attribute 7; the cursor does not advance.
void WritePipe(const ShortString& Text);
// `S` centred on an 80-column line in row `L`, attribute 7, through the
// screen writer's WriteXYPipe limited to the visible length; never left of
// column 1.
void CenterLine(const ShortString& S, std::uint8_t L);

// ------------------------------------------------ images (kcrt_image.cpp)

// Rows 1..25 of `Img` := (7, blank); rows 26..50 and the trailing bytes stay.
void ClearImage(c_types::TConsoleImageRec& Img);

// ------------------------------------------------- files (kcrt_files.cpp)

// Reads the 26 bytes of a theme file into `Th`. The file is opened for
// reading whatever the process-wide file mode; False, `Th` unchanged, when it
// cannot be opened or holds fewer than 26 bytes. Bytes after the 26th are
// ignored.
bool LoadTheme(TConTheme& Th, const ShortString& FN);
// Creates (or truncates) `FN` and writes the 26 bytes of `Th`; False when it
// cannot be created or written (after a failed write the old contents are
// already gone).
bool SaveTheme(const TConTheme& Th, const ShortString& FN);
// Appends `S` and a line feed to `FileName`, creating a missing file; an
// existing file is never truncated. A failure leaves the file alone and is
// not reported.
void AppendText(const ShortString& FileName, const ShortString& S);
// The index of the first command-line parameter from `Ind` on (0 being the
// program's own path) that names a file the process-wide file mode can open;
// 0 when there is none. Probing neither blocks nor takes a controlling
// terminal.
std::uint8_t FirstFileParam(std::uint8_t Ind);

}  // namespace kcrt
