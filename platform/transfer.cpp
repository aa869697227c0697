/*
 * Moves a whole block over a descriptor by repeating read or write until `n` bytes are done, a
 * call moves nothing, or an error ends it. The result holds both the count and the errno, so bytes
 * moved before a failure are still reported.
 */
#include "internal/transfer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// Largest piece handed to one read or write call.
constexpr std::size_t kMaxPiece = std::size_t{1} << 30;

std::size_t Piece(std::size_t left) { return left < kMaxPiece ? left : kMaxPiece; }

// Waits until `fd` takes more output; false with errno when the wait fails.
bool WaitWritable(int fd) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        // An error or hang-up event also counts as ready; the write that follows then reports the
        // cause.
        if (::poll(&p, 1, -1) >= 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

Transfer ReadFully(int fd, void* buf, std::size_t n) {
    Transfer t;
    char* p = static_cast<char*>(buf);
    while (t.done < n) {
        ssize_t r = ::read(fd, p + t.done, Piece(n - t.done));
        if (r < 0) {
            if (errno == EINTR) continue;
            t.error = errno;
            break;
        }
        // End of file: the count stays below `n` and no error is set.
        if (r == 0) break;
        t.done += static_cast<std::size_t>(r);
    }
    return t;
}

Transfer WriteFully(int fd, const void* buf, std::size_t n) {
    Transfer t;
    const char* p = static_cast<const char*>(buf);
    while (t.done < n) {
        ssize_t w = ::write(fd, p + t.done, Piece(n - t.done));
        if (w < 0) {
            if (errno == EINTR) continue;
            // Once writable, the same piece is tried again. If the wait fails, errno is the one
            // from poll, and that is stored.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable(fd)) continue;
            t.error = errno;
            break;
        }
        if (w == 0) break;
        t.done += static_cast<std::size_t>(w);
    }
    return t;
}

}  // namespace platform
