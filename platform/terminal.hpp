// Terminal preparation at start-up and restoration at every exit, and the
// standard text output (the buffered text stream on descriptor 1 that the
// usage text, the bell and the run-time error report go through).
//
// The settings saved here are what every exit path puts back; the screen
// writer keeps a copy of its own (TOutputLinux::TermInfo in
// console/c_output_linux.hpp), saved when it switches raw mode on and put
// back when it is destroyed.
//
// Nothing here runs from a static initialiser: main() calls
// CatchStopSignals() and TerminalStartup() first, so a test binary never
// touches its terminal or its signals unless a test asks.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// When descriptor 1 is a terminal: measures the window (TIOCGWINSZ, 80 x 25
// for a failed request or a 0 dimension), saves the settings, applies the raw
// setting at once; when descriptor 0 is a terminal too, sends ESC "[6n" and
// reads the cursor report (ESC "[" row ";" column "R", one second at most for
// the whole report, ending at "R", the end of input or a failed read); sends
// ESC "[H" when no column of at least 1 came back (or none was asked for),
// then ESC "[m". Otherwise the size is 80 x 25 and nothing is sent. Runs
// through Port(). Runs once: a second call does nothing (it would save the
// raw setting as the one to restore).
void TerminalStartup();

// For the program only, before TerminalStartup: SIGTERM, SIGHUP, SIGINT and
// SIGQUIT apply the settings TerminalStartup saved (when it saved any), send
// ESC "[0m" (when descriptor 1 is a terminal), and end the program by that
// same signal with its default action. A signal ignored when this runs stays
// ignored, and no other signal is caught; the raw keyboard still reads Ctrl-C
// as the byte 3.
void CatchStopSignals();

// The window size measured by TerminalStartup (80 x 25 before it runs).
int TerminalWidth();
int TerminalHeight();
// Whether TerminalStartup found a terminal on descriptor 1 and saved its settings.
bool TerminalPrepared();

// The exit step: writes out the standard text output and, when settings were
// saved at start-up, applies them at once (TCSANOW: typed-ahead keys stay).
// Safe to call more than once.
void TerminalRestore();

// Ends the program normally with `code`: the exit step, then _exit(code).
// No destructor runs, as at a run-time error.
[[noreturn]] void Halt(int code);

// The standard text output. Bytes collect in a buffer that is written out
// through Port() when it is full, on StdFlush, and at the exit step; while
// descriptor 1 is a terminal each StdWrite call is written out at once.
void StdWrite(std::string_view bytes);
void StdWriteLn(std::string_view bytes);  // bytes, then LF
void StdFlush();

// For tests: forgets what TerminalStartup saved and measured, and drops what
// the standard text output still holds.
void ResetTerminalStateForTest();

}  // namespace platform
