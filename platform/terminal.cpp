#include "terminal.hpp"

#include "term_port.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 25;
// The whole cursor report is waited for at most this long: a line that keeps
// sending other bytes cannot hold the start-up.
constexpr int kReportWaitMs = 1000;
// The cursor report is short; what a terminal sends beyond this is read and
// dropped so a chattering line cannot grow memory.
constexpr int kReportMax = 64;
constexpr std::size_t kStdBufSize = 4096;

int g_width = kDefaultWidth;
int g_height = kDefaultHeight;
bool g_started = false;
bool g_prepared = false;
termios g_saved{};

// Plain storage: nothing here has a destructor that could run at exit.
char g_std_buf[kStdBufSize];
std::size_t g_std_len = 0;

// What a stop signal's handler gives back: set once g_saved holds the
// settings found, and once descriptor 1 was found a terminal.
volatile sig_atomic_t g_stop_restores = 0;
volatile sig_atomic_t g_stop_resets_colour = 0;

// The signals that stop the program from outside (a terminal's kill, a
// timeout, a hang-up; keys cannot, the keyboard being raw).
constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// How long a stop signal waits, at each try, for the terminal to take the
// colour reset, and how many tries it makes.
constexpr int kStopWriteWaitMs = 100;
constexpr int kStopWriteTries = 5;

// Writes what descriptor 1 takes of `n` bytes while it becomes writable
// within the wait of each try: a terminal that has stopped reading (a
// suspended ssh client, a frozen window) must not keep a stop signal from
// ending the program.
void WriteWhileTaken(const char* p, std::size_t n) {
    for (int tries = 0; n > 0 && tries < kStopWriteTries; ++tries) {
        pollfd out{1, POLLOUT, 0};
        if (::poll(&out, 1, kStopWriteWaitMs) == 0) return;
        if ((out.revents & POLLOUT) == 0) continue;
        const ssize_t w = ::write(1, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
}

// Gives the terminal back as the run-time error report does, resets the
// colours, and ends by the same signal so the parent sees it. Only calls
// that are safe in a handler: tcsetattr, write, poll, signal, raise,
// sigprocmask. What the screen writer still holds is dropped.
void OnStopSignal(int sig) {
    if (g_stop_restores) ::tcsetattr(1, TCSANOW, &g_saved);
    static const char kReset[] = "\x1b[0m";
    if (g_stop_resets_colour) WriteWhileTaken(kReset, sizeof kReset - 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // held back until the signal is let through below
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::_exit(128 + sig);  // not reached: the default action ends the program
}

// The port writes whole; the results of terminal writes are ignored.
void WriteAll(const char* p, std::size_t n) { Port().Write(p, n); }

void Put(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        std::size_t room = kStdBufSize - g_std_len;
        std::size_t take = n < room ? n : room;
        std::memcpy(g_std_buf + g_std_len, p, take);
        g_std_len += take;
        p += take;
        n -= take;
        if (g_std_len == kStdBufSize) StdFlush();
    }
}

// The column of a cursor report ESC "[" row ";" column "R" found at the end
// of `reply`, or 0 when the reply holds no such report. Bytes before the
// last ESC (keys typed ahead) are passed over.
int ReportedColumn(const char* reply, int len) {
    int start = -1;
    for (int i = 0; i + 1 < len; ++i) {
        if (reply[i] == '\x1b' && reply[i + 1] == '[') start = i + 2;
    }
    if (start < 0) return 0;
    int i = start;
    while (i < len && reply[i] >= '0' && reply[i] <= '9') ++i;
    if (i >= len || reply[i] != ';') return 0;
    ++i;
    int column = 0;
    int digits = 0;
    while (i < len && reply[i] >= '0' && reply[i] <= '9') {
        if (column < 10000) column = column * 10 + (reply[i] - '0');
        ++digits;
        ++i;
    }
    if (digits == 0 || i >= len || reply[i] != 'R') return 0;
    return column;
}

// Reads the cursor report up to its "R", the end of its second, or a read
// that gives 0 or fails; returns the column it gave (0 for none).
int ReadCursorReport() {
    TermPort& port = Port();
    const std::int64_t deadline = port.NowMs() + kReportWaitMs;
    char reply[kReportMax];
    int len = 0;
    for (;;) {
        const std::int64_t left = deadline - port.NowMs();
        if (left < 0 || port.WaitInput(static_cast<int>(left)) != 1) break;
        char c;
        if (port.Read(&c, 1) != 1) break;
        if (len < kReportMax) reply[len++] = c;
        if (c == 'R') break;
    }
    return ReportedColumn(reply, len);
}

}  // namespace

void TerminalStartup() {
    // A second start would save the raw setting as the one to restore.
    if (g_started) return;
    g_started = true;
    g_width = kDefaultWidth;
    g_height = kDefaultHeight;

    TermPort& port = Port();
    if (!port.IsTerminal()) return;
    g_stop_resets_colour = 1;

    int cols = 0;
    int rows = 0;
    if (port.GetWindowSize(&cols, &rows) == 0) {
        if (cols > 0) g_width = cols;
        if (rows > 0) g_height = rows;
    }

    termios t{};
    if (port.GetAttr(&t) == 0) {
        g_saved = t;
        g_prepared = true;
        // A handler that runs from here on finds the settings whole.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_stop_restores = 1;
        termios raw = t;
        cfmakeraw(&raw);
        port.SetAttr(raw);
    }

    static const char kAskCursor[] = "\x1b[6n";
    static const char kHome[] = "\x1b[H";
    static const char kNormal[] = "\x1b[m";
    // The answer comes back on standard input: asked only when that is a
    // terminal too, or it would reach whatever reads the terminal next.
    int column = 0;
    if (port.IsInputTerminal()) {
        WriteAll(kAskCursor, sizeof kAskCursor - 1);
        column = ReadCursorReport();
    }
    if (column < 1) WriteAll(kHome, sizeof kHome - 1);
    WriteAll(kNormal, sizeof kNormal - 1);
}

void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    // One handler at a time: a second stop signal waits for the first to end the program.
    ::sigemptyset(&sa.sa_mask);
    for (int sig : kStopSignals) ::sigaddset(&sa.sa_mask, sig);
    for (int sig : kStopSignals) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction found {};
        if (::sigaction(sig, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
}

int TerminalWidth() { return g_width; }
int TerminalHeight() { return g_height; }
bool TerminalPrepared() { return g_prepared; }

void TerminalRestore() {
    StdFlush();
    if (g_prepared) Port().SetAttr(g_saved);
}

void Halt(int code) {
    TerminalRestore();
    ::_exit(code);
}

void StdWrite(std::string_view bytes) {
    Put(bytes);
    if (Port().IsTerminal()) StdFlush();
}

void StdWriteLn(std::string_view bytes) {
    Put(bytes);
    Put("\n");
    if (Port().IsTerminal()) StdFlush();
}

void StdFlush() {
    std::size_t n = g_std_len;
    g_std_len = 0;
    if (n > 0) WriteAll(g_std_buf, n);
}

void ResetTerminalStateForTest() {
    g_width = kDefaultWidth;
    g_height = kDefaultHeight;
    g_started = false;
    g_prepared = false;
    g_stop_restores = 0;
    g_stop_resets_colour = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_saved = termios{};
    g_std_len = 0;
}

}  // namespace platform
