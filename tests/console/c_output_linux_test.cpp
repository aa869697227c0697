/*
 * Exercises the Linux console writer through a recording port, comparing the bytes it sends write
 * by write, and feeds them to a terminal model where the resulting picture matters. Three pieces
 * of state have to stay in step: the tracked cursor and attribute, the 50-row screen copy in
 * Buffer, and a 1024-byte output buffer. Colour, erase and region sequences wait in that buffer,
 * while cursor moves, line feeds and wraps push it out, so tests often flush and clear the record
 * before the call they measure. One test instead forks onto a pseudo-terminal and uses the real
 * port.
 */
#include "c_output_linux.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "c_output.hpp"
#include "c_types.hpp"
#include "console_fixture.hpp"
#include "pty.hpp"
#include "term_model.hpp"
#include "term_port.hpp"

namespace {

using c_output::TOutput;
using c_types::TConsoleImageRec;
using platform::RecordingPort;
using platform::ScopedPort;
using term_model::Terminal;
using test_support::Chunks;
using test_support::E;
using test_support::Goto;

// Checked while compiling, so a change in the class hierarchy stops the build before a test runs.
static_assert(std::is_final_v<TOutput>);
static_assert(std::is_base_of_v<c_output_linux::TOutputLinux, TOutput>);

// The screen images place every row with a cursor move: a character past
// the last column would be a fault.
constexpr term_model::Options kPlacesEveryRow{.scroll = false, .autowrap = false};

// The writes a 1024-byte buffer makes of `stream` when it is also flushed
// right after each of the given end positions.
Chunks SplitLikeBuffer(const std::string& stream, const std::vector<std::size_t>& flush_after) {
    Chunks out;
    std::string buf;
    // The positions must rise and start above 0: this index moves forward on a match, so one that
    // is never matched would block those behind it.
    std::size_t next = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        buf += stream[i];
        // The full buffer goes first, so a flush position on the 1024th byte finds it empty and
        // adds no write. A 1100-byte stream with a flush after 50 splits into 50, 1024 and 26.
        if (buf.size() == 1024) {
            out.push_back(buf);
            buf.clear();
        }
        // A loop rather than a single test, since the same position may be listed twice.
        while (next < flush_after.size() && flush_after[next] == i + 1) {
            if (!buf.empty()) out.push_back(buf);
            buf.clear();
            ++next;
        }
    }
    if (!buf.empty()) out.push_back(buf);
    return out;
}

// ---------------------------------------------------------------- fixture

class OutputTest : public test_support::ConsoleFixture {
protected:
    // Sets the current attribute and flushes its sequence away.
    void Attr(std::uint8_t a) {
        w->SetTextAttr(a);
        w->BufFlush();
        port.ClearOutput();
    }
    void Clear() { port.ClearOutput(); }
};

// ---------------------------------------------------------------- life cycle

TEST(OutputLifecycle, CreateActiveSendsResetRawThenClearInOneWrite) {
    RecordingPort port;
    // Opened before the writer exists, because the constructor already writes and changes
    // settings, and still open at the delete, which does both again.
    ScopedPort scope(port);
    // Taken before creation; afterwards the port holds the raw settings.
    const termios cooked = port.Settings();
    TOutput* w = new TOutput(true);
    // The reset goes out on its own, then the clear and the cursor home share one write.
    EXPECT_EQ(port.Chunks(), (Chunks{E + "(U" + E + "[0m", E + "[2J" + E + "[1;1H"}));
    EXPECT_EQ(w->TextAttr(), 7);
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->WhereY(), 1);
    EXPECT_EQ(w->SetH(), '|');
    EXPECT_EQ(w->ScreenSize, 25);
    EXPECT_TRUE(w->Active);

    // Raw mode: one settings call, applied over the cooked settings.
    ASSERT_EQ(port.SetAttrCalls().size(), 1u);
    const termios& raw = port.SetAttrCalls()[0];
    termios want = cooked;
    cfmakeraw(&want);
    // The expected record began as a copy of the cooked settings, so fields that raw mode leaves
    // alone, the speeds for example, have to match as well.
    EXPECT_EQ(std::memcmp(&raw, &want, sizeof raw), 0);
    EXPECT_EQ(raw.c_iflag & (IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    // With these two values a read waits without a time limit and returns as soon as one byte is
    // there.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    w->WriteChar('x');  // waits in the buffer
    port.ClearOutput();
    delete w;
    // Destroy flushes, sends nothing else, and puts back what Create saved.
    EXPECT_EQ(port.Chunks(), (Chunks{"x"}));
    // Two settings calls in the writer's whole life: raw at creation, the saved ones at the end.
    ASSERT_EQ(port.SetAttrCalls().size(), 2u);
    EXPECT_EQ(std::memcmp(&port.SetAttrCalls()[1], &cooked, sizeof cooked), 0);
}

TEST(OutputLifecycle, CreateInactiveKeepsTheClearInTheBuffer) {
    RecordingPort port;
    ScopedPort scope(port);
    TOutput* w = new TOutput(false);
    EXPECT_EQ(port.Chunks(), (Chunks{E + "(U" + E + "[0m"}));
    EXPECT_FALSE(w->Active);
    // The copy is blank down to row 50 although the screen has 25 rows.
    EXPECT_EQ(w->ReadCharXY(1, 50), ' ');
    EXPECT_EQ(w->ReadAttrXY(80, 50), 7);
    w->Active = true;
    // The clear held since creation leaves with this flush, still as one write.
    w->BufFlush();
    EXPECT_EQ(port.Chunks().back(), E + "[2J" + E + "[1;1H");
    delete w;
}

// In a child whose descriptors 0 and 1 are the slave side of a fresh (cooked)
// pseudo-terminal, through the real port.
TEST(OutputOnATerminal, CreateMakesItRawAndDestroyPutsItBack) {
    test_support::Pty pty;
    ASSERT_TRUE(pty.ok());

    const pid_t pid = pty.ForkOnSlave();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child reports through its exit code, a different one for each step, because a failed
        // assertion there would not reach the parent's test. _exit also skips the exit handlers
        // and stream buffers inherited from the parent.
        termios before{};
        if (tcgetattr(1, &before) != 0) _exit(11);
        if ((before.c_lflag & (ECHO | ICANON | ISIG)) != (ECHO | ICANON | ISIG))
            _exit(12);  // cooked to begin with
        TOutput* w = new TOutput(true);
        termios during{};
        if (tcgetattr(1, &during) != 0) _exit(13);
        if (during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) _exit(14);
        if (during.c_oflag & OPOST) _exit(15);
        if (during.c_iflag & (ICRNL | IXON)) _exit(16);
        if (during.c_cc[VMIN] != 1 || during.c_cc[VTIME] != 0) _exit(17);
        delete w;
        termios after{};
        if (tcgetattr(1, &after) != 0) _exit(18);
        // 0 means that the settings after the delete equal those read before creation.
        _exit(test_support::SameSettings(before, after) ? 0 : 19);
    }
    int status = 0;
    // Waiting before reading does not block: the child sends a few bytes, which the
    // pseudo-terminal holds.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // What the child sent: the reset, then the clear. The pseudo-terminal
    // may hand it over a little later; the time limit only ends a failure.
    const std::string want = E + "(U" + E + "[0m" + E + "[2J" + E + "[1;1H";
    const std::string out = test_support::ReadUntil(pty.master, want);
    // The exit code has a meaning just when the child exited by itself, so this has to be settled
    // first.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(out, want);
}

TEST(OutputLifecycle, UnreadableSettingsAreNeitherAppliedNorRestored) {
    RecordingPort port;
    ScopedPort scope(port);
    // Has to be set before creation, since that is when the settings are read.
    port.FailGetAttr();
    TOutput* w = new TOutput(true);
    // With nothing saved there is nothing to put back, here or at the delete, and the constructor
    // did not enter raw mode either.
    w->SetRawMode(false);
    delete w;
    EXPECT_TRUE(port.SetAttrCalls().empty());
}

TEST(OutputLifecycle, SecondRawModeSavesTheRawSettings) {
    RecordingPort port;
    ScopedPort scope(port);
    TOutput* w = new TOutput(true);
    // The port already holds raw settings here, and the next call saves those over the cooked
    // ones.
    const termios raw = port.Settings();
    w->SetRawMode(true);
    w->SetRawMode(false);
    ASSERT_EQ(port.SetAttrCalls().size(), 3u);
    // Calls 0 and 1 entered raw mode; call 2 puts back what was saved last, so the terminal stays
    // raw.
    EXPECT_EQ(std::memcmp(&port.SetAttrCalls()[2], &raw, sizeof raw), 0);
    delete w;
}

TEST_F(OutputTest, ScreenImageAfterCreateIsBlankRowsAndZeros) {
    w->Buffer.WhereX = 9;  // trailing fields are never captured
    TConsoleImageRec img;
    // A pattern that matches none of the expected bytes, so a byte the capture fails to write
    // shows up.
    std::memset(&img, 0x55, sizeof img);
    w->GetScreenImage(img);
    // The capture takes the 25 visible rows; rows 26 to 50 and the trailing fields come back as
    // zeros.
    TConsoleImageRec want{};
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) want.Data[y][x] = {7, ' '};
    EXPECT_EQ(std::memcmp(&img, &want, sizeof img), 0);
    // A capture reads the copy and sends nothing to the terminal.
    EXPECT_TRUE(port.Chunks().empty());
}

// ---------------------------------------------------------------- attributes

struct SgrCase {
    int from, to;
    const char* seq;
};

TEST_F(OutputTest, AttrToAnsiWorkedTable) {
    // The low three bits are the foreground, 0x08 is bright, the next three the background and
    // 0x80 blink; colour 1 becomes the ANSI digit 4, and 6 becomes 3. Without a reset just the
    // changed parts are sent: 0x07 to 0x1F needs 1 and 44. After a reset the terminal is at
    // foreground 7 on background 0, so those are left out, as in 0x07 to 0x87, but anything else
    // has to be sent again: 0x1E to 0x9E repeats bright and both colours.
    const SgrCase cases[] = {
        {0x07, 0x0F, "[1m"},
        {0x0F, 0x0E, "[0;1;33m"},
        {0x07, 0x1F, "[1;44m"},
        {0x1F, 0x07, "[0m"},
        {0x07, 0x87, "[0;5m"},
        {0x07, 0x70, "[30;47m"},
        {0x07, 0x17, "[0;44m"},
        {0x17, 0x1E, "[1;33m"},
        {0x1E, 0x9E, "[0;1;5;33;44m"},
        {0x01, 0x02, "[0;32m"},
        {0x07, 0x00, "[30m"},
        // Blink kept needs no reset; blink left does.
        {0x87, 0x8F, "[1m"},
        {0x87, 0x91, "[34;44m"},
        {0x87, 0x01, "[0;34m"},
    };
    for (const SgrCase& c : cases) {
        Attr(static_cast<std::uint8_t>(c.from));
        EXPECT_EQ(w->AttrToAnsi(static_cast<std::uint8_t>(c.to)).str(), E + c.seq)
            << std::hex << c.from << " -> " << c.to;
        // Building a sequence starts from the tracked attribute but does not change it;
        // SetTextAttr does that.
        EXPECT_EQ(w->TextAttr(), c.from);
    }
}

TEST_F(OutputTest, AttrToAnsiTakesEveryAttributeToEveryOther) {
    int failures = 0;
    // The failure limit is looked at once per starting attribute, so the round in which it is
    // reached still finishes.
    for (int from = 0; from < 256 && failures < 10; ++from) {
        Attr(static_cast<std::uint8_t>(from));
        for (int to = 0; to < 256; ++to) {
            std::string seq = w->AttrToAnsi(static_cast<std::uint8_t>(to)).str();
            if (from == to) {
                if (!seq.empty()) ++failures;
                EXPECT_EQ(seq, "") << from;
                continue;
            }
            // One SGR sequence and nothing else, taking the terminal there.
            bool framed = seq.size() >= 3 && seq.compare(0, 2, E + "[") == 0 && seq.back() == 'm';
            // A fresh model for each pair, since the state left by an earlier sequence could hide
            // a missing code.
            Terminal term(from, 1, 1);
            term.Feed(seq);
            bool ok = framed && term.Error().empty() && term.Sequences('m') == 1 && term.DrawnCount() == 0 &&
                      term.Attr() == to;
            if (!ok) ++failures;
            EXPECT_TRUE(ok) << std::hex << from << " -> " << to << ": " << seq.substr(1);
        }
    }
}

TEST_F(OutputTest, SetTextAttrBuffersOnlyAChange) {
    // 7 has been in force since creation, so this is no change and adds no bytes.
    w->SetTextAttr(7);
    w->BufFlush();
    EXPECT_TRUE(port.Chunks().empty());
    w->SetTextAttr(0x1F);
    EXPECT_TRUE(port.Chunks().empty());  // waits for the next flush
    EXPECT_EQ(w->TextAttr(), 0x1F);
    // The move carries the waiting colour out in the same write. The Goto helper takes the row
    // first, GotoXY the column.
    w->GotoXY(3, 4);
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[1;44m" + Goto(4, 3)}));
}

// ---------------------------------------------------------------- cursor

TEST_F(OutputTest, GotoClampsToEightyByTwentyFiveAndAlwaysSends) {
    struct Case {
        int x, y, wx, wy;
    };
    // 80,25 comes twice: a move to the place where the cursor already is still goes out. 0 becomes
    // 1, and 200 becomes 80.
    const Case cases[] = {
        {0, 0, 1, 1}, {200, 30, 80, 25}, {80, 25, 80, 25}, {80, 25, 80, 25}, {12, 7, 12, 7}};
    for (const Case& c : cases) {
        Clear();
        w->GotoXY(static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
        EXPECT_EQ(port.Chunks(), (Chunks{Goto(c.wy, c.wx)}));
        EXPECT_EQ(w->WhereX(), c.wx);
        EXPECT_EQ(w->WhereY(), c.wy);
    }
    // Rows stay clamped to 25 even after the screen has been resized.
    w->SetScreenSize(50);
    // The resize leaves the new scroll region in the buffer; without this flush it would go out
    // together with the move below.
    w->BufFlush();
    Clear();
    w->GotoXY(1, 40);
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(25, 1)}));
}

TEST_F(OutputTest, GotoXAndGotoYKeepTheOtherCoordinate) {
    w->GotoXY(10, 3);
    Clear();
    w->GotoY(5);
    // 0 is clamped to column 1, while row 5, set just before, stays.
    w->GotoX(0);
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(5, 10), Goto(5, 1)}));
}

// ---------------------------------------------------------------- buffer

TEST_F(OutputTest, The1024thByteWritesExactly1024) {
    // 255 is the most a ShortString holds, so it takes four of them and a short tail to reach the
    // edge of the buffer.
    const ShortString a(std::string(255, 'a'));
    for (int i = 0; i < 4; ++i) w->BufAddStr(a);  // 1020
    w->BufAddStr("bcd"_ss);                       // 1023
    EXPECT_TRUE(port.Chunks().empty());
    w->BufAddStr("ef"_ss);  // the 1024th byte flushes in the middle of the text
    ASSERT_EQ(port.Chunks().size(), 1u);
    EXPECT_EQ(port.Chunks()[0], std::string(1020, 'a') + "bcde");
    w->BufFlush();
    EXPECT_EQ(port.Chunks(), (Chunks{std::string(1020, 'a') + "bcde", "f"}));
}

TEST_F(OutputTest, InactiveBufferHoldsAtMost1024AndRawWritesStillGoOut) {
    w->Active = false;
    const ShortString a(std::string(255, 'a'));
    const ShortString b(std::string(255, 'b'));
    for (int i = 0; i < 4; ++i) w->BufAddStr(a);  // 1020
    w->BufAddStr(b);                              // 4 kept, the rest dropped
    // The buffer is full and cannot be written out, so neither this move nor the text after it
    // leaves any bytes behind.
    w->GotoXY(5, 5);
    w->WriteStr("lost"_ss);
    // A raw write passes by both the buffer and the Active flag, so it arrives ahead of bytes that
    // are older.
    w->RawWriteStr("raw"_ss);
    EXPECT_EQ(port.Chunks(), (Chunks{"raw"}));
    w->Active = true;
    w->BufFlush();
    EXPECT_EQ(port.Chunks(), (Chunks{"raw", std::string(1020, 'a') + "bbbb"}));
    w->BufFlush();
    EXPECT_EQ(port.Chunks().size(), 2u);  // empty buffer: no write
}

TEST_F(OutputTest, BufferLeftFullWhileInactiveGoesOutBeforeNewBytes) {
    w->Active = false;
    const ShortString a(std::string(255, 'a'));
    for (int i = 0; i < 5; ++i) w->BufAddStr(a);  // 1024 kept
    w->Active = true;
    // There is no room left, so the 1024 old bytes have to leave before X can be stored.
    w->WriteChar('X');  // a single byte
    w->SetTextAttr(0x1F);
    w->BufAddStr("yz"_ss);
    w->BufFlush();
    EXPECT_EQ(port.Chunks(), (Chunks{std::string(1024, 'a'), "X" + E + "[1;44myz"}));

    w->Active = false;
    for (int i = 0; i < 5; ++i) w->BufAddStr(a);
    w->Active = true;
    w->SetTextAttr(0x07);  // a colour sequence on a full buffer
    w->BufFlush();
    // The record was not cleared in between, so the first two writes are still those from the
    // first half.
    EXPECT_EQ(port.Chunks().size(), 4u);
    EXPECT_EQ(port.Chunks()[2], std::string(1024, 'a'));
    EXPECT_EQ(port.Chunks()[3], E + "[0m");
}

TEST_F(OutputTest, WriteStrFlushesEvenWhenEmpty) {
    w->ClearEOL();
    EXPECT_TRUE(port.Chunks().empty());
    // There is no text, yet the waiting erase sequence goes out and the cursor stays.
    w->WriteStr(ShortString());
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[K"}));
    EXPECT_EQ(w->WhereX(), 1);
}

// ---------------------------------------------------------------- characters

TEST_F(OutputTest, WriteCharRules) {
    struct Case {
        int x0, y0;
        char ch;
        int x1, y1;
        // Whether WriteChar itself empties the buffer, as a wrap or a line feed does.
        bool flushed;
        bool stored;
    };
    // A character in column 80 wraps at once to column 1 of the next row, or of the same row at
    // row 25. A line feed keeps the column, a carriage return keeps the row, and a backspace stops
    // at column 1. Bell, escape and tab get no special treatment: each is stored and takes one
    // column.
    const Case cases[] = {
        {5, 5, 'A', 6, 5, false, true},    {80, 25, 'A', 1, 25, true, true}, {80, 10, 'B', 1, 11, true, true},
        {5, 25, '\n', 5, 25, true, false}, {5, 9, '\n', 5, 10, true, false}, {1, 4, '\b', 1, 4, false, false},
        {7, 4, '\b', 6, 4, false, false},  {7, 4, '\r', 1, 4, false, false}, {3, 2, '\a', 4, 2, false, true},
        {3, 2, '\x1b', 4, 2, false, true}, {3, 2, '\t', 4, 2, false, true},
    };
    Attr(0x1E);
    for (const Case& c : cases) {
        w->GotoXY(static_cast<std::uint8_t>(c.x0), static_cast<std::uint8_t>(c.y0));
        Clear();
        // A marker that differs from the current attribute and from the characters written, to
        // show whether the cell was stored to.
        w->Buffer.Data[c.y0 - 1][c.x0 - 1] = {0x42, 'z'};
        w->WriteChar(c.ch);
        EXPECT_EQ(w->WhereX(), c.x1) << int(c.ch) << " at " << c.x0 << "," << c.y0;
        EXPECT_EQ(w->WhereY(), c.y1) << int(c.ch) << " at " << c.x0 << "," << c.y0;
        EXPECT_EQ(port.Chunks().size(), c.flushed ? 1u : 0u) << int(c.ch);
        w->BufFlush();
        EXPECT_EQ(port.Output(), std::string(1, c.ch));  // the byte is sent whatever it is
        const c_types::TCharInfo cell = w->Buffer.Data[c.y0 - 1][c.x0 - 1];
        EXPECT_EQ(cell.UnicodeChar, c.stored ? c.ch : 'z');
        EXPECT_EQ(cell.Attributes, c.stored ? 0x1E : 0x42);
    }
}

TEST_F(OutputTest, WrapAtTheWindowsLastRowDoesNotScrollTheCopy) {
    w->SetWindow(1, 1, 80, 10, false);
    w->GotoXY(80, 10);
    // X fills column 80 and wraps to column 1 of row 10, the window's last row, where Y then
    // lands. A scroll of the copy would have moved X up to row 9.
    w->WriteStr("XY"_ss);
    EXPECT_EQ(w->WhereX(), 2);
    EXPECT_EQ(w->WhereY(), 10);
    EXPECT_EQ(w->ReadCharXY(80, 10), 'X');
    EXPECT_EQ(w->ReadCharXY(1, 10), 'Y');
    EXPECT_EQ(w->ReadCharXY(1, 11), ' ');
}

TEST_F(OutputTest, WriteLineCutsTheLineEndWithTheText) {
    struct Case {
        int len;
        std::string tail;
    };
    // Text and line end share one 255-character string: 253 leaves room for both characters, 254
    // for the carriage return alone and 255 for neither.
    const Case cases[] = {{2, "\r\n"}, {253, "\r\n"}, {254, "\r"}, {255, ""}};
    for (const Case& c : cases) {
        w->GotoXY(1, 1);
        Clear();
        w->WriteLine(ShortString(std::string(static_cast<std::size_t>(c.len), 'q')));
        // The last two cases lack the line feed that flushes, so what still waits has to be pushed
        // out here.
        w->BufFlush();
        EXPECT_EQ(port.Output(), std::string(static_cast<std::size_t>(c.len), 'q') + c.tail) << c.len;
    }
    // A short line: the closing line feed is the only flush, one write.
    w->GotoXY(4, 3);
    Clear();
    w->WriteLine("hi"_ss);
    EXPECT_EQ(port.Chunks(), (Chunks{"hi\r\n"}));
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->WhereY(), 4);
    EXPECT_EQ(w->ReadCharXY(5, 3), 'i');
}

TEST_F(OutputTest, WriteXYRestoresAttributeAndCursor) {
    w->GotoXY(10, 3);
    Attr(0x17);
    Clear();
    w->WriteXY(20, 5, 0x1E, "ab"_ss);
    // The text is flushed with its colour; the old colour then waits for the move back and shares
    // its write.
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(5, 20), E + "[1;33mab", E + "[0;44m" + Goto(3, 10)}));
    EXPECT_EQ(w->TextAttr(), 0x17);
    EXPECT_EQ(w->WhereX(), 10);
    EXPECT_EQ(w->WhereY(), 3);
    // Column 21 holds the second character: WriteXY records its text in the copy, in the attribute
    // it was given.
    EXPECT_EQ(w->ReadCharXY(21, 5), 'b');
    EXPECT_EQ(w->ReadAttrXY(21, 5), 0x1E);
}

// ---------------------------------------------------------------- clearing, window, size

TEST_F(OutputTest, ClearScreenFullWindowIsOneWriteAndFillsAllFiftyRows) {
    // Puts x into the character and the attribute of each cell, so both can be seen to change.
    std::memset(w->Buffer.Data, 'x', sizeof w->Buffer.Data);
    w->GotoXY(9, 9);
    Attr(0x1F);
    w->ClearEOL();  // pending bytes go out first, on their own
    w->ClearScreen();
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[K", E + "[2J" + E + "[1;1H"}));
    // The terminal shows 25 rows, but the copy is cleared down to its full 50.
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(w->ReadCharXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), ' ');
            ASSERT_EQ(w->ReadAttrXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), 0x1F);
        }
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->WhereY(), 1);
}

TEST_F(OutputTest, ClearScreenPartialWindowIsOneWriteAndKeepsOtherRows) {
    std::memset(w->Buffer.Data, 'x', sizeof w->Buffer.Data);
    w->SetWindow(1, 5, 80, 10, true);
    Clear();
    w->ClearScreen();
    std::string want;
    // Erasing the whole screen would wipe the rows outside the window, so each row gets a move and
    // an erase to the end of the line.
    for (int r = 5; r <= 10; ++r) want += Goto(r, 1) + E + "[K";
    want += Goto(5, 1);
    EXPECT_EQ(port.Chunks(), (Chunks{want}));
    for (int y = 1; y <= 50; ++y) {
        bool cleared = y >= 5 && y <= 10;
        EXPECT_EQ(w->ReadCharXY(80, static_cast<std::uint8_t>(y)), cleared ? ' ' : 'x') << y;
        EXPECT_EQ(w->ReadAttrXY(1, static_cast<std::uint8_t>(y)), cleared ? 7 : 'x') << y;
    }
    EXPECT_EQ(w->WhereY(), 5);

    // An upside-down window clears no row but still homes the cursor.
    w->SetWindow(1, 10, 80, 5, false);
    // Row 5 lies outside a window from 10 to 5, so SetWindow has already sent the cursor home;
    // those bytes are dropped here.
    Clear();
    w->ClearScreen();
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(10, 1)}));
}

// The window 5..10: a cursor inside it, its first and last rows included,
// stays, and the region waits in the buffer; one outside it, or any when
// asked, goes home to the window's first row at once.
TEST_F(OutputTest, SetWindowMovesOnlyWhenAskedOrOutside) {
    const struct {
        int row;
        bool force;
        bool homes;
    } cases[] = {{7, false, false}, {3, false, true},   {7, true, true},  {4, false, true},
                 {5, false, false}, {10, false, false}, {11, false, true}};
    // From the second round on the window is already set. GotoXY does not hold the cursor inside
    // it, which is how rows 3, 4 and 11 can be reached.
    for (const auto& c : cases) {
        w->GotoXY(4, static_cast<std::uint8_t>(c.row));
        Clear();
        w->SetWindow(1, 5, 80, 10, c.force);
        // The move home flushes the region along with it, so silence is expected just when the
        // cursor stays.
        if (!c.homes) {
            EXPECT_TRUE(port.Chunks().empty()) << c.row;
        }
        w->BufFlush();
        EXPECT_EQ(port.Chunks(), (Chunks{E + "[5;10r" + (c.homes ? Goto(5, 1) : "")})) << c.row;
        EXPECT_EQ(w->WhereX(), c.homes ? 1 : 4) << c.row;
        EXPECT_EQ(w->WhereY(), c.homes ? 5 : c.row) << c.row;
    }
}

TEST_F(OutputTest, SetScreenSizeFlushesThenAsksThenSetsTheWindow) {
    w->GotoXY(3, 30);  // row 25
    Clear();
    w->ClearEOL();
    w->SetScreenSize(50);
    // The waiting erase leaves first and the size request goes out at once after it, while the new
    // region stays behind for the next flush.
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[K", E + "[8;50;80t"}));
    EXPECT_EQ(w->ScreenSize, 50);
    w->BufFlush();
    EXPECT_EQ(port.Chunks().back(), E + "[1;50r");

    // Rows 26..50 of the copy now belong to the window.
    std::memset(w->Buffer.Data, 'x', sizeof w->Buffer.Data);
    Clear();
    w->ClearScreen();
    std::string want;
    // A window of 50 rows is cleared row by row, not with the whole-screen sequence that the
    // window 1 to 25 gets. The 497 bytes still fit in one buffer.
    for (int r = 1; r <= 50; ++r) want += Goto(r, 1) + E + "[K";
    EXPECT_EQ(port.Chunks(), (Chunks{want + Goto(1, 1)}));
    EXPECT_EQ(w->ReadCharXY(1, 50), ' ');
    EXPECT_EQ(w->WhereY(), 1);
}

// Whatever a caller passes, no cell outside the copy is touched (the
// sanitizer build checks the indexing).
TEST_F(OutputTest, OutOfRangeRowsAndColumnsStayInsideTheCopy) {
    // Each of these columns lies outside 1 to 80, so even row 1 gives 0. A blank cell would give a
    // space and attribute 7 instead.
    for (int x : {0, 81, 255})
        for (int y : {0, 1, 51, 255}) {
            EXPECT_EQ(w->ReadCharXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), 0);
            EXPECT_EQ(w->ReadAttrXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), 0);
        }
    EXPECT_EQ(w->ReadAttrXY(80, 50), 7);

    // The region is sent as given, without clamping, and the window keeps these rows too.
    w->SetWindow(0, 0, 0, 255, false);
    w->BufFlush();
    EXPECT_EQ(port.Chunks().back(), E + "[0;255r");
    Clear();
    w->ClearScreen();  // rows 0..255 on the terminal, 1..50 in the copy
    std::string want;
    for (int r = 0; r <= 255; ++r) want += Goto(r, 1) + E + "[K";
    // Home would be row 0, which the cursor move clamps to 1.
    want += Goto(1, 1);
    EXPECT_EQ(port.Output(), want);
    EXPECT_GT(port.Chunks().size(), 1u);
    // The stream is 2712 bytes long, so the buffer fills up on the way and the writes split there.
    EXPECT_EQ(port.Chunks()[0].size(), 1024u);

    const TConsoleImageRec before = w->Buffer;
    w->GotoXY(80, 25);
    // GotoXY stops at row 25, so line feeds have to lead further down. Row 255 is reached after
    // 230 of them and the rest move nothing; the column stays 80.
    for (int i = 0; i < 300; ++i) w->WriteChar('\n');  // down to the window's row 255
    EXPECT_EQ(w->WhereY(), 255);
    // The first # wraps from column 80 to 1; the other 199 make two full rows and 39 more, which
    // ends at column 40.
    for (int i = 0; i < 200; ++i) w->WriteChar('#');  // wraps at rows past the copy
    EXPECT_EQ(w->WhereY(), 255);
    EXPECT_EQ(w->WhereX(), 40);
    EXPECT_EQ(std::memcmp(&before, &w->Buffer, sizeof before), 0);
    EXPECT_EQ(w->ReadCharXY(1, 50), ' ');

    // Both extremes of the size are taken as they are, and clearing at size 0 still brings the
    // cursor to row 1.
    w->SetScreenSize(255);
    w->SetScreenSize(0);
    EXPECT_EQ(w->ScreenSize, 0);
    w->ClearScreen();
    EXPECT_EQ(w->WhereY(), 1);
}

// ---------------------------------------------------------------- screen images

TConsoleImageRec Filled(std::uint8_t attr) {
    TConsoleImageRec img{};
    // The letters shift by one from row to row and column to column, so a cell painted one place
    // off does not match.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) img.Data[y][x] = {attr, static_cast<char>('A' + (x + y) % 26)};
    return img;
}

TEST_F(OutputTest, PutScreenImageOfPlainCellsIs26WritesWithoutColour) {
    TConsoleImageRec img = Filled(7);
    img.Data[0][0].UnicodeChar = '\n';  // control bytes go out as blanks
    img.Data[3][5].UnicodeChar = '\x1b';
    img.Data[7][79].UnicodeChar = '\0';
    // Row 31 lies below the 25 painted rows; neither its colour nor its characters may reach the
    // terminal or the copy.
    for (int x = 0; x < 80; ++x) img.Data[30][x] = {0x4F, '!'};
    std::memset(&w->Buffer.Data[25], 'k', sizeof(c_types::TConsoleLineRec) * 25);
    w->PutScreenImage(img);

    // What goes out: the image, its three control cells as blanks.
    TConsoleImageRec sent = img;
    sent.Data[0][0].UnicodeChar = ' ';
    sent.Data[3][5].UnicodeChar = ' ';
    sent.Data[7][79].UnicodeChar = ' ';
    Chunks want;
    std::string prev;
    for (int y = 1; y <= 25; ++y) {
        // Each cursor move flushes the previous row along with itself, so the first write is a
        // bare move and the 26th is the last row alone.
        want.push_back(prev + Goto(y, 1));
        std::string chars;
        for (int x = 0; x < 80; ++x) chars += sent.Data[y - 1][x].UnicodeChar;
        prev = chars;
    }
    want.push_back(prev);
    EXPECT_EQ(port.Chunks(), want);
    // Painting does not advance the tracked cursor: it stays where the last row began.
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->WhereY(), 25);
    EXPECT_EQ(std::memcmp(w->Buffer.Data, img.Data, 25 * sizeof(c_types::TConsoleLineRec)), 0);
    EXPECT_EQ(w->ReadCharXY(1, 31), 'k');  // rows 26..50 untouched
}

// A painted control character would act on the terminal instead of taking
// its column: each goes out as a blank in the cell's own attribute, every
// other byte as it is, and the copy keeps what the image holds.
TEST_F(OutputTest, PutScreenImageSendsControlCharactersAsBlanks) {
    // 0..31 and 127 are blanked, the rest sent as they are.
    std::vector<int> chars;
    for (int c = 0; c < 32; ++c) chars.push_back(c);
    chars.push_back(127);
    const std::size_t blanked = chars.size();
    for (int c : {32, 126, 128, 255}) chars.push_back(c);
    TConsoleImageRec img = Filled(7);
    // Two rows of them, so that each lies at a row's start and end once too.
    for (std::size_t i = 0; i < chars.size(); ++i)
        for (int y : {2, 25}) {
            // Row 2 counts from the left edge and row 25 from the right, so character 0 opens one
            // row and closes the other.
            const int x = y == 2 ? static_cast<int>(i) : 79 - static_cast<int>(i);
            // Steps of 7 modulo 256 give each of the 37 characters its own attribute; the last, 16
            // + 36 * 7 = 268, becomes 12.
            img.Data[y - 1][x] = {static_cast<std::uint8_t>(0x10 + i * 7), static_cast<char>(chars[i])};
        }
    w->PutScreenImage(img);

    Terminal screen(7, 1, 1, kPlacesEveryRow);
    screen.Feed(port.Output());
    ASSERT_EQ(screen.Error(), "");
    TConsoleImageRec shown = img;
    for (std::size_t i = 0; i < blanked; ++i)
        for (int y : {2, 25}) shown.Data[y - 1][y == 2 ? i : 79 - i].UnicodeChar = ' ';
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            const c_types::TCharInfo& cell = shown.Data[y - 1][x - 1];
            // Both sides are compared as char, so 128 and 255 cannot differ by sign alone.
            EXPECT_EQ(static_cast<char>(screen.At(x, y).ch), cell.UnicodeChar) << x << "," << y;
            EXPECT_EQ(screen.At(x, y).attr, cell.Attributes) << x << "," << y;
        }
    // Nothing but the cursor moves, colours and the 2000 characters went out.
    std::string out = port.Output();
    std::size_t low = 0;
    // Read as unsigned, because 128 and 255 would count as below 32 where char is signed.
    for (char c : out) low += static_cast<unsigned char>(c) < 32 && c != '\x1b' ? 1 : 0;
    EXPECT_EQ(low, 0u);
    TConsoleImageRec back;
    w->GetScreenImage(back);
    EXPECT_EQ(std::memcmp(back.Data, img.Data, 25 * sizeof(c_types::TConsoleLineRec)), 0);
}

// The program's own texts are sent as written, control bytes included.
TEST_F(OutputTest, WrittenControlBytesAreSentUnchanged) {
    w->WriteStr("a\x0c\x0e\x07\tb\x7f"_ss);
    // The literal carries its length, so the zero byte is sent too; the expected string is given a
    // length for the same reason.
    w->WriteXY(1, 3, 7, "\x05\x00"_ss);
    EXPECT_EQ(port.Output(),
              std::string("a\x0c\x0e\x07\tb\x7f", 7) + Goto(3, 1) + std::string("\x05\0", 2) + Goto(1, 8));
    EXPECT_EQ(w->ReadCharXY(2, 1), '\x0c');
}

TEST_F(OutputTest, PutScreenImageSendsColourOnlyAtChangesAcrossRowEnds) {
    TConsoleImageRec img = Filled(7);
    for (int x = 40; x < 80; ++x) img.Data[0][x].Attributes = 0x0F;
    // Row 2 opens in the attribute row 1 closed with, so no colour may follow the move between
    // them.
    for (int x = 0; x < 80; ++x) img.Data[1][x].Attributes = x < 40 ? 0x0F : 0x0E;
    w->PutScreenImage(img);
    std::string out = port.Output();

    auto row = [&](int y, int from, int to) {
        std::string s;
        for (int x = from; x < to; ++x) s += img.Data[y - 1][x].UnicodeChar;
        return s;
    };
    std::string want = Goto(1, 1) + row(1, 0, 40) + E + "[1m" + row(1, 40, 80) +  // row 2 starts bright
                       Goto(2, 1) + row(2, 0, 40) + E + "[0;1;33m" + row(2, 40, 80) + Goto(3, 1) + E + "[0m" +
                       row(3, 0, 80);
    EXPECT_EQ(out.substr(0, want.size()), want);
    EXPECT_EQ(port.Chunks().size(), 26u);
    EXPECT_EQ(w->TextAttr(), 7);
}

TEST_F(OutputTest, PutScreenImageOfRowsOver1024BytesAddsBufferWrites) {
    // Every cell a new attribute: more than 1024 bytes per row.
    TConsoleImageRec img{};
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            img.Data[y][x] = {static_cast<std::uint8_t>((y * 80 + x) % 2 ? 0x9E : 0x1E),
                              static_cast<char>('a' + x % 26)};
    // The same attribute as the first cell, which leaves 1999 changes for 2000 cells.
    Attr(0x1E);
    w->PutScreenImage(img);

    std::string out = port.Output();
    Terminal screen(0x1E, 1, 1, kPlacesEveryRow);
    screen.Feed(out);
    ASSERT_EQ(screen.Error(), "");
    EXPECT_TRUE(screen.Shows(img));
    EXPECT_EQ(screen.Sequences('m'), 25 * 80 - 1);  // the first cell needs none

    // Flushes: after each row's cursor move, every 1024 bytes, and at the end.
    std::vector<std::size_t> moves;
    for (int y = 1; y <= 25; ++y) {
        std::string g = Goto(y, 1);
        // Searching on from the end of the previous move keeps the matches in row order.
        std::size_t at = out.find(g, moves.empty() ? 0 : moves.back());
        ASSERT_NE(at, std::string::npos);
        // The end of the move, not its start, because the flush comes after its last byte.
        moves.push_back(at + g.size());
    }
    EXPECT_EQ(port.Chunks(), SplitLikeBuffer(out, moves));
    EXPECT_GT(port.Chunks().size(), 26u);
    // The last cell has the odd index 1999, so the attribute left in force is 0x9E.
    EXPECT_EQ(w->TextAttr(), img.Data[24][79].Attributes);
}

TEST_F(OutputTest, CapturedScreenRepaintsTheSameAndLeavesTheCopy) {
    w->WriteXY(3, 3, 0x2A, "picture"_ss);
    TConsoleImageRec a;
    // The record needs no initial value, since a capture writes all its bytes; the comparison
    // below relies on that.
    w->GetScreenImage(a);
    w->PutScreenImage(a);
    TConsoleImageRec b;
    w->GetScreenImage(b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    Terminal screen(7, 1, 1, kPlacesEveryRow);
    // The record holds the first text as well as the repaint, so the model starts from the state
    // before both.
    screen.Feed(port.Output());
    ASSERT_EQ(screen.Error(), "");
    EXPECT_TRUE(screen.Shows(a));
}

}  // namespace
