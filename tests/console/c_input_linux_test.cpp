/*
 * Feeds scripted bytes to the keyboard reader on a virtual clock and checks the codes, ring
 * indices and elapsed time that result. A scripted port is installed before the reader is used, so
 * its reads, waits and sleeps go to the script instead of a terminal. Raw bytes pass from the port
 * into one ring, ReadKey decodes them, and the second code of an extended key stays in another
 * ring for the next call. A table covers the decoding, the fixture tests cover the rings, purging
 * and waiting, and the last test runs the same path in a child process on a pseudo-terminal.
 */
#include "c_input_linux.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "pty.hpp"
#include "term_port.hpp"

namespace {

using c_input_linux::TInputLinux;

// Bytes that become readable together at at_ms on the port's virtual clock. They are held in a
// std::string so that a NUL can be part of the input.
struct Chunk {
    std::string bytes;
    int at_ms;
};

// One decoding row. The length of codes also sets how often ReadKey is called, so a code missing
// from a row shows up as a leftover in a ring and not as a longer result.
struct KeyCase {
    const char* name;
    std::vector<Chunk> input;
    std::vector<int> codes;  // what successive ReadKey calls return
    int end_ms;              // the virtual clock after the last of them
};

// The length is passed because a std::string built from a bare literal stops at the first NUL;
// S("\033\0", 2) keeps both bytes.
std::string S(const char* s, std::size_t n) { return std::string(s, n); }

// The step through uint8_t gives the byte value where char is signed: '\xc8' becomes 200, not -56.
int Code(char c) { return static_cast<std::uint8_t>(c); }

// Keys: input bytes with their arrival times, to the codes ReadKey returns.
// A row whose last byte is dropped still has to be consumed: after the codes
// both rings are empty and the script is used up.
const KeyCase kKeyCases[] = {
    // Plain bytes.
    {"letter", {{"a", 0}}, {'a'}, 0},
    {"NUL", {{S("\0", 1), 0}}, {0}, 0},
    {"DEL reads as backspace", {{"\x7f", 0}}, {8}, 0},
    {"backspace", {{"\x08", 0}}, {8}, 0},
    {"CR", {{"\r", 0}}, {13}, 0},
    {"Ctrl-C", {{"\x03", 0}}, {3}, 0},
    {"high byte", {{"\xc8", 0}}, {200}, 0},
    {"two keys in one read", {{"ab", 0}}, {'a', 'b'}, 0},

    // After ESC.
    {"lone ESC", {{"\033", 0}}, {27}, 10},
    {"ESC LF", {{"\033\n", 0}}, {10}, 10},
    {"ESC ESC", {{"\033\033", 0}}, {27, 27}, 10},
    {"Alt+a", {{"\033a", 0}}, {0, 30}, 10},
    {"Alt+z", {{"\033z", 0}}, {0, 44}, 10},
    {"Alt+1", {{"\0331", 0}}, {0, 120}, 10},
    {"Alt+9", {{"\0339", 0}}, {0, 128}, 10},
    {"Alt+0", {{"\0330", 0}}, {0, 129}, 10},
    {"Alt+-", {{"\033-", 0}}, {0, 130}, 10},
    {"Alt+=", {{"\033=", 0}}, {0, 131}, 10},
    {"ESC upper-case letter is no Alt key", {{"\033Q", 0}}, {27, 'Q'}, 10},
    {"ESC backtick", {{"\033`", 0}}, {27, '`'}, 10},
    {"ESC brace", {{"\033{", 0}}, {27, '{'}, 10},
    {"ESC slash", {{"\033/", 0}}, {27, '/'}, 10},
    {"ESC colon", {{"\033:", 0}}, {27, ':'}, 10},
    {"ESC NUL", {{S("\033\0", 2), 0}}, {27, 0}, 10},
    {"ESC O cut short", {{"\033O", 0}}, {0}, 20},
    {"ESC [ cut short", {{"\033[", 0}}, {0}, 20},

    // ESC [
    {"Up", {{"\033[A", 0}}, {0, 72}, 20},
    {"Down", {{"\033[B", 0}}, {0, 80}, 20},
    {"Right", {{"\033[C", 0}}, {0, 77}, 20},
    {"Left", {{"\033[D", 0}}, {0, 75}, 20},
    {"keypad 5", {{"\033[G", 0}}, {'5'}, 20},
    {"Home [H", {{"\033[H", 0}}, {0, 71}, 20},
    {"End [K", {{"\033[K", 0}}, {0, 79}, 20},
    {"Page Down [U", {{"\033[U", 0}}, {0, 81}, 20},
    {"Page Up [V", {{"\033[V", 0}}, {0, 73}, 20},
    {"End [4~", {{"\033[4~", 0}}, {0, 79}, 30},
    {"Page Up [5~", {{"\033[5~", 0}}, {0, 73}, 30},
    {"Page Down [6~", {{"\033[6~", 0}}, {0, 81}, 30},
    {"End [4 then any byte dropped", {{"\033[4x", 0}}, {0, 79}, 30},
    {"End [4 cut short keeps the key", {{"\033[4", 0}}, {0, 79}, 30},
    {"unknown [F in arrival order", {{"\033[F", 0}}, {27, '[', 'F'}, 20},
    {"ESC [ ESC", {{"\033[\033", 0}}, {27, '[', 27}, 20},

    // ESC [ [
    {"F1 [[A", {{"\033[[A", 0}}, {0, 59}, 30},
    {"F2 [[B", {{"\033[[B", 0}}, {0, 60}, 30},
    {"F3 [[C", {{"\033[[C", 0}}, {0, 61}, 30},
    {"F4 [[D", {{"\033[[D", 0}}, {0, 62}, 30},
    {"F5 [[E", {{"\033[[E", 0}}, {0, 63}, 30},
    {"unknown [[F", {{"\033[[F", 0}}, {0}, 30},
    {"[[ cut short", {{"\033[[", 0}}, {0}, 30},

    // ESC [ 1
    {"Home [1~", {{"\033[1~", 0}}, {0, 71}, 30},
    {"F5 [15~", {{"\033[15~", 0}}, {0, 63}, 40},
    {"F6 [17~", {{"\033[17~", 0}}, {0, 64}, 40},
    {"F7 [18~", {{"\033[18~", 0}}, {0, 65}, 40},
    {"F8 [19~", {{"\033[19~", 0}}, {0, 66}, 40},
    {"unknown [16~", {{"\033[16~", 0}}, {0}, 40},
    {"Ctrl+Up leaves its last byte", {{"\033[1;5A", 0}}, {0, 'A'}, 40},
    {"unknown [15x", {{"\033[15x", 0}}, {0}, 40},
    {"[15 cut short", {{"\033[15", 0}}, {0}, 40},

    // ESC [ 2
    {"Insert [2~", {{"\033[2~", 0}}, {0, 82}, 30},
    {"F9 [20~", {{"\033[20~", 0}}, {0, 67}, 40},
    {"F10 [21~", {{"\033[21~", 0}}, {0, 68}, 40},
    {"F11 [23~", {{"\033[23~", 0}}, {0, 133}, 40},
    {"F12 [24~", {{"\033[24~", 0}}, {0, 134}, 40},
    {"[25~", {{"\033[25~", 0}}, {0, 86}, 40},
    {"[26~", {{"\033[26~", 0}}, {0, 87}, 40},
    {"[28~", {{"\033[28~", 0}}, {0, 88}, 40},
    {"[29~", {{"\033[29~", 0}}, {0, 89}, 40},
    {"unknown [22~", {{"\033[22~", 0}}, {0}, 40},
    {"unknown [27~", {{"\033[27~", 0}}, {0}, 40},

    // ESC [ 3
    {"Delete [3~", {{"\033[3~", 0}}, {0, 83}, 30},
    {"[31~", {{"\033[31~", 0}}, {0, 90}, 40},
    {"[32~", {{"\033[32~", 0}}, {0, 91}, 40},
    {"[33~", {{"\033[33~", 0}}, {0, 92}, 40},
    {"[34~", {{"\033[34~", 0}}, {0, 93}, 40},
    {"unknown [35~", {{"\033[35~", 0}}, {0}, 40},

    // ESC O
    {"Up OA", {{"\033OA", 0}}, {0, 72}, 20},
    {"Down OB", {{"\033OB", 0}}, {0, 80}, 20},
    {"Right OC", {{"\033OC", 0}}, {0, 77}, 20},
    {"Left OD", {{"\033OD", 0}}, {0, 75}, 20},
    {"End OF", {{"\033OF", 0}}, {0, 79}, 20},
    {"Home OH", {{"\033OH", 0}}, {0, 71}, 20},
    {"F1 OP", {{"\033OP", 0}}, {0, 59}, 20},
    {"F2 OQ", {{"\033OQ", 0}}, {0, 60}, 20},
    {"F3 OR", {{"\033OR", 0}}, {0, 61}, 20},
    {"F4 OS", {{"\033OS", 0}}, {0, 62}, 20},
    {"unknown Ox", {{"\033Ox", 0}}, {0}, 20},

    // Arrival times: each further byte has 10 ms after the one before it.
    {"Alt key 5 ms after ESC", {{"\033", 0}, {"a", 5}}, {0, 30}, 10},
    {"Alt key 10 ms after ESC", {{"\033", 0}, {"a", 10}}, {0, 30}, 10},
    {"letter 15 ms after ESC", {{"\033", 0}, {"a", 15}}, {27, 'a'}, 15},
    {"A 15 ms after ESC [", {{"\033[", 0}, {"A", 15}}, {0, 72}, 20},
    {"A 25 ms after ESC [", {{"\033[", 0}, {"A", 25}}, {0, 'A'}, 25},
    {"[ at 5 then A at 15", {{"\033", 0}, {"[", 5}, {"A", 15}}, {0, 72}, 20},
    {"[ at 5 then A at 21", {{"\033", 0}, {"[", 5}, {"A", 21}}, {0, 'A'}, 21},
    {"F5 a byte at a time", {{"\033", 0}, {"[", 9}, {"1", 19}, {"5", 29}, {"~", 39}}, {0, 63}, 40},
    {"key typed during a sequence waits", {{"\033[A", 0}, {"b", 5}}, {0, 72, 'b'}, 20},
    {"key after a sequence in the same read", {{"\033[Ab", 0}}, {0, 72, 'b'}, 20},
};

// googletest finds this overload by the argument's type and prints the row's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, ReadKeyHandsOutTheCodes) {
    const KeyCase& c = GetParam();
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    // The whole script is queued before the first ReadKey; the arrival times alone decide when the
    // reader can see a chunk.
    for (const Chunk& ch : c.input) port.AddInput(ch.bytes, ch.at_ms);
    auto* in = new TInputLinux;
    std::vector<int> got;
    // One call per expected code and no more, since a further call would consume the very
    // leftovers that the checks below look for.
    for (std::size_t i = 0; i < c.codes.size(); ++i) got.push_back(Code(in->ReadKey()));
    EXPECT_EQ(got, c.codes);
    // The clock shows how long the reader held out for further bytes. "\033[A" ends at 20 although
    // all of it is there at 0: 10 ms go by after ESC and 10 after '['. A plain letter ends at 0
    // because nothing has to follow it.
    EXPECT_EQ(port.Now(), c.end_ms);
    EXPECT_EQ(in->KeyPut, in->KeySend) << "codes left in the key ring";
    EXPECT_EQ(in->InCnt, 0) << "bytes left in the raw ring";
    char rest;
    // Reads from the port directly, past the reader, because bytes that the reader never fetched
    // show in neither of its rings.
    EXPECT_EQ(port.Read(&rest, 1), 0) << "input left unread";
    delete in;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             // googletest takes only ASCII letters, digits and underscores in
                             // these names, so other characters become '_'. The index added at the
                             // end keeps the names apart: "Alt+-" and "Alt+=" both turn into
                             // "Alt__".
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p) {
                                 const char ch = *p;
                                 const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                                                 (ch >= '0' && ch <= '9');
                                 n += ok ? ch : '_';
                             }
                             return n + "_" + std::to_string(info.index);
                         });

// ---------------------------------------------------------------- fixture

class Reader : public ::testing::Test {
protected:
    Reader() : in(new TInputLinux) {}
    // This body runs before the members are destroyed, so the reader is freed while the port is
    // still installed.
    ~Reader() override { delete in; }

    // The declaration order matters: the port is built first, scoped installs it, and only then is
    // the reader created. The members are destroyed in reverse, so scoped ends before the port it
    // was given.
    platform::RecordingPort port;
    platform::ScopedPort scoped{port};
    TInputLinux* in;
};

// The port is in place before the fixture creates the reader, so a read, wait or write made during
// construction would show in the port's records.
TEST_F(Reader, CreateLeavesEveryFieldZeroAndTouchesNothing) {
    for (int i = 0; i < c_input_linux::InSize; ++i) ASSERT_EQ(in->InBuf[i], 0);
    for (int i = 0; i < c_input_linux::KeyBufferSize; ++i) ASSERT_EQ(in->KeyBuffer[i], 0);
    EXPECT_EQ(in->InCnt, 0);
    EXPECT_EQ(in->InHead, 0);
    EXPECT_EQ(in->InTail, 0);
    EXPECT_EQ(in->KeyPut, 0);
    EXPECT_EQ(in->KeySend, 0);
    EXPECT_EQ(port.ReadCalls(), 0u);
    EXPECT_TRUE(port.Waits().empty());
    EXPECT_TRUE(port.Chunks().empty());
}

// The first ReadKey decodes the whole sequence, returns 0 and leaves 72 in the key ring. The
// counts are taken between the two calls, because the first one does read and wait; the second
// must leave them as they are.
TEST_F(Reader, SecondCodeOfAnExtendedKeyComesWithoutReadingOrWaiting) {
    port.AddInput("\033[A", 0);
    EXPECT_EQ(in->ReadKey(), 0);
    const std::size_t reads = port.ReadCalls();
    const std::size_t waits = port.Waits().size();
    const std::size_t sleeps = port.Sleeps().size();
    EXPECT_EQ(in->ReadKey(), 72);
    EXPECT_EQ(port.ReadCalls(), reads);
    EXPECT_EQ(port.Waits().size(), waits);
    EXPECT_EQ(port.Sleeps().size(), sleeps);
}

// The first call gives up at 20 ms, 10 after ESC and 10 after '[', and queues nothing behind its
// 0. The next call therefore starts afresh with a wait without limit, recorded as -1, and returns
// when the key arrives at 500.
TEST_F(Reader, CutSequenceReturnsZeroAndTheNextReadKeyWaitsForANewKey) {
    port.AddInput("\033[", 0);
    port.AddInput("x", 500);
    EXPECT_EQ(in->ReadKey(), 0);
    EXPECT_EQ(port.Now(), 20);
    EXPECT_EQ(in->ReadKey(), 'x');
    EXPECT_EQ(port.Now(), 500);
    EXPECT_EQ(port.Waits().back(), -1);
}

// ---------------------------------------------------------------- key ring

TEST_F(Reader, KeyRingKeepsNineteenKeysWhereverItStarts) {
    // Each start position makes the stored keys cross the end of the array at a different point,
    // which covers the wrap of both indices.
    for (int start = 0; start < c_input_linux::KeyBufferSize; ++start) {
        TInputLinux r;
        // A push followed by a pop moves both indices on by one and leaves the ring empty, so
        // after these rounds they meet at slot start.
        for (int i = 0; i < start; ++i) {
            r.PushKey('-');
            ASSERT_EQ(r.PopKey(), '-');
        }
        // The twentieth key, 't', finds the ring full and is dropped without harming 'a'. One slot
        // has to stay free, because equal indices already mean an empty ring. The twentieth pop
        // below then gives 0.
        for (int i = 0; i < 20; ++i) r.PushKey(static_cast<char>('a' + i));
        std::string got;
        for (int i = 0; i < 20; ++i) got += r.PopKey();
        // The '\0' is appended as a char, since inside the literal it would end the string and the
        // expected text would be one character short.
        EXPECT_EQ(got, std::string("abcdefghijklmnopqrs") + '\0') << "start " << start;
        EXPECT_EQ(r.KeyPut, r.KeySend);
        EXPECT_GE(r.KeyPut, 0);
        EXPECT_LT(r.KeyPut, c_input_linux::KeyBufferSize);
    }
}

// Eighteen keys leave one of the nineteen places. PushExt stores its 0 there, and the 72 that
// should follow finds no room and is dropped, so the 0 comes out without a second code.
TEST_F(Reader, PushExtWithOneSlotLeftStoresOnlyTheZero) {
    for (int i = 0; i < 18; ++i) in->PushKey('k');
    in->PushExt(72);
    for (int i = 0; i < 18; ++i) ASSERT_EQ(in->PopKey(), 'k');
    EXPECT_EQ(in->PopKey(), 0);
    EXPECT_EQ(in->KeyPut, in->KeySend);
    in->PushKey('z');  // the ring works on afterwards
    EXPECT_EQ(in->PopKey(), 'z');
}

// A returned 0 does not tell an empty ring from a queued NUL key; the unchanged indices are what
// show that nothing was taken.
TEST_F(Reader, PopKeyOfAnEmptyRingGivesZeroAndChangesNothing) {
    EXPECT_EQ(in->PopKey(), 0);
    EXPECT_EQ(in->KeyPut, 0);
    EXPECT_EQ(in->KeySend, 0);
}

// The queued key comes out without a read being made, so bytes waiting at the port cannot overtake
// it.
TEST_F(Reader, ReadKeyHandsOutQueuedKeysFirst) {
    in->PushKey('q');
    port.AddInput("x", 0);
    EXPECT_EQ(in->ReadKey(), 'q');
    EXPECT_EQ(port.ReadCalls(), 0u);
    EXPECT_EQ(in->ReadKey(), 'x');
}

// ---------------------------------------------------------------- raw ring

std::string Letters(int n, int from) {
    std::string s;
    // Starting at from lets two pieces join into one run: Letters(44, 0) followed by Letters(250,
    // 44) equals Letters(294, 0). The period of 26 does not divide the ring's 256 bytes, so a byte
    // taken from the wrong lap gives a different letter.
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + (from + i) % 26);
    return s;
}

TEST_F(Reader, ThreeHundredBytesAreReadAsOneFullRingThenTheRest) {
    port.AddInput(Letters(300, 0), 0);
    EXPECT_EQ(in->ReadKey(), 'a');
    EXPECT_EQ(port.LargestReadRequest(), 256u);
    EXPECT_EQ(port.ReadCalls(), 1u);
    EXPECT_EQ(in->InCnt, 255);
    // Storing 256 bytes brings InHead round to 0, and the one byte handed out moves InTail to 1.
    // InHead and InTail are equal both when the ring is full and when it is empty, so InCnt has to
    // tell the two apart.
    EXPECT_EQ(in->InHead, 0);
    EXPECT_EQ(in->InTail, 1);

    std::string got = "a";
    for (int i = 1; i < 256; ++i) got += in->ReadKey();
    EXPECT_EQ(port.ReadCalls(), 1u) << "a ring holding bytes is never read into";
    EXPECT_EQ(in->InCnt, 0);
    EXPECT_EQ(in->InTail, 0);

    got += in->ReadKey();  // the other 44 come now
    EXPECT_EQ(port.ReadCalls(), 2u);
    // 300 - 256 leaves 44 bytes for the second read; one is handed out at once and 43 stay. InHead
    // shows that they were stored from the start of the array.
    EXPECT_EQ(in->InCnt, 43);
    EXPECT_EQ(in->InHead, 44);
    for (int i = 0; i < 43; ++i) got += in->ReadKey();
    EXPECT_EQ(got, Letters(300, 0));
}

TEST_F(Reader, OneReadNeverWrapsPastTheEndOfTheRing) {
    port.AddInput(Letters(44, 0), 0);
    // Both chunks are due at 0, but the test relies on one read returning one chunk: the first 44
    // bytes must be used up with InHead at 44 before the second chunk comes in.
    port.AddInput(Letters(250, 44), 0);
    std::string got;
    for (int i = 0; i < 44; ++i) got += in->ReadKey();
    ASSERT_EQ(in->InHead, 44);

    got += in->ReadKey();  // room up to the end: 212 bytes
    // 256 - 44 = 212 bytes fill the array exactly to its end, so InHead returns to 0, and 211 are
    // left after the one handed out.
    EXPECT_EQ(in->InHead, 0);
    EXPECT_EQ(in->InCnt, 211);
    for (int i = 0; i < 211; ++i) got += in->ReadKey();
    EXPECT_EQ(in->InTail, 0);

    got += in->ReadKey();  // the last 38 from the start of the array
    // 250 - 212 = 38 bytes remain for this read; they go in from index 0, so InHead ends at 38
    // with 37 bytes still to take.
    EXPECT_EQ(in->InHead, 38);
    EXPECT_EQ(in->InCnt, 37);
    for (int i = 0; i < 37; ++i) got += in->ReadKey();
    EXPECT_EQ(got, Letters(294, 0));
    EXPECT_EQ(port.LargestReadRequest(), 256u);
}

// TTYRecvChar works below the decoding: 127 comes out as it is, where ReadKey would turn it into
// 8, and nothing is put into the key ring.
TEST_F(Reader, TTYRecvCharGivesRawBytesUndecoded) {
    port.AddInput("\033\x7f", 0);
    EXPECT_EQ(in->TTYRecvChar(), 27);
    EXPECT_EQ(Code(in->TTYRecvChar()), 127);
    EXPECT_EQ(in->TTYRecvChar(), 0);  // end of input
    EXPECT_EQ(in->KeyPut, in->KeySend);
}

// ---------------------------------------------------------------- end of input, failures

TEST_F(Reader, EndOfInputReadsZeroAtOnceEveryTime) {
    // Each call makes one read, gets nothing and returns 0 without letting time pass. That 0
    // leaves no trace in either ring, so the next call tries the port again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(in->ReadKey(), 0);
    EXPECT_EQ(port.Now(), 0);
    EXPECT_EQ(port.ReadCalls(), 3u);
    EXPECT_EQ(in->InCnt, 0);
    EXPECT_EQ(in->InHead, 0);
    EXPECT_EQ(in->KeyPut, in->KeySend);
}

// The failure costs one read but not the data: the chunk stays in the script, and the second
// ReadKey gets the 'a'.
TEST_F(Reader, FailedReadAddsNothingAndReadsZero) {
    port.AddInput("a", 0);
    port.FailNextRead();
    EXPECT_EQ(in->ReadKey(), 0);
    EXPECT_EQ(in->InCnt, 0);
    EXPECT_EQ(in->InHead, 0);
    EXPECT_EQ(in->KeyPut, in->KeySend);
    EXPECT_EQ(in->ReadKey(), 'a');
}

// A descriptor at end of input (or one whose reads fail) stays readable:
// every poll reports it ready, every read gives `result`.
class ReadyPort final : public platform::TermPort {
public:
    explicit ReadyPort(long result) : result_(result) {}
    // Reports the full length as written, so a caller sees no short write to repeat.
    long Write(const void*, std::size_t n) override { return static_cast<long>(n); }
    int GetAttr(termios*) override { return -1; }
    int SetAttr(const termios&) override { return -1; }
    // The caller's buffer is left alone; the result alone says end of input (0) or failure (-1).
    long Read(void*, std::size_t) override {
        ++reads;
        return result_;
    }
    // Bounded so that a reader that never stops fails the test, not hangs it.
    int WaitInput(int) override { return reads < 100 ? 1 : 0; }
    void Sleep(int) override {}
    // Public because the test checks it; WaitInput also uses it to stop reporting input after 100
    // reads.
    int reads = 0;

private:
    long result_;
};

// A ready descriptor counts as a key for KeyPressed and KeyWait even when a read brings nothing.
// The purge therefore cannot run until the port stops being ready; it has to end when a read adds
// no bytes.
TEST(ReaderAtEndOfInput, StaysReadyAndPurgeEnds) {
    for (long result : {0L, -1L}) {
        ReadyPort port(result);
        platform::ScopedPort scoped(port);
        auto* in = new TInputLinux;
        EXPECT_EQ(in->ReadKey(), 0) << result;
        EXPECT_TRUE(in->KeyPressed());
        EXPECT_TRUE(in->KeyWait(-1));
        EXPECT_TRUE(in->KeyWait(0));
        // Three codes go into the key ring here, 'x', 0 and 72, so the purge has queued keys to
        // discard as well.
        in->PushKey('x');
        in->PushExt(72);
        in->PurgeInputData();  // must return
        EXPECT_EQ(in->KeyPut, in->KeySend);
        EXPECT_EQ(in->InCnt, 0);
        // One of these reads belongs to the ReadKey above, which leaves at most two for the purge.
        EXPECT_LE(port.reads, 3) << result;
        delete in;
    }
}

TEST_F(Reader, PurgeDiscardsWhatIsWaitingAndLeavesLaterKeys) {
    in->PushExt(80);
    // The waiting input mixes plain keys, a whole sequence and one cut short after '1', so the
    // purge also has to get past an unfinished sequence.
    port.AddInput("abc\033[A\033[1", 0);
    port.AddInput("z", 500);
    in->PurgeInputData();
    EXPECT_EQ(in->KeyPut, in->KeySend);
    EXPECT_EQ(in->InCnt, 0);
    // Time may pass over the unfinished sequence, but the purge must be done before 500, or it
    // would swallow the 'z' as well.
    EXPECT_LT(port.Now(), 500);
    EXPECT_EQ(in->ReadKey(), 'z');
}

// ---------------------------------------------------------------- tests and waits

struct WaitCase {
    const char* name;
    // The limit given to KeyWait: 0 polls, -1 waits without limit, and anything lower fails at
    // once when the reader holds nothing.
    int ms;
    int input_at;  // when the one key arrives
    bool result;
    int clock_after;
    bool waited;  // whether a wait on descriptor 0 was made
};

// The lowest int is written as a subtraction because 2147483648 does not fit an int, so the
// negated literal would have a wider type.
const WaitCase kWaitCases[] = {
    {"poll, nothing there", 0, 50, false, 0, true},
    {"poll, key there", 0, 0, true, 0, true},
    {"no limit", -1, 50, true, 50, true},
    {"just below no limit fails at once", -2, 50, false, 0, false},
    {"other negative fails at once", -5, 0, false, 0, false},
    {"most negative fails at once", -2147483647 - 1, 0, false, 0, false},
    {"runs out", 30, 50, false, 30, true},
    {"key within the limit", 30, 20, true, 20, true},
};

TEST(ReaderKeyWait, ResultClockAndWaitPerLimit) {
    for (const WaitCase& c : kWaitCases) {
        platform::RecordingPort p;
        platform::ScopedPort s(p);
        p.AddInput("x", c.input_at);
        TInputLinux r;
        // For -5 the key is already due at 0 and the answer is still false: a limit below -1 does
        // not look at the descriptor at all.
        EXPECT_EQ(r.KeyWait(c.ms), c.result) << c.name;
        EXPECT_EQ(p.Now(), c.clock_after) << c.name;
        EXPECT_EQ(!p.Waits().empty(), c.waited) << c.name;
        EXPECT_EQ(p.ReadCalls(), 0u) << c.name << ": KeyWait reads nothing";
        // The key can still be read afterwards, also when the limit ran out before it arrived.
        EXPECT_EQ(r.ReadKey(), 'x') << c.name;
    }
}

TEST_F(Reader, KeyWaitAndKeyPressedAnswerAtOnceWhenSomethingWaits) {
    in->PushKey('k');
    EXPECT_TRUE(in->KeyWait(0));
    EXPECT_TRUE(in->KeyWait(-5));
    EXPECT_TRUE(in->KeyPressed());
    EXPECT_FALSE(in->SysKeyPressed());  // the key ring is not its business
    EXPECT_EQ(in->PopKey(), 'k');

    port.AddInput("\033[A", 0);
    // One read fetches all three bytes and hands out ESC, so '[' and 'A' stay in the raw ring.
    EXPECT_EQ(in->TTYRecvChar(), 27);  // two raw bytes left
    // Counted after that read: from here on the raw ring alone must answer, without another wait
    // on the port.
    const std::size_t waits = port.Waits().size();
    EXPECT_TRUE(in->KeyWait(100));
    EXPECT_TRUE(in->SysKeyPressed());
    EXPECT_TRUE(in->KeyPressed());
    EXPECT_EQ(port.Waits().size(), waits);
    EXPECT_EQ(port.Now(), 0);
}

TEST_F(Reader, KeyPressedPollsWithoutWaiting) {
    port.AddInput("x", 50);
    EXPECT_FALSE(in->KeyPressed());
    EXPECT_EQ(port.Now(), 0);
    // The braces make a vector with one element, a single wait with limit 0; parentheses would
    // make an empty vector.
    EXPECT_EQ(port.Waits(), std::vector<int>{0});
}

// 0 stands for "no Alt key", which is the answer for upper-case letters and for NUL.
TEST_F(Reader, FAltKey) {
    EXPECT_EQ(in->FAltKey('q'), 16);
    EXPECT_EQ(in->FAltKey('m'), 50);
    EXPECT_EQ(in->FAltKey('0'), 129);
    EXPECT_EQ(in->FAltKey('='), 131);
    EXPECT_EQ(in->FAltKey('Q'), 0);
    EXPECT_EQ(in->FAltKey('\0'), 0);
    // The two strings have to stay equally long, so a key added to one needs its code in the other
    // and a new count here.
    EXPECT_EQ(c_input_linux::AltKeyStr.size(), 38);
    EXPECT_EQ(c_input_linux::AltCodeStr.size(), 38);
}

TEST_F(Reader, DelaySleepsOnlyAndTouchesNoDescriptor) {
    c_input_linux::Delay(0);
    EXPECT_EQ(port.Now(), 0);
    c_input_linux::Delay(500);
    EXPECT_EQ(port.Now(), 500);
    // The largest 16-bit value must pass through whole: the clock goes from 500 to 66035.
    c_input_linux::Delay(65535);
    EXPECT_EQ(port.Now(), 500 + 65535);
    EXPECT_TRUE(port.Waits().empty());
    EXPECT_EQ(port.ReadCalls(), 0u);
    EXPECT_TRUE(port.Chunks().empty());
}

// ---------------------------------------------------------------- a real terminal

// In a child whose descriptors 0 and 1 are the slave side of a fresh
// pseudo-terminal in raw mode: the key written to the master side before the
// child starts comes out as its codes.
TEST(ReaderOnATerminal, KeyWrittenToTheMasterSideIsDecoded) {
    test_support::Pty pty;
    ASSERT_TRUE(pty.ok());
    termios t{};
    ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
    // Raw mode has to be set before the write. In line mode the terminal would hold the bytes back
    // until a newline and could treat 0x7f as its erase character.
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &t), 0);
    const char key[] = "\033[A\x7f";
    // Four bytes go out: ESC, '[', 'A' and 0x7f. The NUL that ends the array is not sent.
    ASSERT_EQ(write(pty.master, key, 4), 4);

    const pid_t pid = pty.ForkOnSlave();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // No scripted port is installed in this test, so the reader works on the child's own
        // descriptors.
        auto* in = new TInputLinux;
        const int a = Code(in->ReadKey());
        const int b = Code(in->ReadKey());
        const int c = Code(in->ReadKey());
        delete in;
        // The result travels as the exit status, since a check that failed in the child would not
        // reach the parent's report. _exit also skips the exit handlers and stream flushing that
        // the child inherited from the test program.
        _exit(a == 0 && b == 72 && c == 8 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status means something only for a child that ended by itself, so this is asserted
    // before it is read.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
