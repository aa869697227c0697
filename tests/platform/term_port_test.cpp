#include "term_port.hpp"

#include "sleep.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::RecordingPort;

std::string ReadSome(RecordingPort& port, std::size_t n) {
    std::string buf(n, '\0');
    long got = port.Read(buf.data(), n);
    if (got < 0) return "<fail>";
    buf.resize(static_cast<std::size_t>(got));
    return buf;
}

TEST(RecordingPort, EachWriteIsOneChunk) {
    RecordingPort port;
    EXPECT_EQ(port.Write("ab", 2), 2);
    EXPECT_EQ(port.Write("", 0), 0);
    EXPECT_EQ(port.Write("\x1b[m", 3), 3);
    EXPECT_EQ(port.Chunks(), (std::vector<std::string>{"ab", "", "\x1b[m"}));
    EXPECT_EQ(port.Output(), "ab\x1b[m");
    port.ClearOutput();
    EXPECT_TRUE(port.Chunks().empty());
}

TEST(RecordingPort, ReadHandsOutAtMostOneChunkAndKeepsTheRest) {
    RecordingPort port;
    port.AddInput("abc");
    port.AddInput("de");
    EXPECT_EQ(ReadSome(port, 10), "abc");  // never joins two chunks
    EXPECT_EQ(ReadSome(port, 1), "d");     // a partly read chunk keeps its rest
    EXPECT_EQ(ReadSome(port, 10), "e");
    EXPECT_EQ(ReadSome(port, 10), "");  // end of input
    EXPECT_EQ(port.ReadCalls(), 4u);
    EXPECT_EQ(port.LargestReadRequest(), 10u);
    EXPECT_EQ(port.Now(), 0);
}

TEST(RecordingPort, ReadBlocksUntilTheNextChunkArrives) {
    RecordingPort port;
    port.AddInput("x", 250);
    EXPECT_EQ(ReadSome(port, 4), "x");
    EXPECT_EQ(port.Now(), 250);
}

TEST(RecordingPort, FailNextReadFailsOnceWithoutLosingInput) {
    RecordingPort port;
    port.AddInput("k");
    port.FailNextRead();
    EXPECT_EQ(ReadSome(port, 1), "<fail>");
    EXPECT_EQ(ReadSome(port, 1), "k");
}

// WaitInput on the virtual clock: a chunk due at `at` seen from time `now`
// with limit `ms`.
struct WaitCase {
    std::int64_t now;
    std::int64_t at;  // -1: nothing scripted
    int ms;
    int result;
    std::int64_t now_after;
};

TEST(RecordingPort, WaitInputOnTheVirtualClock) {
    const WaitCase cases[] = {
        {0, 0, 0, 1, 0},          // due: a poll sees it
        {100, 50, 1000, 1, 100},  // long due: at once
        {0, 300, 0, 0, 0},        // not due: a poll does not move the clock
        {0, 300, 1000, 1, 300},   // arrives within the limit
        {0, 300, 300, 1, 300},    // arrives just at the limit
        {0, 300, 299, 0, 299},    // too late: the whole limit passes
        {0, 5000, -1, 1, 5000},   // no limit: waits for it
        {10, -1, 1000, 0, 1010},  // nothing scripted: the limit passes
        {10, -1, -1, 0, 10},      // nothing scripted, no limit: returns at once
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << " at " << c.at << " ms " << c.ms);
        RecordingPort port;
        port.Sleep(static_cast<int>(c.now));
        if (c.at >= 0) port.AddInput("z", c.at);
        EXPECT_EQ(port.WaitInput(c.ms), c.result);
        EXPECT_EQ(port.Now(), c.now_after);
        EXPECT_EQ(port.Waits().back(), c.ms);
    }
}

TEST(RecordingPort, SleepAdvancesTheClockAndIsRecorded) {
    RecordingPort port;
    platform::ScopedPort scoped(port);
    platform::SleepMs(40);
    platform::SleepMs(0);
    platform::SleepMs(-5);
    port.Sleep(2);
    EXPECT_EQ(port.Now(), 42);
    EXPECT_EQ(port.Sleeps(), (std::vector<int>{40, 0, -5, 2}));
}

// A test looks at the output as it stood at each sleep.
TEST(RecordingPort, EachSleepKeepsHowManyWritesCameBeforeIt) {
    RecordingPort port;
    port.Sleep(5);
    port.Write("a", 1);
    port.Write("b", 1);
    port.Sleep(0);
    port.Sleep(5);
    port.Write("c", 1);
    EXPECT_EQ(port.WritesAtSleep(), (std::vector<std::size_t>{0, 2, 2}));
    // They count the writes kept: cleared with them, the sleeps stay.
    port.ClearOutput();
    EXPECT_TRUE(port.WritesAtSleep().empty());
    port.Write("d", 1);
    port.Sleep(1);
    EXPECT_EQ(port.WritesAtSleep(), (std::vector<std::size_t>{1}));
    EXPECT_EQ(port.Sleeps().size(), 4u);
}

TEST(RecordingPort, SettingsAreStoredAndRecorded) {
    RecordingPort port;
    termios t{};
    ASSERT_EQ(port.GetAttr(&t), 0);
    // Starts cooked, so a raw setting applied over it shows.
    EXPECT_NE(t.c_lflag & ECHO, 0u);
    EXPECT_NE(t.c_lflag & ICANON, 0u);
    EXPECT_NE(t.c_lflag & ISIG, 0u);
    EXPECT_NE(t.c_oflag & OPOST, 0u);

    termios raw = t;
    cfmakeraw(&raw);
    EXPECT_EQ(port.SetAttr(raw), 0);
    ASSERT_EQ(port.SetAttrCalls().size(), 1u);
    EXPECT_EQ(std::memcmp(&port.SetAttrCalls()[0], &raw, sizeof raw), 0);
    termios now{};
    ASSERT_EQ(port.GetAttr(&now), 0);
    EXPECT_EQ(std::memcmp(&now, &raw, sizeof raw), 0);

    port.FailGetAttr();
    EXPECT_EQ(port.GetAttr(&now), -1);
    port.FailGetAttr(false);
    EXPECT_EQ(port.GetAttr(&now), 0);
}

TEST(ScopedPort, ReplacesThePortForItsLifetime) {
    platform::TermPort* before = &platform::Port();
    {
        RecordingPort outer;
        platform::ScopedPort a(outer);
        {
            RecordingPort inner;
            platform::ScopedPort b(inner);
            platform::Port().Write("i", 1);
            EXPECT_EQ(inner.Output(), "i");
        }
        platform::Port().Write("o", 1);
        EXPECT_EQ(outer.Output(), "o");
    }
    EXPECT_EQ(&platform::Port(), before);
}

}  // namespace
