/*
 * Sends terminal traffic through one global port pointer, which starts at a static PosixPort and
 * which ScopedPort swaps and puts back. The POSIX port turns its calls into system calls on
 * descriptors 0 and 1, while the null port answers with constants. The recording port logs what it
 * is asked and plays scripted input against a clock that moves only inside Read, WaitInput and
 * Sleep. Since those three share the clock, the order of calls in a test decides when a chunk
 * becomes due.
 */
#include "term_port.hpp"

#include <sys/ioctl.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/transfer.hpp"

namespace platform {

namespace {

PosixPort g_posix_port;
// Not an owner: it points at a static object or at one a ScopedPort was given.
TermPort* g_port = &g_posix_port;

// The split keeps tv_usec below one second: 2500 ms becomes 2 s and 500000 us. Callers pass no
// negative value, which would give negative fields.
timeval MsToTimeval(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return tv;
}

// A cooked terminal as a shell leaves it, so tests can see the raw setting
// being applied over it.
termios CookedSettings() {
    // Zeroed first, so flags and control characters not set below are 0.
    termios t{};
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 28;
    t.c_cc[VERASE] = 127;
    t.c_cc[VKILL] = 21;
    t.c_cc[VEOF] = 4;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

}  // namespace

TermPort& Port() { return *g_port; }

// The old pointer is saved before the body overwrites it. Nested scopes must end in reverse order,
// and `port` must outlive the scope, since only its address is kept.
ScopedPort::ScopedPort(TermPort& port) : saved_(g_port) { g_port = &port; }
ScopedPort::~ScopedPort() { g_port = saved_; }

// ---------------------------------------------------------------- POSIX

long PosixPort::Write(const void* buf, std::size_t n) {
    // An error is reported only when no byte went out. If 4 of 10 bytes are written before a
    // failure, the result is 4 and the caller learns of the error only from the short count.
    const Transfer t = WriteFully(1, buf, n);
    if (t.done == 0 && t.error != 0) {
        errno = t.error;
        return -1;
    }
    return static_cast<long>(t.done);
}

int PosixPort::GetAttr(termios* t) { return tcgetattr(1, t) == 0 ? 0 : -1; }

int PosixPort::SetAttr(const termios& t) { return tcsetattr(1, TCSANOW, &t) == 0 ? 0 : -1; }

long PosixPort::Read(void* buf, std::size_t n) { return static_cast<long>(::read(0, buf, n)); }

int PosixPort::WaitInput(int ms) {
    fd_set read_set;
    FD_ZERO(&read_set);
    FD_SET(0, &read_set);
    // A negative limit is clamped only to keep the conversion valid; select then gets a null
    // timeout and the value is unused.
    timeval tv = MsToTimeval(ms < 0 ? 0 : ms);
    // A signal ends the wait with -1; it is not resumed.
    int r = ::select(1, &read_set, nullptr, nullptr, ms < 0 ? nullptr : &tv);
    if (r > 0) return 1;
    return r < 0 ? -1 : 0;
}

void PosixPort::Sleep(int ms) {
    // A negative time would make select fail, so it is treated as no wait.
    if (ms <= 0) return;
    timeval tv = MsToTimeval(ms);
    // Not resumed after a signal: the sleep may end early.
    ::select(0, nullptr, nullptr, nullptr, &tv);
}

bool PosixPort::IsTerminal() { return ::isatty(1) == 1; }

bool PosixPort::IsInputTerminal() { return ::isatty(0) == 1; }

std::int64_t PosixPort::NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before the multiplication so the product is 64-bit. 12 s and 345678901 ns give
    // 12345; the rest of the millisecond is cut off.
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int PosixPort::GetWindowSize(int* cols, int* rows) {
    winsize ws{};
    // On failure `cols` and `rows` keep what the caller put there.
    if (::ioctl(1, TIOCGWINSZ, &ws) != 0) return -1;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    return 0;
}

// ---------------------------------------------------------------- null

long NullPort::Write(const void*, std::size_t n) { return static_cast<long>(n); }

// Leaves `t` unwritten, so the caller must not use it after the -1.
int NullPort::GetAttr(termios*) { return -1; }

int NullPort::SetAttr(const termios&) { return 0; }

long NullPort::Read(void*, std::size_t) { return 0; }

int NullPort::WaitInput(int) { return 0; }

void NullPort::Sleep(int) {}

// ---------------------------------------------------------------- recording

RecordingPort::RecordingPort() : settings_(CookedSettings()) {}

long RecordingPort::Write(const void* buf, std::size_t n) {
    // The bytes are copied, so the caller may reuse its buffer. An empty write adds an empty
    // element too, which keeps one element per call.
    chunks_.emplace_back(static_cast<const char*>(buf), n);
    return static_cast<long>(n);
}

int RecordingPort::GetAttr(termios* t) {
    if (fail_get_attr_) return -1;
    *t = settings_;
    return 0;
}

int RecordingPort::SetAttr(const termios& t) {
    // Logged and also made current, so a later GetAttr hands back the last settings applied.
    set_attr_calls_.push_back(t);
    settings_ = t;
    return 0;
}

long RecordingPort::Read(void* buf, std::size_t n) {
    // Counted before the failure test, so a failed read also shows in the call count and the
    // largest request.
    ++read_calls_;
    largest_read_ = std::max(largest_read_, n);
    // A scripted failure comes before both input and end of input. It takes no bytes and leaves
    // the clock alone.
    if (fail_next_read_) {
        fail_next_read_ = false;
        return -1;
    }
    if (input_.empty()) return 0;  // end of input
    Chunk& next = input_.front();
    // A blocking read: nothing due yet means waiting for the next chunk.
    if (next.at_ms > now_ms_) now_ms_ = next.at_ms;
    // With "abc" queued and n = 2, this call gives "ab" and the next one "c".
    std::size_t take = std::min(n, next.bytes.size());
    next.bytes.copy(static_cast<char*>(buf), take);
    next.bytes.erase(0, take);
    // Dropping a used-up chunk keeps the queue free of empty ones, so the front chunk has bytes to
    // give.
    if (next.bytes.empty()) input_.pop_front();
    return static_cast<long>(take);
}

int RecordingPort::WaitInput(int ms) {
    waits_.push_back(ms);
    if (!input_.empty()) {
        std::int64_t at = input_.front().at_ms;
        if (at <= now_ms_) return 1;
        // The limit is inclusive. At clock 100 with a chunk due at 250, a wait of 150 moves the
        // clock to 250 and returns 1; a wait of 100 moves it to 200 and returns 0. The chunk stays
        // queued for Read.
        if (ms < 0 || at - now_ms_ <= ms) {
            now_ms_ = at;
            return 1;
        }
    }
    // Nothing comes within the limit. An unlimited wait with nothing left in
    // the script would never end; it returns 0 at once so a test cannot hang.
    if (ms > 0) now_ms_ += ms;
    return 0;
}

void RecordingPort::Sleep(int ms) {
    sleeps_.push_back(ms);
    // Grows in step with sleeps_, but ClearOutput empties only this list, so after a clear the
    // indexes of the two no longer match.
    writes_at_sleep_.push_back(chunks_.size());
    if (ms > 0) now_ms_ += ms;
}

int RecordingPort::GetWindowSize(int* cols, int* rows) {
    if (fail_win_size_) return -1;
    *cols = win_cols_;
    *rows = win_rows_;
    return 0;
}

void RecordingPort::AddInput(std::string_view bytes, std::int64_t at_ms) {
    // An empty chunk would make Read return 0, which callers take for the end of input.
    if (bytes.empty()) return;
    // Raises a time that goes backwards: 30 after a queued 50 becomes 50, so arrival times in the
    // queue do not decrease.
    if (!input_.empty() && at_ms < input_.back().at_ms) at_ms = input_.back().at_ms;
    input_.push_back(Chunk{std::string(bytes), at_ms});
}

std::string RecordingPort::Output() const {
    std::string all;
    for (const std::string& c : chunks_) all += c;
    return all;
}

}  // namespace platform
