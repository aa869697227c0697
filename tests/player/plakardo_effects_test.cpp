// The transitions and the clear effects: their waits, every painted frame,
// and what they leave on the screen, as a terminal would show it.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "clock.hpp"
#include "player_support.hpp"
#include "random.hpp"

namespace {

using namespace player_test;
using c_types::TConsoleImageRec;

// The console with two pictures and the delay set, and another picture on
// the screen; the clock stands still.
class EffectTest : public ConsoleTest {
protected:
    platform::FixedClock clock{{}, 1700000000};
    platform::ScopedClock clock_guard{clock};
    TConsoleImageRec screen = Pattern(3);  // what is on the screen before the effect
    std::size_t start_chunk = 0;

    void SetUp() override {
        ConsoleTest::SetUp();
        PLAKARDO::SImg = Pattern(1);
        PLAKARDO::EImg = Pattern(2);
        PLAKARDO::Retrace = 20;
        kcrt::RestoreScreen(screen);
        start_chunk = port.Chunks().size();
    }

    const std::vector<std::string>& Chunks() const { return port.Chunks(); }

    // The terminal after the test's first `upto` writes, from where the
    // console's creation left it: attribute 7, the cursor at the top left.
    Terminal ScreenAt(std::size_t upto) const {
        Terminal m(kPlayerTerminal);
        for (std::size_t i = 0; i < upto; ++i) m.Feed(Chunks()[i]);
        EXPECT_EQ(m.Error(), "") << "after " << upto << " writes";
        return m;
    }
    Terminal Final() const { return ScreenAt(Chunks().size()); }

    // Calls `check(frame, model)` after every whole-screen paint of the effect.
    int ForEachPaint(const std::function<void(int, const Terminal&)>& check) const {
        Terminal m = ScreenAt(start_chunk);
        int frame = 0;
        for (std::size_t i = start_chunk; i < Chunks().size(); ++i) {
            m.Feed(Chunks()[i]);
            const std::string& prev = i > 0 ? Chunks()[i - 1] : std::string();
            if (prev.size() >= 7 && prev.compare(prev.size() - 7, 7, "\x1b[25;1H") == 0) check(++frame, m);
        }
        EXPECT_EQ(m.Error(), "");
        return frame;
    }

    // The screen copy the console keeps agrees with the terminal.
    void ExpectCopyMatches(const Terminal& m) const {
        TConsoleImageRec copy;
        kcrt::SaveScreen(copy);
        EXPECT_TRUE(m.Shows(copy));
    }
};

// Where a cell of a frame comes from.
struct From {
    bool second;  // EImg, else the start picture
    int x, y;
};

struct Transition {
    const char* name;
    void (*run)();
    bool from_screen;  // starts from the screen, else from SImg
    int steps;
    From (*cell)(int k, int x, int y);  // the cell (x, y) after step k
};

From S(int x, int y) { return {false, x, y}; }
From E(int x, int y) { return {true, x, y}; }

const Transition kTransitions[] = {
    {"OverRight", PLAKARDO::OverRight, true, 80,
     [](int k, int x, int y) { return x <= k ? E(x, y) : S(x, y); }},
    {"OverLeft", PLAKARDO::OverLeft, true, 80,
     [](int k, int x, int y) { return x >= 81 - k ? E(x, y) : S(x, y); }},
    {"OverDown", PLAKARDO::OverDown, true, 25,
     [](int k, int x, int y) { return y <= k ? E(x, y) : S(x, y); }},
    {"OverUp", PLAKARDO::OverUp, true, 25,
     [](int k, int x, int y) { return y >= 26 - k ? E(x, y) : S(x, y); }},
    {"SlideUp", PLAKARDO::SlideUp, false, 25,
     [](int k, int x, int y) { return y <= 25 - k ? S(x, y + k) : E(x, y - (25 - k)); }},
    {"SlideDown", PLAKARDO::SlideDown, false, 25,
     [](int k, int x, int y) { return y <= k ? E(x, 25 - k + y) : S(x, y - k); }},
    {"SlideLeft", PLAKARDO::SlideLeft, false, 80,
     [](int k, int x, int y) { return x <= k ? E(80 - k + x, y) : S(x - k, y); }},
    {"CurtainClose", PLAKARDO::CurtainClose, false, 40,
     [](int k, int x, int y) { return x <= k || x >= 81 - k ? E(x, y) : S(x, y); }},
    {"CurtainOpen", PLAKARDO::CurtainOpen, false, 40,
     [](int k, int x, int y) { return x >= 41 - k && x <= 40 + k ? E(x, y) : S(x, y); }},
    {"BarOpen", PLAKARDO::BarOpen, false, 12,
     [](int k, int x, int y) { return y >= 13 - k && y <= 12 + k ? E(x, y) : S(x, y); }},
    {"BarClose", PLAKARDO::BarClose, false, 12,
     [](int k, int x, int y) { return y <= k || (y >= 25 - k && y <= 24) ? E(x, y) : S(x, y); }},
    {"VLines", PLAKARDO::VLines, false, 50,
     [](int k, int x, int y) {
         bool done = k <= 25 ? (y % 2 == 1 && y <= k) : (y % 2 == 1 || y <= k - 25);
         return done ? E(x, y) : S(x, y);
     }},
};

void PrintTo(const Transition& t, std::ostream* os) { *os << t.name; }

class TransitionTest : public EffectTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(TransitionTest, EveryFrameAndEveryWait) {
    const Transition& t = GetParam();
    const TConsoleImageRec simg = PLAKARDO::SImg, eimg = PLAKARDO::EImg;
    t.run();
    const TConsoleImageRec& start = t.from_screen ? screen : simg;
    EXPECT_EQ(port.Sleeps(), std::vector<int>(static_cast<std::size_t>(t.steps), 20));
    int bad = 0;
    const int frames = ForEachPaint([&](int k, const Terminal& m) {
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                From f = t.cell(k, x, y);
                Cell want = CellOf(f.second ? eimg : start, f.x, f.y);
                if (!(m.At(x, y) == want) && bad++ < 5)
                    ADD_FAILURE() << t.name << " step " << k << " cell (" << x << "," << y << ")";
            }
    });
    EXPECT_EQ(frames, t.steps);
    // Each step changes the picture, waits, then paints: at wait k the screen
    // still shows step k - 1, and the screen from before at the first wait.
    Terminal m = ScreenAt(start_chunk);
    std::size_t fed = start_chunk;
    for (std::size_t k = 0; k < port.WritesAtSleep().size(); ++k) {
        for (; fed < port.WritesAtSleep()[k]; ++fed) m.Feed(Chunks()[fed]);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                Cell want = CellOf(screen, x, y);
                if (k > 0) {
                    From f = t.cell(static_cast<int>(k), x, y);
                    want = CellOf(f.second ? eimg : start, f.x, f.y);
                }
                if (!(m.At(x, y) == want) && bad++ < 5)
                    ADD_FAILURE() << t.name << " wait " << k + 1 << " cell (" << x << "," << y << ")";
            }
    }
    EXPECT_EQ(m.Error(), "");
    ExpectCopyMatches(Final());
    // The effects read the pictures and the delay and change none of them.
    EXPECT_EQ(std::memcmp(&simg, &PLAKARDO::SImg, sizeof simg), 0);
    EXPECT_EQ(std::memcmp(&eimg, &PLAKARDO::EImg, sizeof eimg), 0);
    EXPECT_EQ(PLAKARDO::Retrace, 20);
}

INSTANTIATE_TEST_SUITE_P(All, TransitionTest, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EffectTest, ControlCharactersOfAPicturePaintAsBlanksAndStayInTheCopy) {
    // Every third cell a control character (ESC, LF, FF, BS, NUL, DEL among
    // them): sent raw, each would move, scroll or start a sequence on the
    // terminal instead of taking its own column.
    TConsoleImageRec eimg = PLAKARDO::EImg;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if ((x + y) % 3 == 0) {
                const int c = (x * 7 + y) % 33;
                SetCell(eimg, x, y, {CellOf(eimg, x, y).attr, static_cast<std::uint8_t>(c == 32 ? 127 : c)});
            }
    PLAKARDO::EImg = eimg;
    PLAKARDO::OverDown();
    const Terminal m = Final();
    int bad = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            Cell want = CellOf(eimg, x, y);
            if (want.ch < 32 || want.ch == 127) want.ch = ' ';
            if (!(m.At(x, y) == want) && bad++ < 5) ADD_FAILURE() << "cell (" << x << "," << y << ")";
        }
    TConsoleImageRec copy;
    kcrt::SaveScreen(copy);
    EXPECT_EQ(std::memcmp(copy.Data, eimg.Data, 25 * sizeof(c_types::TConsoleLineRec)), 0);
}

TEST_F(EffectTest, WaitsTakeTheLow16BitsOfRetrace) {
    struct {
        std::int32_t retrace;
        int wait;
    } cases[] = {{0, 0}, {65536, 0}, {65536 + 7, 7}, {-1, 65535}};
    for (const auto& c : cases) {
        port.ClearOutput();
        PLAKARDO::Retrace = c.retrace;
        std::size_t before = port.Sleeps().size();
        PLAKARDO::OverDown();
        std::vector<int> waits(port.Sleeps().begin() + static_cast<long>(before), port.Sleeps().end());
        EXPECT_EQ(waits, std::vector<int>(25, c.wait)) << c.retrace;
    }
}

TEST_F(EffectTest, OverRightAsFirstWordStartsFromTheClearedScreen) {
    // A fresh console: the screen that start-up cleared, blanks of attribute 7.
    Close();
    Open();
    start_chunk = Chunks().size();
    PLAKARDO::OverRight();
    ForEachPaint([&](int k, const Terminal& m) {
        if (k == 40) {
            EXPECT_EQ(m.At(40, 1), CellOf(PLAKARDO::EImg, 40, 1));
            EXPECT_EQ(m.At(41, 1), (Cell{7, ' '}));
        }
    });
    EXPECT_TRUE(Final().Shows(PLAKARDO::EImg));
}

TEST_F(EffectTest, RepeatedOverRightChangesNothingVisible) {
    PLAKARDO::OverRight();
    start_chunk = Chunks().size();
    PLAKARDO::OverRight();
    ForEachPaint([&](int, const Terminal& m) { EXPECT_TRUE(m.Shows(PLAKARDO::EImg)); });
}

TEST_F(EffectTest, DotRepaintPatchesAndPaintsEveryOtherStep) {
    const TConsoleImageRec simg = PLAKARDO::SImg, eimg = PLAKARDO::EImg;
    PLAKARDO::DotRepaint();
    EXPECT_EQ(port.Sleeps(), std::vector<int>(4000, 20));
    int second = 0, other = 0;
    Terminal last;
    const int frames = ForEachPaint([&](int, const Terminal& m) { last = m; });
    EXPECT_EQ(frames, 2000);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            if (last.At(x, y) == CellOf(eimg, x, y))
                ++second;
            else if (!(last.At(x, y) == CellOf(simg, x, y)))
                ++other;
        }
    EXPECT_EQ(other, 0);
    // 4000 patches of up to five cells over 2000 cells miss almost none.
    EXPECT_GT(second, 1950);
    ExpectCopyMatches(Final());
    // The last paint came after the last patch: nothing is left unpainted.
    TConsoleImageRec copy;
    kcrt::SaveScreen(copy);
    EXPECT_TRUE(last.Shows(copy));
}

TEST_F(EffectTest, DotRepaintInTheSameSecondDrawsTheSamePatches) {
    PLAKARDO::Retrace = 0;
    PLAKARDO::DotRepaint();
    std::vector<std::string> first(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    kcrt::RestoreScreen(screen);
    start_chunk = Chunks().size();
    PLAKARDO::DotRepaint();
    std::vector<std::string> again(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    EXPECT_EQ(first, again);
    clock.SetUnix(1700000001);
    kcrt::RestoreScreen(screen);
    start_chunk = Chunks().size();
    PLAKARDO::DotRepaint();
    std::vector<std::string> later(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    EXPECT_NE(first, later);
}

// The patches of a run that reseeds from the clock, as DOTSPAINT and
// DOTSCLEAR do: column first, then row.
std::vector<std::pair<int, int>> ClockPatches(int n) {
    platform::Randomize();
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) {
        const int x = platform::Random(80) + 1;
        const int y = platform::Random(25) + 1;
        out.push_back({x, y});
    }
    return out;
}

// In the first `n` patches: the cell or one of its four neighbours.
bool Patched(const std::vector<std::pair<int, int>>& patches, int n, int x, int y) {
    for (int i = 0; i < n; ++i) {
        const int dx = x - patches[static_cast<std::size_t>(i)].first;
        const int dy = y - patches[static_cast<std::size_t>(i)].second;
        if (dx * dx + dy * dy <= 1) return true;
    }
    return false;
}

TEST_F(EffectTest, DotRepaintCopiesTheDrawnCellAndItsNeighbours) {
    const TConsoleImageRec simg = PLAKARDO::SImg, eimg = PLAKARDO::EImg;
    PLAKARDO::DotRepaint();
    const std::vector<std::pair<int, int>> patches = ClockPatches(10);
    int bad = 0;
    for (int frame = 1; frame <= 5; ++frame) {
        // Paint `frame` follows the wait after patch 2 * frame; the next wait
        // sees it whole.
        const Terminal m = ScreenAt(port.WritesAtSleep()[static_cast<std::size_t>(2 * frame)]);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                const bool second = Patched(patches, 2 * frame, x, y);
                if (!(m.At(x, y) == CellOf(second ? eimg : simg, x, y)) && bad++ < 5)
                    ADD_FAILURE() << "paint " << frame << " cell (" << x << "," << y << ")";
            }
    }
}

TEST_F(EffectTest, DotsClearBlanksTheDrawnCellAndItsNeighbours) {
    PLAKARDO::Clear1Char();
    const std::vector<std::pair<int, int>> patches = ClockPatches(10);
    int bad = 0;
    for (int k = 1; k <= 10; ++k) {
        const Terminal m = ScreenAt(port.WritesAtSleep()[static_cast<std::size_t>(k - 1)]);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                const Cell want = Patched(patches, k, x, y) ? Cell{0, ' '} : CellOf(screen, x, y);
                if (!(m.At(x, y) == want) && bad++ < 5)
                    ADD_FAILURE() << "wait " << k << " cell (" << x << "," << y << ")";
            }
    }
}

// ---- Clear effects -----------------------------------------------------------

const Cell kBlank0{0, ' '};

TEST_F(EffectTest, ClsQuartersBlanksQuarterByQuarter) {
    PLAKARDO::ClsQuarters();
    ASSERT_EQ(port.Sleeps(), std::vector<int>(3, 20));
    // The screen at each wait, then at the end: which quarters are blank.
    auto blank_quarters = [](const Terminal& m) {
        std::string s;
        struct {
            int x, y;
        } corners[] = {{1, 1}, {41, 13}, {41, 1}, {1, 13}};
        for (auto c : corners) {
            bool all = true;
            for (int y = c.y; y < c.y + (c.y == 1 ? 12 : 13); ++y)
                for (int x = c.x; x < c.x + 40; ++x) all = all && m.At(x, y) == kBlank0;
            s += all ? 'B' : '-';
        }
        return s;
    };
    EXPECT_EQ(blank_quarters(ScreenAt(port.WritesAtSleep()[0])), "B---");
    EXPECT_EQ(blank_quarters(ScreenAt(port.WritesAtSleep()[1])), "BB--");
    EXPECT_EQ(blank_quarters(ScreenAt(port.WritesAtSleep()[2])), "BBB-");
    EXPECT_EQ(blank_quarters(Final()), "BBBB");
    ExpectCopyMatches(Final());
}

TEST_F(EffectTest, ClsVertLinesEvenColumnsFirstAndCursorStays) {
    kcrt::GotoXY(33, 7);
    start_chunk = Chunks().size();
    PLAKARDO::ClsVertLines();
    ASSERT_EQ(port.Sleeps(), std::vector<int>(2000, 20));
    Terminal half = ScreenAt(port.WritesAtSleep()[999]);
    // At the 1000th wait every even column is blank and no odd one.
    for (int x = 1; x <= 80; ++x) {
        bool blank = half.At(x, 12) == kBlank0;
        EXPECT_EQ(blank, x % 2 == 0) << x;
    }
    Terminal m = Final();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(m.At(x, y), kBlank0);
    EXPECT_EQ(kcrt::WhereX(), 33);
    EXPECT_EQ(kcrt::WhereY(), 7);
    EXPECT_EQ(m.X(), 33);
    EXPECT_EQ(m.Y(), 7);
}

TEST_F(EffectTest, ClsHorLinesOddRowsThenAClearInTheCurrentAttribute) {
    kcrt::RestoreScreen(PLAKARDO::SImg);  // "FIRST": the attribute is that of cell (80, 25)
    const std::uint8_t last_attr = CellOf(PLAKARDO::SImg, 80, 25).attr;
    start_chunk = Chunks().size();
    PLAKARDO::ClsHorLines();
    ASSERT_EQ(port.Sleeps(), std::vector<int>(25, 20));
    for (int k = 1; k <= 25; ++k) {
        Terminal m = ScreenAt(port.WritesAtSleep()[static_cast<std::size_t>(k - 1)]);
        for (int y = 1; y <= 25; ++y) {
            bool blank = m.At(5, y) == kBlank0 && m.At(80, y) == kBlank0;
            EXPECT_EQ(blank, y % 2 == 1 && y <= k) << "wait " << k << " row " << y;
        }
    }
    TConsoleImageRec copy;
    kcrt::SaveScreen(copy);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(CellOf(copy, x, y), (Cell{last_attr, ' '}));
    ExpectCopyMatches(Final());
}

TEST_F(EffectTest, DotsClearLeavesOnlyBlanksAndOldCells) {
    kcrt::GotoXY(10, 20);
    start_chunk = Chunks().size();
    PLAKARDO::Clear1Char();
    EXPECT_EQ(port.Sleeps(), std::vector<int>(4000, 20));
    Terminal m = Final();
    int blank = 0;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            if (m.At(x, y) == kBlank0)
                ++blank;
            else
                EXPECT_EQ(m.At(x, y), CellOf(screen, x, y));
        }
    EXPECT_GT(blank, 1950);
    EXPECT_EQ(m.X(), 10);
    EXPECT_EQ(m.Y(), 20);
    ExpectCopyMatches(m);
}

TEST_F(EffectTest, ClearsWithoutRetraceDoNotWait) {
    PLAKARDO::Retrace = 0;
    for (void (*run)() : {PLAKARDO::ClsQuarters, PLAKARDO::ClsHorLines, PLAKARDO::ClsVertLines}) {
        run();
    }
    for (int w : port.Sleeps()) EXPECT_EQ(w, 0);
    EXPECT_EQ(port.Now(), 0);
}

TEST_F(EffectTest, MatrixRainsStreaksThenClears) {
    PLAKARDO::Retrace = 50;
    PLAKARDO::Matrix();
    ASSERT_EQ(port.Sleeps(), std::vector<int>(800, 2));
    // At each wait the letter just written is one of the 46, in the colour
    // its place in the streak gives: 8, 3, 7, 15 from the top.
    const std::uint8_t colours[4] = {8, 3, 7, 15};
    int column = 0, row = 0;
    std::size_t from = start_chunk;
    Terminal m = ScreenAt(start_chunk);
    for (int i = 0; i < 800; ++i) {
        std::size_t upto = port.WritesAtSleep()[static_cast<std::size_t>(i)];
        for (std::size_t c = from; c < upto; ++c) {
            const std::string& chunk = Chunks()[c];
            // The letter's cursor move: ESC "[" row ";" column "H".
            std::size_t at = chunk.rfind("\x1b[");
            std::size_t semi = chunk.find(';', at);
            if (at != std::string::npos && semi != std::string::npos && chunk.back() == 'H') {
                row = std::stoi(chunk.substr(at + 2, semi - at - 2));
                column = std::stoi(chunk.substr(semi + 1));
            }
            m.Feed(chunk);
        }
        from = upto;
        ASSERT_GE(row, 2) << "letter " << i;
        // The line feed after a letter on row 25 scrolls the terminal up one row.
        Cell letter = row == 25 ? m.At(column, 24) : m.At(column, row);
        EXPECT_GE(letter.ch, 124) << i;
        EXPECT_LE(letter.ch, 169) << i;
        EXPECT_EQ(letter.attr & 15, colours[i % 4]) << i;
    }
    EXPECT_EQ(m.Error(), "");
    Terminal end = Final();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) EXPECT_EQ(end.At(x, y).ch, ' ');
    EXPECT_EQ(kcrt::GetTextAttr() & 15, 15);
    ExpectCopyMatches(end);
}

// Each streak draws its column, then its row, then one letter per letter, and
// fills the four rows below its row.
TEST_F(EffectTest, MatrixDrawsColumnRowThenLetters) {
    platform::RandSeed(4711);
    PLAKARDO::Matrix();
    ASSERT_EQ(port.WritesAtSleep().size(), 800u);
    platform::RandSeed(4711);
    int bad = 0;
    // The first 20 streaks tell the order of the draws.
    for (int streak = 0; streak < 20; ++streak) {
        const int column = platform::Random(80) + 1;
        const int row = platform::Random(25) + 1;
        for (int n = 0; n < 4; ++n) {
            const int letter = 123 + platform::Random(46) + 1;
            const int y = row + 1 + n > 25 ? 25 : row + 1 + n;
            const int i = streak * 4 + n;
            const Terminal m = ScreenAt(port.WritesAtSleep()[static_cast<std::size_t>(i)]);
            // The line feed after a letter on row 25 scrolls the terminal up one row.
            const Cell got = m.At(column, y == 25 ? 24 : y);
            if (got.ch != letter && bad++ < 5)
                ADD_FAILURE() << "letter " << i << " at (" << column << "," << y << "): " << int(got.ch)
                              << " for " << letter;
        }
    }
}

TEST_F(EffectTest, MatrixGoesOnDrawingFromTheGenerator) {
    platform::RandSeed(0);
    PLAKARDO::Matrix();
    std::vector<std::string> first(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    start_chunk = Chunks().size();
    PLAKARDO::Matrix();
    std::vector<std::string> second(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    EXPECT_NE(first, second);
    // From the same seed the same streaks come again.
    platform::RandSeed(0);
    start_chunk = Chunks().size();
    PLAKARDO::Matrix();
    std::vector<std::string> again(Chunks().begin() + static_cast<long>(start_chunk), Chunks().end());
    EXPECT_EQ(std::vector<std::string>(first.begin() + 1, first.end()),
              std::vector<std::string>(again.begin() + 1, again.end()));
}

}  // namespace
