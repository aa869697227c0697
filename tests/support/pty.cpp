/*
 * Opens both sides of a pseudo-terminal pair, forks a child onto the slave side and gathers what
 * arrives at a descriptor until an expected ending. The constructor reports failure only by
 * leaving a descriptor at -1, so ok() belongs before ForkOnSlave.
 */
#include "pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

namespace test_support {

Pty::Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    const char* name = ::ptsname(master);
    if (name == nullptr) return;
    slave_name = name;
    slave = ::open(name, O_RDWR | O_NOCTTY);
}

Pty::~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
}

pid_t Pty::ForkOnSlave() const {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        ::close(master);
        if (::dup2(slave, 0) < 0 || ::dup2(slave, 1) < 0) ::_exit(10);
    }
    return pid;
}

std::string ReadUntil(int fd, const std::string& end) {
    std::string got;
    // The size test comes first: while fewer bytes than `end` holds have come, the unsigned
    // subtraction after it would wrap.
    while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) break;
        char buf[64];
        ssize_t n = ::read(fd, buf, sizeof buf);
        // End of file and a read error both end the wait, and the caller gets what came before.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace test_support
