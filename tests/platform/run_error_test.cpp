#include "run_error.hpp"

#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "term_port.hpp"
#include "terminal.hpp"

namespace {

const std::string kHex = "[0-9A-F]{" + std::to_string(sizeof(void*) * 2) + "}";

// Fails here, so the report's address must lie inside this function.
__attribute__((noinline)) void FailHere(int code) { platform::RunError(code); }

// Runs `body` in a child whose standard error is captured; returns what it
// wrote and its wait status.
template <typename Body>
std::string RunChild(Body body, int* status) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        body();
        _exit(250);  // not reached when the body ends the program
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    waitpid(pid, status, 0);
    return out;
}

std::uintptr_t ParseHex(const std::string& s) {
    return static_cast<std::uintptr_t>(std::stoull(s, nullptr, 16));
}

TEST(RunError, ReportLayoutAndExitStatus) {
    GTEST_FLAG_SET(death_test_style, "fast");
    // Header, at least one frame line, an empty line, nothing else.
    EXPECT_EXIT(platform::RunError(7), ::testing::ExitedWithCode(7),
                "^Runtime error 7 at \\$" + kHex + "\n(  \\$" + kHex + "\n)+\n$");
    EXPECT_EXIT(platform::RunError(203), ::testing::ExitedWithCode(203), "^Runtime error 203 at \\$");
}

TEST(RunError, AddressIsTheCallSiteAndStartsTheBacktrace) {
    int status = 0;
    std::string out = RunChild([] { FailHere(9); }, &status);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 9);

    std::istringstream in(out);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << out;
    const std::string head = "Runtime error 9 at $";
    ASSERT_EQ(lines[0].substr(0, head.size()), head) << out;
    const std::string at = lines[0].substr(head.size());
    EXPECT_EQ(at.size(), sizeof(void*) * 2);
    EXPECT_EQ(at.find_first_not_of("0123456789ABCDEF"), std::string::npos) << at;
    EXPECT_EQ(lines[1], "  $" + at) << out;  // the backtrace starts at the call site
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 3 + sizeof(void*) * 2) << lines[i];
        EXPECT_EQ(lines[i].substr(0, 3), "  $") << lines[i];
    }
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(out.back(), '\n');

    // Inside FailHere, not inside the report's own code.
    const std::uintptr_t fn = reinterpret_cast<std::uintptr_t>(&FailHere) & ~std::uintptr_t{1};
    const std::uintptr_t addr = ParseHex(at);
    EXPECT_GT(addr, fn);
    EXPECT_LT(addr, fn + 512);
}

TEST(RunError, GivenAddressIsPrintedInUpperCaseHex) {
    GTEST_FLAG_SET(death_test_style, "fast");
    const std::string digits = sizeof(void*) == 8 ? "0000000000ABCDEF" : "00ABCDEF";
    EXPECT_EXIT(platform::RunErrorAt(5, reinterpret_cast<const void*>(std::uintptr_t{0xABCDEF})),
                ::testing::ExitedWithCode(5), "^Runtime error 5 at \\$" + digits + "\n  \\$");
}

// Logs what reaches the terminal, on standard error where the report goes,
// so the order of flush, restore and report can be seen.
class LogPort final : public platform::TermPort {
public:
    termios saved{};
    bool starting = true;  // quiet, and a terminal, while the start-up runs

    long Write(const void* buf, std::size_t n) override {
        if (!starting) {
            Log("[out:");
            Log(std::string(static_cast<const char*>(buf), n));
            Log("]");
        }
        return static_cast<long>(n);
    }
    int GetAttr(termios* t) override {
        *t = saved;
        return 0;
    }
    int SetAttr(const termios& t) override {
        if (!starting)
            Log(t.c_lflag == saved.c_lflag && t.c_iflag == saved.c_iflag ? "[restored]" : "[other]");
        return 0;
    }
    long Read(void*, std::size_t) override { return 0; }
    int WaitInput(int) override { return 0; }
    void Sleep(int) override {}
    bool IsTerminal() override { return starting; }

private:
    static void Log(const std::string& s) {
        if (write(2, s.data(), s.size()) < 0) _exit(251);
    }
};

TEST(RunError, FlushesThenRestoresTerminalThenReports) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            static LogPort port;
            port.saved.c_iflag = ICRNL | IXON;
            port.saved.c_lflag = ECHO | ICANON | ISIG;
            static platform::ScopedPort scoped(port);
            platform::ResetTerminalStateForTest();
            platform::TerminalStartup();  // saves `saved`, applies raw
            port.starting = false;        // from now on not a terminal: output is buffered
            platform::StdWrite("pending");
            platform::RunError(3);
        },
        ::testing::ExitedWithCode(3), "^\\[out:pending\\]\\[restored\\]Runtime error 3 at \\$" + kHex + "\n");
}

TEST(RunError, CheckIOReportsThePendingCode) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            platform::File f;
            f.Close();  // not open: 103
            platform::CheckIO();
        },
        ::testing::ExitedWithCode(103), "^Runtime error 103 at \\$" + kHex + "\n  \\$" + kHex + "\n");
}

}  // namespace
