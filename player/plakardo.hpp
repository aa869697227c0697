// The program tessar: its main block and command words, the picture loader,
// the transition effects and the clear effects.
//
// The program draws only through kcrt and hands it whole screen images. Two
// pictures are kept: SImg, loaded once from argument 1, and EImg, loaded again
// by every later argument that names an existing file. Every other argument is
// also matched against the word table and tested for the "RE" prefix.
#pragma once

#include <cstdint>
#include <string_view>

#include "c_input.hpp"
#include "c_output.hpp"
#include "c_types.hpp"
#include "short_string.hpp"

namespace PLAKARDO {

// ---- Program state -------------------------------------------------------

// The screen and keyboard objects: created by Main, destroyed by OnExit. Plain
// pointers: a run-time error ends the program without destructors.
extern c_output::TOutput* Scr;
extern c_input::TInput* Key;
// The first and the second picture.
extern c_types::TConsoleImageRec SImg;
extern c_types::TConsoleImageRec EImg;
// The step delay of the effects in milliseconds; the waits take its low 16 bits.
extern std::int32_t Retrace;
// One step wait of the effects and clears: Delay of the low 16 bits of Retrace.
void Wait();

// ---- Program flow (plakardo.cpp) ---------------------------------------

// The main block: creates the screen and keyboard objects, carries out the
// command line and destroys them again. Returns the exit status (always 0;
// a picture that cannot be read ends the process from inside the loader).
// Call after platform::SetArgs, platform::TerminalStartup and kcrt::Initialize.
int Main();
// Loads argument 1 into SImg, then carries out arguments 2 to the last.
void ProcessCmd();
// Retrace := the number F spells, or 10 when F is not a well-formed number.
void DoRetrace(const ShortString& F);
// The branch taken for a first argument with the extension INF: does nothing.
void LoadInf(const ShortString& S);
// The usage text, through kcrt.
void ShowHelp();
// Destroys Scr, then Key.
void OnExit();

// ---- Picture loader (plakardo_load.cpp) --------------------------------

// Reads the picture file FN into Img: characters and colours at the positions
// its cursor moves select. Only cells of Img.Data are written, always inside
// columns 1..80 and rows 1..50; cells the file does not write keep what they
// held. A trailing SAUCE record (with its comment block and the run of bytes
// 26 and 0 before it) is not part of the picture. ESC "[2J" clears the
// terminal through kcrt, not the image. A file that cannot be opened or read
// ends the program with the run-time error report; a file that ends inside a
// control sequence simply ends the picture there.
void LoadAnsi(const ShortString& FN, c_types::TConsoleImageRec& Img);
// The same over a file's bytes already in memory (SAUCE rule included);
// EndX and EndY, when given, receive the writing position the load ended at.
void LoadAnsiData(std::string_view Data, c_types::TConsoleImageRec& Img, int* EndX = nullptr,
                  int* EndY = nullptr);

// The program unit's own word splitters, part of its interface beside
// kstrings' (whose StrWordGet gives the empty text for a Str without Ch).
// Nothing in the program calls them: the loader cuts its parameter texts at
// ";" itself, in place over its bytes.
// StrWordCount: 0 for an empty Str, else 1 plus the number of Ch (each counts
// on its own), modulo 256. StrWordGet: a Str without Ch comes back whole;
// otherwise word Num (0 counts as 1) is the text between the (Num-1)-th Ch and
// the next, empty past the last. With Ch a blank both skip leading blanks and
// take each run of blanks as one separator.
std::uint8_t StrWordCount(const ShortString& Str, char Ch);
ShortString StrWordGet(std::uint8_t Num, const ShortString& Str, char Ch);

// ---- Transition effects (plakardo_effects.cpp) -------------------------
// Each composes the next picture in a local image, waits Retrace and paints
// it whole. The four Over* start from the screen, the others from SImg.

void OverRight();
void OverLeft();
void OverDown();
void OverUp();
void SlideUp();
void SlideDown();
void SlideLeft();
void DotRepaint();
void CurtainClose();
void CurtainOpen();
void BarOpen();
void BarClose();
void VLines();

// ---- Clear effects and the letter rain (plakardo_clear.cpp) ------------
// These write blanks of attribute 0 (or letters) straight through kcrt.

void ClsQuarters();
void ClsHorLines();
void ClsVertLines();
void Clear1Char();
void Matrix();

}  // namespace PLAKARDO
