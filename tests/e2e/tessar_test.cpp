// The program as a process: under a pseudo-terminal that answers the cursor
// report, with standard output a file, and in a real terminal emulator
// (tmux). Exit status, exact output and the terminal settings after the run.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c_output.hpp"
#include "child_watch.hpp"
#include "player_support.hpp"
#include "pty.hpp"

namespace {

using namespace player_test;
using c_types::TConsoleImageRec;
using test_support::SameSettings;

const std::string kExamples = std::string(TESSAR_SOURCE_DIR) + "/examples";
const std::string kArt = TESSAR_ART_DIR;

// The start-up's cursor question, and the answer a terminal gives to it.
const std::string kAskPosition = "\x1b[6n";
void AnswerPosition(int master) {
    static const char reply[] = "\x1b[5;1R";
    EXPECT_EQ(::write(master, reply, sizeof reply - 1), static_cast<ssize_t>(sizeof reply - 1));
}

struct Result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // what reached the terminal (or the file)
    std::string err;  // standard error
    termios before{};
    termios after{};
};

// The command line: the program, started through the emulator when there is one.
std::vector<std::string> Command(const std::vector<std::string>& args,
                                 const std::string& program = TESSAR_PROGRAM) {
    std::vector<std::string> cmd;
    if (std::string(TESSAR_EMULATOR).size()) cmd.push_back(TESSAR_EMULATOR);
    cmd.push_back(program);
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

// In the child: drop root to an ordinary user (root would bypass the file
// permissions under test), then start the program.
[[noreturn]] void Exec(const std::vector<std::string>& cmd, bool ordinary_user) {
    if (ordinary_user && ::geteuid() == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(126);
    }
    std::vector<char*> argv;
    for (const std::string& s : cmd) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
}

void ReadAvailable(int fd, std::string& into) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

// Runs the program on the slave side of a fresh pseudo-terminal of 80 x 25.
// The master answers the first cursor-position request with row 5, column 1.
Result RunInPty(const std::vector<std::string>& args, bool ordinary_user = false) {
    Result r;
    test_support::Pty pty;
    EXPECT_TRUE(pty.ok());
    const int master = pty.master;
    const int slave = pty.slave;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ::ioctl(master, TIOCSWINSZ, &ws);
    EXPECT_EQ(::tcgetattr(slave, &r.before), 0);

    int errpipe[2];
    EXPECT_EQ(::pipe(errpipe), 0);
    const std::vector<std::string> cmd = Command(args);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        int tty = ::open(pty.slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0) _exit(125);
        ::ioctl(tty, TIOCSCTTY, 0);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(errpipe[1], 2);
        ::close(master);
        ::close(slave);
        ::close(errpipe[0]);
        ::close(errpipe[1]);
        if (tty > 2) ::close(tty);
        Exec(cmd, ordinary_user);
    }
    ::close(errpipe[1]);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::fcntl(errpipe[0], F_SETFL, O_NONBLOCK);

    bool answered = false;
    int wstatus = 0;
    bool exited = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!exited) {
        pollfd fds[2] = {{master, POLLIN, 0}, {errpipe[0], POLLIN, 0}};
        ::poll(fds, 2, 20);
        ReadAvailable(master, r.out);
        ReadAvailable(errpipe[0], r.err);
        if (!answered && r.out.find(kAskPosition) != std::string::npos) {
            AnswerPosition(master);
            answered = true;
        }
        exited = ::waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!exited && std::chrono::steady_clock::now() > give_up) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the program did not end";
            exited = true;
        }
    }
    // The slave is still open here, so everything written is still readable.
    ReadAvailable(master, r.out);
    ReadAvailable(errpipe[0], r.err);
    EXPECT_EQ(::tcgetattr(slave, &r.after), 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    ::close(errpipe[0]);
    return r;
}

// Runs the program with standard output a file and standard input empty.
Result RunToFile(const std::vector<std::string>& args, const std::string& program = TESSAR_PROGRAM) {
    Result r;
    TempFile out("", ".out");
    TempFile err("", ".err");
    const std::vector<std::string> cmd = Command(args, program);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        int o = ::open(out.path().c_str(), O_WRONLY | O_TRUNC);
        int e = ::open(err.path().c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || o < 0 || e < 0) _exit(125);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setsid();  // no controlling terminal at all
        Exec(cmd, false);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = ReadAll(out.path());
    r.err = ReadAll(err.path());
    return r;
}

// The usage text as the program writes it, after start-up's clear.
std::string Usage() {
    std::string s =
        "\x1b[30m\x1b[0;1m\r\n   T E S S A R I N D O util. v0.5  \x1b[0;30m\x1b[0;1;30m"
        " /  display ansi images with effects\r\n"
        "   tessar - ANSI art player for Linux terminals - by the tessar project\r\n"
        "\x1b[0;30m\x1b[0m";
    for (const char* line :
         {" Usage:", "   tessar <file1> [command1] [command2] ...", "",
          "   Commands:", "          DE: delay 200ms       LD: delay 500ms   RExxx: slow by xxx ms",
          "       PAUSE: wait for key   FIRST: show 1st img   LAST: show 2nd img", "",
          "   Clear effects:", "     cls clsquarters clshorlines clsvertlines dotsclear", "",
          "   Effects:", "     dotspaint overright overleft overup overdown slideup slidedown",
          "     slideleft curtainclose curtainopen baropen barclose vlines matrix", "", " Examples:",
          "  ./tessar a.ans b.ans first ld ld overright", "  ./tessar a.ans b.ans first de matrix matrix",
          "  ./tessar a.ans first b.ans ld re20 clshorlines dotspaint", ""}) {
        s += line;
        s += "\r\n";
    }
    return s;
}

const std::string kStart = "\x1b(U\x1b[0m\x1b[2J\x1b[1;1H";
// What the terminal layer sends first under a terminal: the cursor request,
// then (the report having given a column) the colour reset.
const std::string kPrepare = kAskPosition + "\x1b[m";

// The picture as the program loads it; an ESC "[2J" in it clears a screen
// on a recording port of its own.
TConsoleImageRec LoadedAs(const std::string& path) {
    TConsoleImageRec img{};
    for (auto& row : img.Data)
        for (auto& cell : row) cell.UnicodeChar = ' ';
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    kcrt::Screen = new c_output::TOutput(true);
    PLAKARDO::LoadAnsiData(ReadAll(path), img);
    delete kcrt::Screen;
    kcrt::Screen = nullptr;
    return img;
}

// ---- Standard output a file ------------------------------------------------

TEST(Process, UsageTextToAFile) {
    Result r = RunToFile({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kStart + Usage());
    EXPECT_EQ(r.err, "");
}

// Line 5 names the program by its file name, and is cut at 255 bytes.
TEST(Process, UsageLineOfALongProgramNameIsCutAt255) {
    OpenDir dir;
    const std::string program = dir.Put(std::string(240, 'n'), ReadAll(TESSAR_PROGRAM), 0755);
    Result r = RunToFile({}, program);
    EXPECT_EQ(r.status, 0);
    // The program's own path is cut at 255 first; its file name follows the last "/".
    const std::string path = program.substr(0, 255);
    const std::string line =
        ("   " + path.substr(path.rfind('/') + 1) + " <file1> [command1] [command2] ...").substr(0, 255);
    EXPECT_EQ(line.size(), 255u);
    EXPECT_NE(r.out.find("\r\n" + line + "\r\n"), std::string::npos);
}

// ---- Under a pseudo-terminal -------------------------------------------------

TEST(Process, UsageTextUnderATerminal) {
    Result r = RunInPty({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kPrepare + kStart + Usage());
    EXPECT_TRUE(SameSettings(r.before, r.after));
    EXPECT_EQ(r.err, "");
}

TEST(Process, MissingFirstPictureClearsAndEnds) {
    Result r = RunInPty({"/nonexistent/picture.ans", "first", "ld"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kPrepare + kStart);
    EXPECT_TRUE(SameSettings(r.before, r.after));
}

TEST(Process, PlaysPicturesAndRestoresTheTerminal) {
    const std::string a = kExamples + "/sunset.ans";
    const std::string b = kExamples + "/night.ans";
    const std::string c = kExamples + "/rainbow.ans";
    Result r =
        RunInPty({a, b, "first", "re0", "overright", "slideup", c, "vlines", "baropen", "overup", "last"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(SameSettings(r.before, r.after));
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.compare(0, kPrepare.size() + kStart.size(), kPrepare + kStart), 0);
    // The terminal ends showing the last picture loaded.
    EXPECT_TRUE(Replay(r.out).Shows(LoadedAs(c)));
}

TEST(Process, ReadOnlyPictureLoads) {
    OpenDir dir;
    const std::string pic = dir.Put("ro.ans", ReadAll(kExamples + "/night.ans"), 0444);
    Result r = RunInPty({pic, "first"}, /*ordinary_user=*/true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Replay(r.out).Shows(LoadedAs(pic)));
    EXPECT_TRUE(SameSettings(r.before, r.after));
}

TEST(Process, UnreadablePictureGivesTheRunTimeErrorReport) {
    OpenDir dir;
    const std::string good = dir.Put("good.ans", "hello", 0644);
    const std::string locked = dir.Put("locked.ans", "secret", 0000);
    Result r = RunInPty({good, "first", locked, "last"}, /*ordinary_user=*/true);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.err.rfind("Runtime error 5 at $", 0), 0u) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() >= 2 ? r.err.size() - 2 : 0), "\n\n") << r.err;
    EXPECT_TRUE(SameSettings(r.before, r.after));
}

// The generator starts from a fixed seed: a first letter rain is the same at
// every run of the program.
TEST(Process, FirstMatrixRainsTheSameEveryRun) {
    const std::string a = kExamples + "/sunset.ans";
    Result first = RunToFile({a, "first", "matrix"});
    Result again = RunToFile({a, "first", "matrix"});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(again.status, 0);
    EXPECT_GT(first.out.size(), 10000u);
    EXPECT_EQ(first.out, again.out);
}

// Standard output a non-blocking pipe (a state another program sharing it can
// leave) that is read slowly: every byte still arrives, as into a file.
TEST(Process, NonBlockingOutputReadSlowlyLosesNothing) {
    const std::vector<std::string> args = {
        kExamples + "/sunset.ans", kExamples + "/night.ans", "first", "last", "re0", "overright"};
    const std::string whole = RunToFile(args).out;
    ASSERT_GT(whole.size(), 100000u);
    int p[2];
    int capacity = 0;
    ASSERT_TRUE(test_support::SmallPipe(p, &capacity));  // filled many times over
    const std::vector<std::string> cmd = Command(args);
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(p[1], 1) < 0) _exit(125);
        ::close(p[0]);
        ::close(p[1]);
        ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        Exec(cmd, false);
    }
    ::close(p[1]);
    // Nothing is read before the program has met the full pipe and waits for
    // it (what the system shows of a process run through an emulator is the
    // emulator's, so there the reading starts at once).
    int wstatus = 0;
    bool ended = false;
    if (test_support::SeesSystemCalls()) {
        EXPECT_TRUE(test_support::WaitChild(pid, &wstatus, &ended, [&] {
            return test_support::IsPoll(test_support::BlockedIn(pid, nullptr));
        })) << "the program never waited for the pipe";
    }
    const std::string got = test_support::ReadSlowly(p[0], 100);
    ::close(p[0]);
    if (!ended) {
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    }
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
    EXPECT_EQ(got.size(), whole.size());
    EXPECT_TRUE(got == whole);
}

// ---- Stopped from outside ----------------------------------------------------

// The program on a fresh pseudo-terminal, waiting at "pause" with a picture
// drawn; stopped by the test.
class Paused {
public:
    // `ignored`: a signal the program is started with ignored (0 for none).
    explicit Paused(const std::string& picture, int ignored = 0) {
        EXPECT_TRUE(pty_.ok());
        EXPECT_EQ(::tcgetattr(pty_.slave, &before_), 0);
        // Standard output a file shows what the screen gets before the pause.
        const std::string drawn = RunToFile({picture, "first"}).out;
        EXPECT_GT(drawn.size(), 1000u);
        const std::vector<std::string> cmd = Command({picture, "first", "pause"});
        pid_ = pty_.ForkOnSlave();
        if (pid_ == 0) {
            rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT's default action leaves no file behind
            if (ignored != 0) ::signal(ignored, SIG_IGN);
            Exec(cmd, false);
        }
        EXPECT_GT(pid_, 0);
        std::string out = test_support::ReadUntil(pty_.master, kAskPosition);
        AnswerPosition(pty_.master);
        out += test_support::ReadUntil(pty_.master, drawn);
        EXPECT_EQ(out, kPrepare + drawn);
        termios during{};
        EXPECT_EQ(::tcgetattr(pty_.slave, &during), 0);
        raw_ = !SameSettings(during, before_);
    }
    ~Paused() {
        if (!waited_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool WasRaw() const { return raw_; }
    void Signal(int sig) { EXPECT_EQ(::kill(pid_, sig), 0); }
    void Type(const std::string& keys) {
        EXPECT_EQ(::write(pty_.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    int Wait() {
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        waited_ = true;
        return status;
    }
    // What reached the terminal after the picture; it is expected to end with `end`.
    std::string Rest(const std::string& end) { return test_support::ReadUntil(pty_.master, end); }
    bool SettingsAsBefore() {
        termios after{};
        return ::tcgetattr(pty_.slave, &after) == 0 && SameSettings(after, before_);
    }

private:
    test_support::Pty pty_;
    termios before_{};
    pid_t pid_ = -1;
    bool raw_ = false;
    bool waited_ = false;
};

// Killed by another terminal, a timeout or a hang-up: the settings from
// before the start come back, the colours are reset, and the program ends by
// the very signal, as its parent sees.
TEST(Process, StopSignalsGiveTheTerminalBack) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(::strsignal(sig));
        Paused run(kExamples + "/night.ans");
        EXPECT_TRUE(run.WasRaw());
        run.Signal(sig);
        const int status = run.Wait();
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(run.Rest("\x1b[0m"), "\x1b[0m");
        EXPECT_TRUE(run.SettingsAsBefore());
    }
}

// A terminal that has stopped reading (a suspended ssh client, a frozen
// window) with the program blocked on its output: a stop signal still ends
// it by that signal, the settings given back (the colour reset is dropped
// when the terminal takes nothing).
TEST(Process, StopSignalEndsTheProgramWhenTheTerminalStopsReading) {
    if (!test_support::SeesSystemCalls()) GTEST_SKIP() << "the program's system calls cannot be seen here";
    test_support::Pty pty;
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    std::vector<std::string> args = {kExamples + "/sunset.ans", kExamples + "/night.ans"};
    for (int i = 0; i < 200; ++i) args.insert(args.end(), {"first", "last"});
    const std::vector<std::string> cmd = Command(args);
    const pid_t pid = pty.ForkOnSlave();
    if (pid == 0) Exec(cmd, false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(test_support::ReadUntil(pty.master, kAskPosition), kAskPosition);
    AnswerPosition(pty.master);
    // Nothing more is read: the program soon fills the terminal and waits in a write.
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(test_support::WaitChild(pid, &status, &ended, [&] {
        long fd = -1;
        return test_support::BlockedIn(pid, &fd) == SYS_write && fd == 1;
    })) << "the program never waited for the terminal";
    ASSERT_FALSE(ended) << status;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);  // the child's own alarm ends a hang
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(SameSettings(after, before));
}

// The keyboard stays raw: Ctrl-C typed is a key like any other, which ends
// the pause.
TEST(Process, CtrlCTypedIsAKey) {
    Paused run(kExamples + "/night.ans");
    run.Type("\x03");
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(run.SettingsAsBefore());
}

// Started with a stop signal ignored (nohup, a background job), the program
// keeps ignoring it: the key typed after it ends the pause as usual.
TEST(Process, StopSignalIgnoredAtTheStartStaysIgnored) {
    Paused run(kExamples + "/night.ans", SIGHUP);
    run.Signal(SIGHUP);
    run.Type("q");
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(run.SettingsAsBefore());
}

// ---- In a terminal emulator --------------------------------------------------

bool HaveTool(const char* name) {
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Capture(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// A tmux server of its own, on a socket in a directory of its own.
class Tmux {
public:
    Tmux() : sock_(dir_.path() + "/sock") {}
    ~Tmux() { Run("kill-server"); }

    // Runs `command` in a new 80 x 25 pane, waits until it is done; the pane
    // stays open (the command pauses) until the server is killed.
    bool Play(const std::string& command) {
        // The title is set after the program's last byte; tmux reads the
        // pane's output in order, so once the title shows, so does the rest.
        std::string pane = command + "; printf '\\033]2;tessar-done\\007'; tmux -S " + Quote(sock_) +
                           " wait-for -S tessar-done; sleep 600";
        if (!Run("-f /dev/null new-session -d -x 80 -y 25 " + Quote(pane))) return false;
        if (std::system(("timeout 300 tmux -S " + Quote(sock_) + " wait-for tessar-done").c_str()) != 0)
            return false;
        for (int i = 0; i < 3000; ++i) {
            if (Capture("tmux -S " + Quote(sock_) + " display -p '#{pane_title}'") == "tessar-done\n")
                return true;
            ::usleep(10000);
        }
        return false;
    }
    // The pane's rows, each with its colour sequences.
    std::vector<std::string> Rows() {
        std::string text = Capture("tmux -S " + Quote(sock_) + " capture-pane -p -e");
        std::vector<std::string> rows;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t nl = text.find('\n', at);
            if (nl == std::string::npos) nl = text.size();
            rows.push_back(text.substr(at, nl - at));
            at = nl + 1;
        }
        return rows;
    }

private:
    OpenDir dir_;
    std::string sock_;

    bool Run(const std::string& args) {
        return std::system(("tmux -S " + Quote(sock_) + " " + args + " >/dev/null 2>&1").c_str()) == 0;
    }
};

constexpr std::uint8_t kNonAscii = 0xFF;

// The colours in force while reading a capture; they carry over from one row
// to the next (tmux writes each row's sequences relative to the one before).
struct Sgr {
    int fg = -1, bg = -1;  // -1: the default
    bool bold = false;
};

// One captured row as cells: tmux's colour sequences read back into PC
// attributes (default colours are 7 on 0, bold is the bright bit).
std::vector<Cell> Cells(const std::string& row, Sgr& sgr) {
    static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::vector<Cell> cells;
    int& fg = sgr.fg;
    int& bg = sgr.bg;
    bool& bold = sgr.bold;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
            std::size_t end = row.find('m', i);
            if (end == std::string::npos) break;
            std::string params = row.substr(i + 2, end - i - 2);
            std::vector<int> codes;
            std::size_t p = 0;
            do {
                std::size_t semi = params.find(';', p);
                std::string w = params.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
                codes.push_back(w.empty() ? 0 : std::atoi(w.c_str()));
                p = semi == std::string::npos ? params.size() + 1 : semi + 1;
            } while (p <= params.size());
            for (std::size_t k = 0; k < codes.size(); ++k) {
                int v = codes[k];
                if (v == 0)
                    fg = bg = -1, bold = false;
                else if (v == 1)
                    bold = true;
                else if (v == 22)
                    bold = false;
                else if (v >= 30 && v <= 37)
                    fg = v - 30;
                else if (v == 39)
                    fg = -1;
                else if (v >= 40 && v <= 47)
                    bg = v - 40;
                else if (v == 49)
                    bg = -1;
                else if (v >= 90 && v <= 97)
                    fg = v - 90, bold = true;
                else if ((v == 38 || v == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                    int n = codes[k + 2];
                    if (v == 38)
                        fg = n & 7, bold = bold || n >= 8;
                    else
                        bg = n & 7;
                    k += 2;
                }
            }
            i = end + 1;
            continue;
        }
        std::uint8_t f = static_cast<std::uint8_t>((fg < 0 ? 7 : pc[fg]) | (bold ? 8 : 0));
        std::uint8_t b = static_cast<std::uint8_t>(bg < 0 ? 0 : pc[bg]);
        // A character beyond ASCII (several bytes of UTF-8) is one cell, kNonAscii.
        std::uint8_t ch = static_cast<std::uint8_t>(row[i]);
        if (ch >= 0x80) {
            ch = kNonAscii;
            while (i + 1 < row.size() && (static_cast<std::uint8_t>(row[i + 1]) & 0xC0) == 0x80) ++i;
        }
        cells.push_back({static_cast<std::uint8_t>(b << 4 | f), ch});
        ++i;
    }
    while (cells.size() < 80) cells.push_back({static_cast<std::uint8_t>(bg < 0 ? 7 : pc[bg] << 4 | 7), ' '});
    return cells;
}

// A picture of ASCII characters only, in every foreground on every background.
std::string AsciiPicture() {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            int fg = (x + y) % 16, bg = (x / 10 + y) % 8;
            if (fg == bg) fg = (fg + 9) % 16;
            out += "\x1b[0;" + std::string(fg >= 8 ? "1;" : "") + "3" + std::to_string(ansi[fg & 7]) + ";4" +
                   std::to_string(ansi[bg]) + "m";
            out += static_cast<char>('!' + (x * 7 + y * 3) % 94);
        }
    return out;
}

// Plays the program with `args` in a tmux pane, the shell text `before` and
// `after` around it, and compares the pane's rows 1..25 with the cells of
// `want`, each expected cell first turned by `seen(want, got)` into what the
// pane should hold (it may also mask what of `got` does not count); the
// first ten that differ are reported.
template <class Seen>
void ExpectPaneShows(const std::string& before, const std::vector<std::string>& args,
                     const std::string& after, const TConsoleImageRec& want, Seen seen) {
    std::string cmd = before;
    for (const std::string& s : Command(args)) cmd += Quote(s) + " ";
    Tmux tmux;
    ASSERT_TRUE(tmux.Play(cmd + after));
    std::vector<std::string> rows = tmux.Rows();
    ASSERT_GE(rows.size(), 25u);
    int wrong = 0;
    Sgr sgr;
    for (int y = 1; y <= 25; ++y) {
        std::vector<Cell> got = Cells(rows[static_cast<std::size_t>(y - 1)], sgr);
        for (int x = 1; x <= 80; ++x) {
            Cell g = got[static_cast<std::size_t>(x - 1)];
            const Cell w = seen(CellOf(want, x, y), g);
            if (!(g == w) && wrong++ < 10)
                ADD_FAILURE() << "cell (" << x << "," << y << "): " << int(g.attr) << " " << int(g.ch)
                              << " for " << int(w.attr) << " " << int(w.ch);
        }
    }
}

// How many cells of rows 1..25 of `img` satisfy `pred`.
template <class Pred>
int CountCells(const TConsoleImageRec& img, Pred pred) {
    int n = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) n += pred(CellOf(img, x, y)) ? 1 : 0;
    return n;
}

TEST(Emulator, TmuxShowsThePicture) {
    if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    OpenDir dir;
    const std::string pic = dir.Put("ascii.ans", AsciiPicture(), 0644);
    ExpectPaneShows("", {pic, "first"}, "", LoadedAs(pic), [](Cell w, Cell&) { return w; });
}

// A picture of 8-bit characters, shown through luit as the demo does: every
// byte takes its one column, so the ASCII parts stand where they were drawn.
TEST(Emulator, TmuxShowsTheAsciiOfAnExamplePictureThroughLuit) {
    if (!HaveTool("tmux") || !HaveTool("luit")) GTEST_SKIP() << "tmux or luit is not installed";
    const std::string pic = kExamples + "/rainbow.ans";
    const TConsoleImageRec want = LoadedAs(pic);
    EXPECT_GT(CountCells(want, [](Cell c) { return c.ch >= 32 && c.ch < 127; }), 50);
    // The luit found may not know CP437: colours everywhere, the character
    // itself where it is ASCII.
    ExpectPaneShows("luit -encoding CP437 -- ", {pic, "first"}, "2>/dev/null", want, [](Cell w, Cell&) {
        if (!(w.ch >= 32 && w.ch < 127)) w.ch = kNonAscii;
        return w;
    });
}

// Real pictures, their CP437 bytes turned into UTF-8 for the pane as a user's
// converter would: a tall one (206 rows, FF, SO and SI further down) shows
// its first 25 rows as drawn, and a screen holding hundreds of NULs in its
// cells shows each as one blank column instead of dropping it.
TEST(Emulator, TmuxShowsTallAndControlBytePicturesCellByCell) {
    if (!HaveTool("tmux") || !HaveTool("iconv")) GTEST_SKIP() << "tmux or iconv is not installed";
    const auto seen = [](Cell w, Cell& g) {
        if (w.ch < 32 || w.ch == 127) w.ch = ' ';
        if (w.ch >= 0x80) w.ch = kNonAscii;
        // A blank shows no foreground: only its background counts.
        if (w.ch == ' ' && g.ch == ' ') g.attr = static_cast<std::uint8_t>((g.attr & 0x70) | (w.attr & 0x8F));
        return w;
    };
    const std::string tall = kArt + "/icy_tools/fil-girauds.ans";
    ExpectPaneShows("", {tall, "first"}, "| iconv -f CP437 -t UTF-8", LoadedAs(tall), seen);
    const std::string nuls = kArt + "/icy_tools/blademaster_issue136.ans";
    const TConsoleImageRec want = LoadedAs(nuls);
    EXPECT_GT(CountCells(want, [](Cell c) { return c.ch == 0; }), 100);
    ExpectPaneShows("", {nuls, "first"}, "| iconv -f CP437 -t UTF-8", want, seen);
}

}  // namespace
