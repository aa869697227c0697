// Real terminals for the tests: a fresh pseudo-terminal pair and a child on
// its slave side, reading the master side until an expected end, and
// comparing terminal settings.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

namespace test_support {

// A fresh pseudo-terminal, both sides open in this process without becoming
// its controlling terminal, closed again when the object goes.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string slave_name;

    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master >= 0 && slave >= 0; }

    // Forks a child whose descriptors 0 and 1 are the slave side: 0 in the
    // child, the child's pid (or -1) in the parent. The child has the master
    // closed and ends with 10 when the slave cannot be made its descriptors;
    // should it hang, an alarm ends it after 20 s instead of stalling the test.
    pid_t ForkOnSlave() const;
};

// Reads from `fd` until what came ends with `end`, or nothing more comes for
// a long while (a broken child must fail the test, not hang it).
std::string ReadUntil(int fd, const std::string& end);

// The two settings agree in every flag, control character and speed.
bool SameSettings(const termios& a, const termios& b);

}  // namespace test_support
