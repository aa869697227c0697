// The one seam between the program and its terminal. Everything above the
// platform writes to descriptor 1, changes the terminal settings of
// descriptor 1, and reads or waits on descriptor 0 only through Port().
//
// PosixPort (the default) makes the real system calls. RecordingPort is for
// tests: every Write is kept as one chunk, input is scripted with arrival
// times on a virtual clock, and waiting never really waits. NullPort drops
// everything (benchmarks, fuzzing).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TermPort {
public:
    virtual ~TermPort() = default;
    // Writes all `n` bytes to descriptor 1, whatever the descriptor's mode
    // (after a short write, a signal, or a full non-blocking descriptor it goes
    // on): `n`, or fewer when the descriptor failed (-1 when nothing went).
    virtual long Write(const void* buf, std::size_t n) = 0;
    // tcgetattr(1) / tcsetattr(1, TCSANOW): 0 on success, -1 on failure.
    virtual int GetAttr(termios* t) = 0;
    virtual int SetAttr(const termios& t) = 0;
    // read(0, ...): bytes read, 0 at end of input, -1 on failure.
    virtual long Read(void* buf, std::size_t n) = 0;
    // select() on descriptor 0: ms < 0 waits without limit, 0 polls.
    // 1 when readable, 0 when the time ran out, -1 on failure (a signal
    // included: the wait is not resumed).
    virtual int WaitInput(int ms) = 0;
    // A timed wait on no descriptor; ms <= 0 returns at once.
    virtual void Sleep(int ms) = 0;
    // isatty(1). A port that does not say is not a terminal.
    virtual bool IsTerminal() { return false; }
    // isatty(0), the same way.
    virtual bool IsInputTerminal() { return false; }
    // Milliseconds on a clock that only goes forward (for deadlines).
    virtual std::int64_t NowMs() { return 0; }
    // ioctl(1, TIOCGWINSZ): 0 with the window's columns and rows, or -1.
    virtual int GetWindowSize(int* cols, int* rows) {
        (void)cols;
        (void)rows;
        return -1;
    }
};

// The port in use: the POSIX port unless a ScopedPort has replaced it.
TermPort& Port();

class PosixPort final : public TermPort {
public:
    long Write(const void* buf, std::size_t n) override;
    int GetAttr(termios* t) override;
    int SetAttr(const termios& t) override;
    long Read(void* buf, std::size_t n) override;
    int WaitInput(int ms) override;
    void Sleep(int ms) override;
    bool IsTerminal() override;
    bool IsInputTerminal() override;
    std::int64_t NowMs() override;
    int GetWindowSize(int* cols, int* rows) override;
};

// A port that is no terminal at all, for benchmarks and fuzzing: every write
// succeeds and is dropped, input never comes (a read is at its end, a wait
// runs out at once), the settings cannot be read but setting them succeeds,
// and a sleep returns at once. Open for ports that also count what they drop.
class NullPort : public TermPort {
public:
    long Write(const void* buf, std::size_t n) override;
    int GetAttr(termios* t) override;
    int SetAttr(const termios& t) override;
    long Read(void* buf, std::size_t n) override;
    int WaitInput(int ms) override;
    void Sleep(int ms) override;
};

// Replaces the port for its lifetime (tests).
class ScopedPort {
public:
    explicit ScopedPort(TermPort& port);
    ~ScopedPort();
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

private:
    TermPort* saved_;
};

// A port for tests. Time is virtual, in milliseconds from 0: Sleep advances
// it; WaitInput returns 1 at once when the next scripted chunk is due,
// otherwise advances the clock to that chunk's arrival (when it comes within
// the limit) or by the whole limit. Read hands out bytes of chunks that are
// due, never more than one chunk per call; with nothing due it jumps the
// clock to the next chunk (a blocking read) or returns 0 once the script is
// exhausted (end of input). A Read hands out at most the count asked for; the
// rest of a chunk stays for the next Read. An unlimited WaitInput with no
// chunk left returns 0 at once (a test never hangs).
class RecordingPort final : public TermPort {
public:
    RecordingPort();

    long Write(const void* buf, std::size_t n) override;
    int GetAttr(termios* t) override;
    int SetAttr(const termios& t) override;
    long Read(void* buf, std::size_t n) override;
    int WaitInput(int ms) override;
    void Sleep(int ms) override;
    bool IsTerminal() override { return terminal_; }
    bool IsInputTerminal() override { return input_terminal_; }
    std::int64_t NowMs() override { return now_ms_; }
    int GetWindowSize(int* cols, int* rows) override;

    // Whether descriptor 1 counts as a terminal (it does unless told not to).
    void SetTerminal(bool terminal) { terminal_ = terminal; }
    // The same for descriptor 0.
    void SetInputTerminal(bool terminal) { input_terminal_ = terminal; }
    // The window size GetWindowSize reports (80 x 25 at first); `fail` makes
    // the request fail.
    void SetWindowSize(int cols, int rows, bool fail = false) {
        win_cols_ = cols;
        win_rows_ = rows;
        fail_win_size_ = fail;
    }

    // Script: `bytes` becomes readable at virtual time `at_ms` (chunks are
    // kept in order of calls; `at_ms` must not decrease).
    void AddInput(std::string_view bytes, std::int64_t at_ms = 0);
    // Makes the next Read return -1 (a failing read) once.
    void FailNextRead() { fail_next_read_ = true; }
    // Makes GetAttr fail from now on.
    void FailGetAttr(bool fail = true) { fail_get_attr_ = fail; }

    std::int64_t Now() const { return now_ms_; }
    // Every Write so far, one element per call.
    const std::vector<std::string>& Chunks() const { return chunks_; }
    // All written bytes joined.
    std::string Output() const;
    // Forgets the writes, and with them where each sleep so far came.
    void ClearOutput() {
        chunks_.clear();
        writes_at_sleep_.clear();
    }
    // For each Sleep since the output was last cleared, how many writes
    // Chunks() held when it began: the screen as it stood at every wait.
    const std::vector<std::size_t>& WritesAtSleep() const { return writes_at_sleep_; }
    // Every SetAttr so far, in order; the current settings.
    const std::vector<termios>& SetAttrCalls() const { return set_attr_calls_; }
    const termios& Settings() const { return settings_; }
    // Sleeps and waits so far, in milliseconds as asked (for checking pacing).
    const std::vector<int>& Sleeps() const { return sleeps_; }
    const std::vector<int>& Waits() const { return waits_; }
    std::size_t ReadCalls() const { return read_calls_; }
    // Largest count a Read was asked for so far.
    std::size_t LargestReadRequest() const { return largest_read_; }

private:
    struct Chunk {
        std::string bytes;
        std::int64_t at_ms;
    };
    std::int64_t now_ms_ = 0;
    std::deque<Chunk> input_;
    std::vector<std::string> chunks_;
    std::vector<termios> set_attr_calls_;
    termios settings_{};
    std::vector<int> sleeps_;
    std::vector<std::size_t> writes_at_sleep_;
    std::vector<int> waits_;
    std::size_t read_calls_ = 0;
    std::size_t largest_read_ = 0;
    bool fail_next_read_ = false;
    bool fail_get_attr_ = false;
    bool terminal_ = true;
    bool input_terminal_ = true;
    int win_cols_ = 80;
    int win_rows_ = 25;
    bool fail_win_size_ = false;
};

}  // namespace platform
