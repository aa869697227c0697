// Output reaches its descriptor whole: the real POSIX port writing into a pipe
// that a slow reader drains, with the pipe non-blocking and with a signal
// breaking into a blocked write.
#include "term_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "child_watch.hpp"

namespace {

using namespace test_support;

// A screenful and more of bytes that differ from their neighbours, so that a
// lost or repeated piece shows.
std::string Screen(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('!' + (i * 7 + i / 251) % 94);
    return s;
}

// A child whose descriptor 1 is the pipe's writing end: it runs `body` and
// ends with the status `body` returns. The parent keeps only the reading end.
template <class Body>
pid_t WriterChild(int p[2], Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(p[0]);
        if (::dup2(p[1], 1) < 0) ::_exit(10);
        ::close(p[1]);
        ::_exit(body());
    }
    ::close(p[1]);
    return pid;
}

TEST(PosixPortWrite, NonBlockingPipeReadSlowlyGetsEveryByte) {
    int p[2];
    int capacity = 0;
    ASSERT_TRUE(SmallPipe(p, &capacity));
    const std::string screen = Screen(200000);
    const pid_t pid = WriterChild(p, [&] {
        ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        const long n = platform::Port().Write(screen.data(), screen.size());
        return n == static_cast<long>(screen.size()) ? 0 : 1;
    });
    ASSERT_GE(pid, 0);
    // Nothing is read before the writer has met the full pipe and waits.
    int status = 0;
    bool ended = false;
    if (SeesSystemCalls()) {
        EXPECT_TRUE(WaitChild(pid, &status, &ended, [&] { return IsPoll(BlockedIn(pid, nullptr)); }));
    }
    const std::string got = ReadSlowly(p[0], 100);
    ::close(p[0]);
    if (!ended) {
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(got.size(), screen.size());
    EXPECT_TRUE(got == screen);
}

volatile sig_atomic_t g_interrupted = 0;
void NoteInterrupt(int) { g_interrupted = 1; }

TEST(PosixPortWrite, SignalDuringABlockedWriteLosesNothing) {
    if (!SeesSystemCalls()) GTEST_SKIP() << "the child's system calls cannot be seen here";
    int p[2];
    int capacity = 0;
    ASSERT_TRUE(SmallPipe(p, &capacity));
    const std::string fill(static_cast<std::size_t>(capacity), '.');
    const std::string screen = Screen(50000);
    const pid_t pid = WriterChild(p, [&] {
        struct sigaction sa {};
        sa.sa_handler = NoteInterrupt;
        sa.sa_flags = 0;  // no SA_RESTART: the blocked write ends with EINTR
        ::sigaction(SIGUSR1, &sa, nullptr);
        // The pipe full before the port writes: its write blocks having taken nothing.
        if (::write(1, fill.data(), fill.size()) != static_cast<ssize_t>(fill.size())) return 11;
        const long n = platform::Port().Write(screen.data(), screen.size());
        return n != static_cast<long>(screen.size()) ? 1 : g_interrupted ? 0 : 12;
    });
    ASSERT_GE(pid, 0);
    int status = 0;
    bool ended = false;
    ASSERT_TRUE(WaitChild(pid, &status, &ended, [&] {
        long fd = -1;
        return BlockedIn(pid, &fd) == SYS_write && fd == 1;
    }));
    if (!ended) ::kill(pid, SIGUSR1);
    const std::string got = ReadSlowly(p[0], 1000);
    ::close(p[0]);
    if (!ended) {
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(got.size(), fill.size() + screen.size());
    EXPECT_TRUE(got == fill + screen);
}

}  // namespace
