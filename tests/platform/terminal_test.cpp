/*
 * Checks how a program prepares its terminal at start, puts it back at the end and writes its
 * standard output. The first half runs in-process against a RecordingPort, which supplies scripted
 * input and its own millisecond clock and keeps what was written, set and waited for. The second
 * half forks children onto real pseudo-terminals and files, where the parent plays the terminal's
 * part or reads back the file. The terminal state belongs to the process and start-up acts once
 * until a reset, so the fixture and each forked child reset it before using it.
 */
#include "terminal.hpp"

#include "pty.hpp"
#include "temp_dir.hpp"
#include "term_port.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::RecordingPort;
using test_support::Pty;
using test_support::ReadUntil;
using test_support::SameSettings;

// Terminals answer this request with ESC "[" row ";" column "R" on their input, which is why the
// scripted input below has that form. kHome moves the cursor to the top left and kNormal resets
// the text attributes.
const std::string kAsk = "\x1b[6n";
const std::string kHome = "\x1b[H";
const std::string kNormal = "\x1b[m";

// Takes its argument by value because cfmakeraw edits in place: the caller's `found` stays as it
// was for the later comparison with the restored settings.
termios RawOf(termios t) {
    cfmakeraw(&t);
    return t;
}

// ------------------------------------------------------------ recording port

class TerminalTest : public testing::Test {
protected:
    // Both resets run while port_ is installed, since scoped_ is built before SetUp and destroyed
    // after TearDown. Without them the saved settings, the sizes or buffered text of one test
    // would reach the next.
    void SetUp() override { platform::ResetTerminalStateForTest(); }
    void TearDown() override { platform::ResetTerminalStateForTest(); }

    // Must stay declared before scoped_, which is constructed with a reference to it. Members are
    // destroyed in reverse order, so the port outlives its installation.
    RecordingPort port_;
    platform::ScopedPort scoped_{port_};
};

// The 132x50 window and the waiting report are bait: had start-up measured or read anything, the
// size would not be 80x25 and ReadCalls would not be 0. The restore has no saved settings, so it
// must set none.
TEST_F(TerminalTest, NothingHappensWhenOutputIsNotATerminal) {
    port_.SetTerminal(false);
    port_.SetWindowSize(132, 50);
    port_.AddInput("\x1b[1;1R");
    platform::TerminalStartup();
    EXPECT_TRUE(port_.Chunks().empty());
    EXPECT_TRUE(port_.SetAttrCalls().empty());
    EXPECT_EQ(port_.ReadCalls(), 0u);
    EXPECT_TRUE(port_.Waits().empty());
    EXPECT_EQ(platform::TerminalWidth(), 80);
    EXPECT_EQ(platform::TerminalHeight(), 25);
    EXPECT_FALSE(platform::TerminalPrepared());
    platform::TerminalRestore();
    EXPECT_TRUE(port_.SetAttrCalls().empty());
}

// A zero replaces only its own dimension, so 0x30 gives 80x30 and 100x0 gives 100x25. A failing
// request replaces both, even though the port was given 100x30.
TEST_F(TerminalTest, WindowSizeFallsBackPerDimension) {
    struct Case {
        int cols, rows;
        bool fail;
        int width, height;
    };
    const Case cases[] = {
        {100, 30, false, 100, 30}, {0, 30, false, 80, 30},  {100, 0, false, 100, 25},
        {0, 0, false, 80, 25},     {100, 30, true, 80, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows << (c.fail ? " failing" : ""));
        // Start-up does nothing the second time, so without this reset each later case would still
        // see the first case's 100x30.
        platform::ResetTerminalStateForTest();
        port_.SetWindowSize(c.cols, c.rows, c.fail);
        port_.AddInput("\x1b[1;1R");
        platform::TerminalStartup();
        EXPECT_EQ(platform::TerminalWidth(), c.width);
        EXPECT_EQ(platform::TerminalHeight(), c.height);
    }
}

TEST_F(TerminalTest, RawAtOnceThenTheFoundSettingsComeBack) {
    termios found{};
    // Taken before start-up, because afterwards the port holds the raw settings.
    ASSERT_EQ(port_.GetAttr(&found), 0);
    port_.AddInput("\x1b[3;1R");
    platform::TerminalStartup();
    EXPECT_TRUE(platform::TerminalPrepared());
    ASSERT_EQ(port_.SetAttrCalls().size(), 1u);
    EXPECT_TRUE(SameSettings(port_.SetAttrCalls()[0], RawOf(found)));

    platform::TerminalRestore();
    ASSERT_EQ(port_.SetAttrCalls().size(), 2u);
    EXPECT_TRUE(SameSettings(port_.Settings(), found));
    platform::TerminalRestore();  // a second exit step changes nothing
    EXPECT_TRUE(SameSettings(port_.Settings(), found));
}

// With no settings to return to, raw mode is not entered either, and the restore must not write
// settings it never got. The cursor question does not depend on them: it still goes out, and the
// answer's column 4 makes kHome unnecessary.
TEST_F(TerminalTest, FailingSettingsRequestSavesNothing) {
    port_.FailGetAttr();
    port_.AddInput("\x1b[3;4R");
    platform::TerminalStartup();
    EXPECT_FALSE(platform::TerminalPrepared());
    EXPECT_TRUE(port_.SetAttrCalls().empty());
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{kAsk, kNormal}));
    platform::TerminalRestore();
    EXPECT_TRUE(port_.SetAttrCalls().empty());
}

// A start-up that ran twice would find the raw settings and save those as the ones to return to;
// the last check would then fail. The two chunks are the question and kNormal of the first run.
TEST_F(TerminalTest, SecondStartupDoesNothing) {
    termios found{};
    ASSERT_EQ(port_.GetAttr(&found), 0);
    port_.AddInput("\x1b[3;1R");
    platform::TerminalStartup();
    platform::TerminalStartup();
    EXPECT_EQ(port_.SetAttrCalls().size(), 1u);
    EXPECT_EQ(port_.Chunks().size(), 2u);
    platform::TerminalRestore();
    EXPECT_TRUE(SameSettings(port_.Settings(), found));
}

// The report and "zz" arrive in one chunk, so start-up must not take more than it needs: bytes
// read past the "R" would be lost to the program.
TEST_F(TerminalTest, ReadingStopsAtTheReportsEnd) {
    port_.AddInput("\x1b[2;3Rzz");
    platform::TerminalStartup();
    char rest[8];
    EXPECT_EQ(port_.Read(rest, sizeof rest), 2);  // keys after the report stay queued
    EXPECT_EQ(std::string(rest, 2), "zz");
}

// The reply as scripted chunks (bytes, arrival ms), and what start-up does.
struct ReportCase {
    // `home` says whether kHome is expected after the question, and `now_after` is the port's
    // clock in milliseconds when start-up returns: 0 if it never had to wait, 1000 if it used up
    // the whole second.
    const char* name;
    std::vector<std::pair<std::string, std::int64_t>> input;
    bool fail_read;
    bool home;
    std::int64_t now_after;
};

// kHome is left out only when a complete report with a column of at least 1 arrives by 1000 ms. A
// missing row does no harm, and a key before the report is skipped. Bytes that are no report use
// up the second, while a failing read gives up at once, with the clock still at 0.
TEST_F(TerminalTest, CursorReport) {
    const std::vector<ReportCase> cases = {
        {"column 80", {{"\x1b[24;80R", 0}}, false, false, 0},
        {"column 1", {{"\x1b[1;1R", 0}}, false, false, 0},
        {"column 0", {{"\x1b[5;0R", 0}}, false, true, 0},
        {"no column", {{"\x1b[5R", 0}}, false, true, 0},
        {"no row", {{"\x1b[;7R", 0}}, false, false, 0},
        {"no answer", {}, false, true, 1000},
        {"answer after the wait", {{"\x1b[1;1R", 1001}}, false, true, 1000},
        {"answer within the wait", {{"\x1b[1;1R", 1000}}, false, false, 1000},
        {"whole report within the second", {{"\x1b[12", 400}, {";5R", 1000}}, false, false, 1000},
        {"report ends after the second", {{"\x1b[12", 400}, {";5R", 1001}}, false, true, 1000},
        {"report broken off", {{"\x1b[12", 0}, {";5R", 1500}}, false, true, 1000},
        {"key typed ahead", {{"q\x1b[3;7R", 0}}, false, false, 0},
        {"garbage", {{"abc", 0}}, false, true, 1000},
        {"failing read", {{"\x1b[3;7R", 0}}, true, true, 0},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetTerminalStateForTest();
        // A port of its own for each case starts the clock at 0 and keeps bytes left unread by one
        // case, such as a late ";5R", out of the next.
        RecordingPort port;
        platform::ScopedPort scoped(port);
        for (const auto& [bytes, at] : c.input) port.AddInput(bytes, at);
        if (c.fail_read) port.FailNextRead();
        platform::TerminalStartup();
        std::vector<std::string> expected{kAsk};
        if (c.home) expected.push_back(kHome);
        expected.push_back(kNormal);
        EXPECT_EQ(port.Chunks(), expected);
        EXPECT_EQ(port.Now(), c.now_after);
        // Each wait is what is left of the one second.
        ASSERT_FALSE(port.Waits().empty());
        // The first wait gets the full second. When "\x1b[12" comes at 400 ms, 600 ms are left for
        // the rest; the loop only bounds each wait, and `now_after` pins the total.
        EXPECT_EQ(port.Waits().front(), 1000);
        for (int w : port.Waits()) EXPECT_LE(w, 1000);
    }
}

// Bytes that never make a report (a program piping into the terminal's
// input): start-up ends when the second is over and leaves the rest unread.
TEST_F(TerminalTest, InputWithoutAnEndGivesUpAfterOneSecond) {
    for (int at = 0; at <= 5000; at += 10) port_.AddInput("y\n", at);
    platform::TerminalStartup();
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{kAsk, kHome, kNormal}));
    EXPECT_EQ(port_.Now(), 1000);
    char next[4];
    // Chunks arrive every 10 ms and those up to 1000 ms were used up, so this read has to wait for
    // the one at 1010 and moves the clock there.
    ASSERT_EQ(port_.Read(next, sizeof next), 2);
    EXPECT_EQ(port_.Now(), 1010);  // the first chunk after the second is still there
}

// The answer would come back to whatever reads the terminal after the
// program: with standard input no terminal, nothing is asked nor read.
TEST_F(TerminalTest, NoQuestionWhenInputIsNotATerminal) {
    termios found{};
    ASSERT_EQ(port_.GetAttr(&found), 0);
    // Only the input side changes. Output is still a terminal, so raw mode is still set, and kHome
    // is sent unasked because the column cannot be learnt. The queued report would have suppressed
    // kHome if it had been read.
    port_.SetInputTerminal(false);
    port_.AddInput("\x1b[3;1R");
    platform::TerminalStartup();
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{kHome, kNormal}));
    EXPECT_EQ(port_.ReadCalls(), 0u);
    EXPECT_TRUE(port_.Waits().empty());
    EXPECT_TRUE(platform::TerminalPrepared());
    ASSERT_EQ(port_.SetAttrCalls().size(), 1u);
    EXPECT_TRUE(SameSettings(port_.SetAttrCalls()[0], RawOf(found)));
}

// Four calls give three chunks: the line feed travels in the same write as its text, and an empty
// string causes no write.
TEST_F(TerminalTest, StdWriteOnATerminalWritesEachCallAtOnce) {
    platform::StdWrite("ab");
    platform::StdWriteLn("cd");
    platform::StdWrite("");
    platform::StdWrite("\a");
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{"ab", "cd\n", "\a"}));
}

// The second half shows that the restore also flushes, although start-up never ran here and no
// settings were saved.
TEST_F(TerminalTest, StdWriteToAFileIsBufferedUntilFlushOrExitStep) {
    port_.SetTerminal(false);
    platform::StdWrite("ab");
    platform::StdWriteLn("cd");
    EXPECT_TRUE(port_.Chunks().empty());
    platform::StdFlush();
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{"abcd\n"}));
    port_.ClearOutput();
    platform::StdWrite("ef");
    platform::TerminalRestore();
    EXPECT_EQ(port_.Chunks(), (std::vector<std::string>{"ef"}));
    platform::StdFlush();  // nothing left
    EXPECT_EQ(port_.Chunks().size(), 1u);
}

TEST_F(TerminalTest, StdWriteWritesAFullBufferOut) {
    port_.SetTerminal(false);
    std::string text(5000, 'x');
    // Marks the last byte of the 4096-byte buffer, so a split one byte early or late shows in the
    // first chunk. The flush then writes the other 904 bytes.
    text[4095] = 'L';
    platform::StdWrite(text);
    ASSERT_EQ(port_.Chunks().size(), 1u);
    EXPECT_EQ(port_.Chunks()[0], text.substr(0, 4096));
    platform::StdFlush();
    ASSERT_EQ(port_.Chunks().size(), 2u);
    EXPECT_EQ(port_.Output(), text);
}

TEST_F(TerminalTest, ResetDropsBufferedOutput) {
    port_.SetTerminal(false);
    platform::StdWrite("lost");
    platform::ResetTerminalStateForTest();
    platform::StdFlush();
    EXPECT_TRUE(port_.Chunks().empty());
}

// ------------------------------------------------------------ real descriptors

struct ChildReport {
    // Crosses the pipe as raw bytes, so the members must stay plain values; a pointer or string
    // from the child would mean nothing in the parent.
    int width = 0;
    int height = 0;
    int prepared = 0;
};

// Keeps the ways of ending apart in one number: 0 to 255 is an exit status, 1000 plus the signal a
// killed child (SIGKILL, 9, gives 1009), and -1 a failed wait.
int WaitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct PtyCase {
    // `cols` and `rows` are what the kernel is told, `width` and `height` what the program must
    // make of them: 0 columns become 80.
    unsigned short cols, rows;
    std::string answer;
    bool home;
    int width, height;
};

TEST(TerminalOnPty, PreparesAndRestoresARealTerminal) {
    const PtyCase cases[] = {
        {100, 30, "\x1b[30;1R", false, 100, 30},
        {0, 40, "\x1b[5;0R", true, 80, 40},
    };
    for (const PtyCase& c : cases) {
        SCOPED_TRACE(c.width);
        Pty pty;
        ASSERT_TRUE(pty.ok());
        winsize ws{};
        ws.ws_col = c.cols;
        ws.ws_row = c.rows;
        ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &ws), 0);
        // Settings of our own, so restoring cannot pass by landing on defaults.
        termios found{};
        ASSERT_EQ(tcgetattr(pty.slave, &found), 0);
        found.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
        found.c_iflag |= IUTF8;
        found.c_cc[VERASE] = 8;
        found.c_cc[VMIN] = 3;
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &found), 0);
        // Read back because tcsetattr reports success even if only some of the changes took
        // effect; the comparisons need what the terminal really holds.
        ASSERT_EQ(tcgetattr(pty.slave, &found), 0);

        // The child's standard output is the terminal under test, so its findings need a channel
        // of their own.
        int report_pipe[2];
        ASSERT_EQ(pipe(report_pipe), 0);
        pid_t pid = pty.ForkOnSlave();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(report_pipe[0]);
            platform::ResetTerminalStateForTest();
            platform::TerminalStartup();
            ChildReport r{platform::TerminalWidth(), platform::TerminalHeight(),
                          platform::TerminalPrepared() ? 1 : 0};
            platform::TerminalRestore();
            bool sent = write(report_pipe[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
            // _exit rather than exit, so that the copy of the test program in the child does not
            // run exit handlers or flush stdio buffers inherited from the parent.
            _exit(sent ? 0 : 2);
        }
        // With the parent's writing end closed, a child that dies early makes the read below
        // return 0 instead of blocking.
        close(report_pipe[1]);

        // Also the meeting point with the child: having asked, it waits up to a second for the
        // answer, which leaves time to look at the settings before they are restored.
        EXPECT_EQ(ReadUntil(pty.master, kAsk), kAsk);
        // The raw setting is in force before the question goes out.
        termios during{};
        ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
        EXPECT_TRUE(SameSettings(during, RawOf(found)));
        // Keys typed after the report must survive the restore (TCSANOW).
        const std::string typed = c.answer + "zz";
        ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        EXPECT_EQ(ReadUntil(pty.master, kNormal), c.home ? kHome + kNormal : kNormal);

        ChildReport r;
        EXPECT_EQ(read(report_pipe[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
        close(report_pipe[0]);
        EXPECT_EQ(WaitExit(pid), 0);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.prepared, 1);

        termios after{};
        ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
        EXPECT_TRUE(SameSettings(after, found));
        EXPECT_EQ(ReadUntil(pty.slave, "zz"), "zz");
    }
}

// A child that starts up on the slave side and restores; its pid.
pid_t StartUpInChild(const Pty& pty, bool input_from_null) {
    pid_t pid = pty.ForkOnSlave();
    if (pid == 0) {
        if (input_from_null) {
            // Only descriptor 0 is replaced; 1 stays the terminal. Status 11 tells a failed
            // preparation from a failure of start-up itself.
            int null = open("/dev/null", O_RDONLY);
            if (null < 0 || dup2(null, 0) < 0) _exit(11);
        }
        platform::ResetTerminalStateForTest();
        platform::TerminalStartup();
        platform::TerminalRestore();
        _exit(0);
    }
    return pid;
}

// Standard input keeps sending bytes that are no report (as `yes` piped in
// would): start-up still ends, with the fallback to ESC "[H".
TEST(TerminalOnPty, EndlessInputWithoutAReportEndsTheStartup) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // No echo before the start nor after the restore, whenever the last
    // byte typed arrives: all that comes back is start-up's.
    termios quiet{};
    ASSERT_EQ(tcgetattr(pty.slave, &quiet), 0);
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &quiet), 0);
    pid_t pid = StartUpInChild(pty, false);
    ASSERT_GE(pid, 0);
    EXPECT_EQ(ReadUntil(pty.master, kAsk), kAsk);
    std::string got;
    const std::string want = kHome + kNormal;
    // Types one byte per pass and collects what comes back until the fallback appears. Each pass
    // waits at most 1 ms for output, and the pass limit ends the typing if the fallback never
    // comes.
    for (int i = 0; i < 20000 && got.find(want) == std::string::npos; ++i) {
        if (write(pty.master, "y", 1) != 1) break;
        pollfd p{pty.master, POLLIN, 0};
        if (poll(&p, 1, 1) == 1) {
            char buf[64];
            ssize_t n = read(pty.master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(WaitExit(pid), 0);
}

// Standard output a terminal but standard input not: the question is never
// sent, so no answer can reach the shell after the program.
TEST(TerminalOnPty, InputNotATerminalIsNeverAsked) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    pid_t pid = StartUpInChild(pty, true);
    ASSERT_GE(pid, 0);
    // Compares everything read up to kNormal, so a question sent first would show up in front of
    // kHome.
    EXPECT_EQ(ReadUntil(pty.master, kNormal), kHome + kNormal);
    EXPECT_EQ(WaitExit(pid), 0);
}

// A child whose standard output is a fresh temporary file runs `body`;
// returns its exit status and what the file holds.
template <typename Body>
std::pair<int, std::string> RunWithOutputToFile(Body body) {
    // Belongs to the parent: the child leaves through _exit, which runs no destructors, and the
    // file's contents are read before this goes out of scope.
    test_support::TempDir dir("tessar_terminal_");
    const std::string path = dir.Path("out");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return {-1, ""};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        close(fd);
        platform::ResetTerminalStateForTest();
        body();
        // Reached only if `body` returns. The bodies below end the child with a status of their
        // own, so a Halt that came back would show as 0 instead of 7.
        _exit(0);
    }
    close(fd);
    // A failed fork must not reach WaitExit, since waitpid with -1 waits for any child.
    int status = pid < 0 ? -1 : WaitExit(pid);
    return {status, test_support::ReadAll(path)};
}

TEST(TerminalOnFile, NothingIsWrittenAtStartup) {
    auto [status, content] = RunWithOutputToFile([] {
        platform::TerminalStartup();
        bool as_file = !platform::TerminalPrepared() && platform::TerminalWidth() == 80 &&
                       platform::TerminalHeight() == 25;
        platform::TerminalRestore();
        _exit(as_file ? 0 : 3);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(content, "");
}

// Only descriptor 1 decides: a terminal on standard input is neither
// measured, changed, asked nor read.
TEST(TerminalOnFile, TerminalOnInputIsLeftAlone) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios found{};
    ASSERT_EQ(tcgetattr(pty.slave, &found), 0);
    // The line feed matters: in canonical mode the slave's input becomes readable only once the
    // line is complete, so without it a stray read could find nothing to take.
    const std::string typed = "\x1b[1;1R\n";  // would pass for a cursor report
    ASSERT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const int slave = pty.slave;
    auto [status, content] = RunWithOutputToFile([slave] {
        dup2(slave, 0);
        platform::TerminalStartup();
        platform::TerminalRestore();
        _exit(platform::TerminalPrepared() ? 3 : 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(content, "");
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameSettings(after, found));
    EXPECT_EQ(ReadUntil(pty.slave, "R\n"), typed);  // nothing was read
}

// Output to a file is buffered and the body neither flushes nor restores, so the text can reach
// the file only through Halt.
TEST(TerminalOnFile, HaltWritesOutTheTextOutputAndExitsWithItsCode) {
    auto [status, content] = RunWithOutputToFile([] {
        platform::TerminalStartup();
        platform::StdWrite("bye");
        platform::StdWriteLn(", world");
        platform::Halt(7);
    });
    EXPECT_EQ(status, 7);
    EXPECT_EQ(content, "bye, world\n");
}

}  // namespace
