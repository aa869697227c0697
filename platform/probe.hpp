// Whether a path can be opened as an existing file, asked without side
// effects: no blocking, no controlling terminal, nothing left open. Defined
// in files.cpp beside File::Reset, whose open it repeats.
#pragma once

#include "short_string.hpp"

namespace platform {

// True when File::Reset with the current FileMode would open `path`: the
// same access (FileMode's two low bits, a read-only file system falling back
// to reading), and a directory is no file. The open is non-blocking, so a
// FIFO without a writer answers at once, and never makes a terminal the
// controlling one; the descriptor is closed at once. Neither reads nor sets
// the I/O result code.
bool CanOpenFile(const ShortString& path);

}  // namespace platform
