// Watching a child process from a test: the system call it is blocked in
// (so a test waits for a state, not for a time), waiting for that state or its
// end, and pipes that fill quickly and are read slowly. Header-only: whether
// the calls can be seen depends on the test program's own TESSAR_EMULATOR.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "temp_dir.hpp"

namespace test_support {

// The system call the process is blocked in (its number), or -1 while it
// runs or when the system does not tell.
inline long BlockedIn(pid_t pid, long* first_arg) {
    const std::string text = ReadAll("/proc/" + std::to_string(pid) + "/syscall");
    if (text.empty() || text.compare(0, 7, "running") == 0) return -1;
    char* end = nullptr;
    const long nr = std::strtol(text.c_str(), &end, 10);
    if (first_arg) *first_arg = std::strtol(end, nullptr, 16);
    return nr;
}

// Whether this test can see the child's system calls: not through an
// emulator, whose own calls are all the system shows.
inline bool SeesSystemCalls() {
    return std::string(TESSAR_EMULATOR).empty() && !ReadAll("/proc/self/syscall").empty();
}

inline bool IsPoll(long nr) {
#ifdef SYS_poll
    if (nr == SYS_poll) return true;
#endif
    return nr == SYS_ppoll;
}

// Waits until `ready` holds or the child has ended (then it is reaped and
// its status kept). False when neither came within 20 s.
template <typename Ready>
bool WaitChild(pid_t pid, int* status, bool* ended, Ready ready) {
    for (int i = 0; i < 20000; ++i) {
        if (::waitpid(pid, status, WNOHANG) == pid) {
            *ended = true;
            return true;
        }
        if (ready()) return true;
        ::poll(nullptr, 0, 1);
    }
    return false;
}

// Reads `fd` to its end in pieces of `piece` bytes, blocking for each.
inline std::string ReadSlowly(int fd, std::size_t piece) {
    std::string got;
    std::string buf(piece, '\0');
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return got;
        got.append(buf.data(), static_cast<std::size_t>(n));
    }
}

// A pipe of one page, so that a screen fills it many times over.
inline bool SmallPipe(int p[2], int* capacity) {
    if (::pipe(p) != 0) return false;
    ::fcntl(p[1], F_SETPIPE_SZ, 4096);
    *capacity = ::fcntl(p[1], F_GETPIPE_SZ);
    return *capacity > 0;
}

}  // namespace test_support
