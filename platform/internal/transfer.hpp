// The two loops every read and write of a descriptor in the platform goes
// through: the terminal port's output, the standard text output, the run-time
// error report and the files. Not for use above the platform.
#pragma once

#include <cstddef>

namespace platform {

struct Transfer {
    std::size_t done = 0;  // bytes moved
    int error = 0;         // errno of the call that failed; 0 when none did
};

// Reads into `buf` until `n` bytes came, the end of input, or a failed read;
// a read interrupted by a signal is repeated.
Transfer ReadFully(int fd, void* buf, std::size_t n);

// Writes all `n` bytes of `buf`: goes on after a short write, repeats a write
// interrupted by a signal, and when the descriptor is non-blocking and full
// (EAGAIN) waits until it takes more. Ends early only on a failed write, or
// on a write that takes nothing (error 0 then). Calls nothing but write and
// poll, so a signal handler may use it.
Transfer WriteFully(int fd, const void* buf, std::size_t n);

}  // namespace platform
