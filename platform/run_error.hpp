// The run-time error report: how the program ends when something fails
// where the code does not ask for the result.
//
// In this order: the standard text output is written out, the terminal
// settings saved at start-up are applied at once (so the report does not
// staircase in raw mode), then on standard error
//
//   Runtime error N at $ADDR
//     $ADDR            (one line per frame of the backtrace)
//   (an empty line)
//
// with ADDR in upper-case hexadecimal, two digits per byte of a pointer, and
// the first backtrace frame being the failing call site; then _exit(N). No
// destructor and no exit handler runs.
#pragma once

namespace platform {

// Reports the caller's own call site.
[[noreturn]] void RunError(int code);
// Reports `at` as the failing call site.
[[noreturn]] void RunErrorAt(int code, const void* at);

// The checked call site: a pending I/O result code (files.hpp) ends the
// program with RunError(code) at the caller's address; otherwise nothing.
void CheckIO();

}  // namespace platform
