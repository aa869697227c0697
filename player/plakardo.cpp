// The program block, the command interpreter and the usage text.
#include "plakardo.hpp"

#include <cstring>
#include <string_view>

#include "int_parse.hpp"
#include "kcrt.hpp"
#include "kfileio.hpp"
#include "kstrings.hpp"
#include "process.hpp"

namespace PLAKARDO {

using c_types::TConsoleImageRec;

// Main creates both objects and lends them to kcrt; OnExit deletes them, so drawing and key
// reading must be over by then.
c_output::TOutput* Scr = nullptr;
c_input::TInput* Key = nullptr;
// SImg holds the picture from argument 1, EImg the latest picture named after it.
TConsoleImageRec SImg{};
TConsoleImageRec EImg{};
std::int32_t Retrace = 0;

// Only the low 16 bits of Retrace reach Delay: 65546 waits 10 ms.
void Wait() { kcrt::Delay(static_cast<std::uint16_t>(static_cast<std::uint32_t>(Retrace) & 0xFFFF)); }

namespace {

void First() { kcrt::RestoreScreen(SImg); }
void Last() { kcrt::RestoreScreen(EImg); }
void De() { kcrt::Delay(200); }
void Ld() { kcrt::Delay(500); }
void Pause() { kcrt::ReadKey(); }
void Cls() { kcrt::ClrScr(); }

// Blank cells of attribute 0: a terminal drops byte 0 without moving, so a
// cell a picture never wrote must still be a character that takes a column.
void BlankPicture(TConsoleImageRec& img) {
    // Clears the attributes and everything else first; the loop then sets only the characters.
    std::memset(&img, 0, sizeof img);
    for (auto& row : img.Data)
        for (auto& cell : row) cell.UnicodeChar = ' ';
}

// One command word and what it does.
struct TCommand {
    // Compared with an upper-cased argument, so an entry in lower case would never match.
    std::string_view Word;  // upper case
    void (*Action)();
};

// Every command word, in the order of the usage text.
const TCommand Commands[] = {
    {"DE", De},
    {"LD", Ld},
    {"PAUSE", Pause},
    {"FIRST", First},
    {"LAST", Last},
    {"CLS", Cls},
    {"CLSQUARTERS", ClsQuarters},
    {"CLSHORLINES", ClsHorLines},
    {"CLSVERTLINES", ClsVertLines},
    {"DOTSCLEAR", Clear1Char},
    {"DOTSPAINT", DotRepaint},
    {"OVERRIGHT", OverRight},
    {"OVERLEFT", OverLeft},
    {"OVERUP", OverUp},
    {"OVERDOWN", OverDown},
    {"SLIDEUP", SlideUp},
    {"SLIDEDOWN", SlideDown},
    {"SLIDELEFT", SlideLeft},
    {"CURTAINCLOSE", CurtainClose},
    {"CURTAINOPEN", CurtainOpen},
    {"BAROPEN", BarOpen},
    {"BARCLOSE", BarClose},
    {"VLINES", VLines},
    {"MATRIX", Matrix},
};

// Whether argument D names a picture. One longer than a text holds never
// does: its first 255 bytes could name some other file.
bool NamesPicture(int D) { return !platform::ParamCut(D) && kfileio::FileExist(platform::ParamStr(D)); }

}  // namespace

void DoRetrace(const ShortString& F) {
    std::int32_t v = 0;
    // Text that does not parse sets the delay to 10, the value Main starts with, instead of
    // keeping the previous one.
    Retrace = platform::ParseInt32(F, &v) ? v : 10;
}

void LoadInf(const ShortString& S) { (void)S; }

// Works through the arguments from left to right, so a command sees the pictures and the delay as
// the words before it left them. In "a.ans first b.ans last", LAST shows b.ans because it was
// loaded one step earlier.
void ProcessCmd() {
    LoadAnsi(platform::ParamStr(1), SImg);
    // Every argument is carried out, however many there are.
    const int count = platform::ParamCount();
    for (int D = 2; D <= count; ++D) {
        ShortString S = platform::ParamStr(D);
        // The name is used as typed, before the upper-casing below, because file names on Linux
        // are case-sensitive. The picture, command and delay tests do not exclude each other: a
        // file named like a command is loaded and the command runs as well.
        if (NamesPicture(D)) LoadAnsi(S, EImg);
        S = kstrings::Upper(S);
        for (const TCommand& c : Commands) {
            if (S.view() == c.Word) {
                c.Action();
                break;
            }
        }
        // The number follows the two letters, so "re20" passes on "20".
        if (S.size() >= 2 && S[0] == 'R' && S[1] == 'E') DoRetrace(S.Copy(3, ShortString::kMax));
    }
}

void ShowHelp() {
    // Output goes through kcrt, so Main must have set the screen before this is called.
    kcrt::TextColor(15);
    kcrt::WriteLn(""_ss);
    kcrt::Write("   T E S S A R I N D O util. v0.5  "_ss);
    kcrt::TextColor(8);
    kcrt::WriteLn(" /  display ansi images with effects"_ss);
    kcrt::WriteLn("   tessar - ANSI art player for Linux terminals - by the tessar project"_ss);
    kcrt::TextColor(7);
    kcrt::WriteLn(" Usage:"_ss);
    kcrt::WriteLn("   "_ss + kfileio::JustFile(platform::ParamStr(0)) + " <file1> [command1] [command2] ...");
    kcrt::WriteLn(""_ss);
    kcrt::WriteLn("   Commands:"_ss);
    kcrt::WriteLn("          DE: delay 200ms       LD: delay 500ms   RExxx: slow by xxx ms"_ss);
    kcrt::WriteLn("       PAUSE: wait for key   FIRST: show 1st img   LAST: show 2nd img"_ss);
    kcrt::WriteLn(""_ss);
    kcrt::WriteLn("   Clear effects:"_ss);
    kcrt::WriteLn("     cls clsquarters clshorlines clsvertlines dotsclear"_ss);
    kcrt::WriteLn(""_ss);
    kcrt::WriteLn("   Effects:"_ss);
    kcrt::WriteLn("     dotspaint overright overleft overup overdown slideup slidedown"_ss);
    kcrt::WriteLn("     slideleft curtainclose curtainopen baropen barclose vlines matrix"_ss);
    kcrt::WriteLn(""_ss);
    kcrt::WriteLn(" Examples:"_ss);
    kcrt::WriteLn("  ./tessar a.ans b.ans first ld ld overright"_ss);
    kcrt::WriteLn("  ./tessar a.ans b.ans first de matrix matrix"_ss);
    kcrt::WriteLn("  ./tessar a.ans first b.ans ld re20 clshorlines dotspaint"_ss);
    kcrt::WriteLn(""_ss);
}

// Must run before main() reaches Halt, which ends the process without destructors; the screen
// writer puts back its saved terminal settings when it is destroyed.
void OnExit() {
    delete Scr;
    delete Key;
}

int Main() {
    // Blanked before any command can run, so LAST with no second picture loaded shows blanks.
    BlankPicture(SImg);
    BlankPicture(EImg);
    Scr = new c_output::TOutput(true);
    Key = new c_input::TInput();
    kcrt::Screen = Scr;
    kcrt::Keyboard = Key;
    if (platform::ParamCount() == 0) {
        ShowHelp();
        OnExit();
        return 0;
    }
    Retrace = 10;
    const ShortString first = platform::ParamStr(1);
    // When argument 1 names no picture, nothing is played, no message is written and the result is
    // still 0.
    if (NamesPicture(1)) {
        // The extension is upper-cased first, so "inf" and "INF" take the same branch.
        if (kstrings::Upper(kfileio::JustFileExt(first)) == "INF"_ss)
            LoadInf(first);
        else
            ProcessCmd();
    }
    OnExit();
    return 0;
}

}  // namespace PLAKARDO
