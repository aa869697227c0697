/*
 * Checks the kcrt functions by what they send to a recording port, what they leave in the
 * in-memory screen copy and which state they report. Output first gathers in a buffer and shows up
 * in the port as chunks once something flushes it, so a test can tell a buffered change from a
 * sent one. Screen tests usually set cursor and colour, clear the port's record, make one call and
 * compare the exact escape sequences. The cursor, current attribute, screen copy and port are
 * shared by those calls, so the setup steps must come before the clear.
 */
#include "kcrt.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console_fixture.hpp"
#include "term_port.hpp"
#include "terminal.hpp"

namespace {

using test_support::Chunks;

// Adds two helpers to the console fixture; the port that records output and feeds input comes from
// the base class.
class KcrtTest : public test_support::ConsoleFixture {
protected:
    // Makes `attr` current with nothing left in the output buffer or record.
    void StartAt(std::uint8_t attr) {
        // The order matters: the colour sequence is buffered first, then flushed into the record,
        // then wiped. Clearing before the flush would leave the sequence in the record, and it
        // would turn up in the next comparison.
        kcrt::SetTextAttr(attr);
        kcrt::BufFlush();
        port.ClearOutput();
    }

    // Takes 1-based column and row as the kcrt calls do, while the array is 0-based with the row
    // first: Cell(80, 25) reads Data[24][79].
    const c_types::TCharInfo& Cell(int x, int y) const { return kcrt::Screen->Buffer.Data[y - 1][x - 1]; }
};

// ----------------------------------------------------------- initialisation

TEST_F(KcrtTest, InitializeSetsImageThemeAndPrompt) {
    // A nonzero pattern in every byte means that any byte Initialize leaves untouched shows up in
    // the comparisons below.
    std::memset(&kcrt::Image, 0xA5, sizeof kcrt::Image);
    std::memset(&kcrt::Theme, 0xA5, sizeof kcrt::Theme);
    kcrt::More = "stale"_ss;
    // Remembered so that the test can tell that Initialize keeps the existing screen and keyboard
    // objects instead of replacing them.
    c_output::TOutput* screen = kcrt::Screen;
    c_input::TInput* keyboard = kcrt::Keyboard;

    kcrt::Initialize();

    // Cleared with memset rather than an initialiser so that padding bytes are zero too, since
    // memcmp looks at the whole record.
    c_types::TConsoleImageRec zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&kcrt::Image, &zero, sizeof zero), 0);

    const unsigned char theme[26] = {6, 127, 1, 120, 127, 120, 1,   8,  31,  0,   0,  7,  8,
                                     7, 179, 5, 25,  79,  15,  112, 27, 113, 127, 31, 31, 23};
    EXPECT_EQ(std::memcmp(&kcrt::Theme, theme, sizeof theme), 0);
    // The byte comparison alone would not notice fields declared in another order. Checking two
    // fields by name ties the names to their positions.
    EXPECT_EQ(kcrt::Theme.GetStrCh, 179);
    EXPECT_EQ(kcrt::Theme.CField2, 23);

    EXPECT_EQ(kcrt::More.view(), "Press a Key to continue...");
    EXPECT_EQ(kcrt::Screen, screen);
    EXPECT_EQ(kcrt::Keyboard, keyboard);
    EXPECT_TRUE(port.Chunks().empty());
}

// One measurement and the result expected from it. wind_max is the width less one, again kept in a
// byte.
struct SizeCase {
    const char* name;
    bool terminal;
    int cols, rows;
    bool fail;
    int width, height, wind_max;
};

// The size comes from the terminal layer's measurement, each value kept
// modulo 256.
TEST_F(KcrtTest, InitializeTakesMeasuredSizeModulo256) {
    // Where no usable size is reported, 80 x 25 applies. Otherwise each value wraps: 300 columns
    // give 300 - 256 = 44 and a WindMax of 43, while 256 columns give width 0, whose 0 - 1 wraps
    // to 255.
    const SizeCase cases[] = {
        {"not a terminal", false, 132, 50, false, 80, 25, 79},
        {"request fails", true, 132, 50, true, 80, 25, 79},
        {"zero size reported", true, 0, 0, false, 80, 25, 79},
        {"80 x 25", true, 80, 25, false, 80, 25, 79},
        {"132 columns", true, 132, 43, false, 132, 43, 131},
        {"300 columns", true, 300, 60, false, 44, 60, 43},
        {"256 columns, 300 rows", true, 256, 300, false, 0, 44, 255},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh start-up: the state is reset, the port is told what to report,
        // and only then does TerminalStartup run, with Initialize picking up the result.
        platform::ResetTerminalStateForTest();
        port.SetTerminal(c.terminal);
        port.SetWindowSize(c.cols, c.rows, c.fail);
        // The cursor position report has to be queued before TerminalStartup, and only a terminal
        // would send one.
        if (c.terminal) port.AddInput("\x1b[1;1R");
        platform::TerminalStartup();

        // A value that Initialize must overwrite, so the 0 expected below cannot be left over from
        // the case before.
        kcrt::WindMin = 99;
        kcrt::Initialize();
        EXPECT_EQ(kcrt::ScreenWidth, c.width);
        EXPECT_EQ(kcrt::ScreenHeight, c.height);
        EXPECT_EQ(kcrt::WindMax, c.wind_max);
        EXPECT_EQ(kcrt::WindMin, 0);
    }
    // Keeps the last case's 256 x 300 measurement from reaching later tests.
    platform::ResetTerminalStateForTest();
}

// ---------------------------------------------------------------- constants

TEST(KcrtConstants, CharacterSets) {
    // Chars_All: every printable character once.
    std::string all(kcrt::Chars_All);
    // Sorting sets the order aside: equality with the 95 characters from 32 to 126 then proves
    // that none is absent or doubled. The first and last characters are checked on the unsorted
    // set.
    std::string sorted = all;
    std::sort(sorted.begin(), sorted.end());
    std::string printable;
    for (int c = 32; c <= 126; ++c) printable += static_cast<char>(c);
    EXPECT_EQ(sorted, printable);
    EXPECT_EQ(all.front(), '`');
    EXPECT_EQ(all.back(), ' ');

    // Chars_FileName: the printable characters without seven of them.
    std::string names(kcrt::Chars_FileName);
    std::sort(names.begin(), names.end());
    std::string expected;
    // Filtering the ascending list keeps it ascending, so it can be compared with the sorted names
    // directly. 95 less 7 leaves 88 characters.
    for (char c : printable) {
        if (std::string_view("\"*<>?`|").find(c) == std::string_view::npos) expected += c;
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(kcrt::Chars_FileName.back(), ' ');
}

// The casts matter for codes above 127: where char is signed, 248 would compare as -8. KeyNum5 is
// below 128 and needs none.
TEST(KcrtConstants, KeysThatDifferFromTheReader) {
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyF11), 69);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyF12), 70);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyAlt1), 248);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyAlt8), 255);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyAlt9), 134);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyAlt0), 135);
    EXPECT_EQ(static_cast<unsigned char>(kcrt::KeyAltV), 175);
    EXPECT_EQ(kcrt::KeyNum5, 76);
}

// ------------------------------------------------------------------ colours

struct ColourCase {
    const char* name;
    std::uint8_t start;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*op)();
    const char* bytes;  // what the buffer holds afterwards
    std::uint8_t end;
};

TEST_F(KcrtTest, ColourChangesSendEachStep) {
    // The low four bits of an attribute are the foreground, the high four the background with
    // blink on top. TextBackground(9) at 07 gives 97, sent as blink (5) and blue (44);
    // TextBackground(17) keeps only 17 mod 16 = 1 and gives 17. NormVideo at 1E passes through 10
    // and 17 before 07, hence three sequences.
    const ColourCase cases[] = {
        // Foreground to black first, then the colour: two sequences.
        {"TextColor(14) at 07", 0x07, [] { kcrt::TextColor(14); }, "\x1b[30m\x1b[0;1;33m", 0x0E},
        {"TextColor(7) at 07", 0x07, [] { kcrt::TextColor(7); }, "\x1b[30m\x1b[0m", 0x07},
        {"TextColor(0x1F) at 17", 0x17, [] { kcrt::TextColor(0x1F); }, "\x1b[30m\x1b[0;1;44m", 0x1F},
        // The first step changes nothing here.
        {"TextBackground(1) at 07", 0x07, [] { kcrt::TextBackground(1); }, "\x1b[0;44m", 0x17},
        {"TextBackground(9) at 07", 0x07, [] { kcrt::TextBackground(9); }, "\x1b[0;5;44m", 0x97},
        {"TextBackground(17) at 07", 0x07, [] { kcrt::TextBackground(17); }, "\x1b[0;44m", 0x17},
        {"TextBackground(0) at 9E", 0x9E, [] { kcrt::TextBackground(0); }, "\x1b[0;1;33m", 0x0E},
        {"HighVideo at 07", 0x07, [] { kcrt::HighVideo(); }, "\x1b[30m\x1b[0;1m", 0x0F},
        {"LowVideo at 1F", 0x1F, [] { kcrt::LowVideo(); }, "\x1b[0;30;44m\x1b[0;44m", 0x17},
        {"NormVideo at 1E", 0x1E, [] { kcrt::NormVideo(); }, "\x1b[0;30;44m\x1b[0;44m\x1b[0m", 0x07},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes sent depend on the attribute in force before the call, so every case sets its
        // own.
        StartAt(c.start);
        c.op();
        // Has to be checked before the explicit flush below, which would hide an early one.
        EXPECT_TRUE(port.Chunks().empty()) << "a colour change flushed";
        EXPECT_EQ(kcrt::GetTextAttr(), c.end);
        kcrt::BufFlush();
        EXPECT_EQ(port.Output(), c.bytes);
    }
}

TEST_F(KcrtTest, ColourParts) {
    StartAt(0x9E);
    EXPECT_EQ(kcrt::CurrentFG(), 14);
    EXPECT_EQ(kcrt::CurrentBG(), 9);  // the blink bit included
    // These two split their argument and ignore the current attribute, which is still 9E here.
    EXPECT_EQ(kcrt::FGColor(0xAB), 0x0B);
    EXPECT_EQ(kcrt::BGColor(0xAB), 0x0A);
}

// -------------------------------------------------------------- ClearArea

TEST_F(KcrtTest, ClearAreaWritesOneColumnShortAndPutsTheCursorBack) {
    // Moved before StartAt so that this cursor sequence is wiped from the record along with the
    // colour.
    kcrt::GotoXY(20, 10);
    StartAt(0x1E);

    kcrt::ClearArea(1, 1, 10, 2, '*');
    // Each row is three separate chunks: move to its start, 10 - 1 = 9 characters, move back to
    // (20, 10).
    EXPECT_EQ(port.Chunks(),
              (Chunks{"\x1b[1;1H", "*********", "\x1b[10;20H", "\x1b[2;1H", "*********", "\x1b[10;20H"}));
    for (int y = 1; y <= 2; ++y) {
        for (int x = 1; x <= 9; ++x) {
            EXPECT_EQ(Cell(x, y).UnicodeChar, '*');
            EXPECT_EQ(Cell(x, y).Attributes, 0x1E);
        }
        // Column X2 itself is not written and keeps its blank.
        EXPECT_EQ(Cell(10, y).UnicodeChar, ' ');
    }
    EXPECT_EQ(Cell(1, 3).UnicodeChar, ' ');
    EXPECT_EQ(kcrt::WhereX(), 20);
    EXPECT_EQ(kcrt::WhereY(), 10);
    EXPECT_EQ(kcrt::GetTextAttr(), 0x1E);
}

TEST_F(KcrtTest, ClearAreaEdges) {
    kcrt::GotoXY(20, 10);
    port.ClearOutput();

    // An empty run still moves there and back.
    kcrt::ClearArea(5, 1, 5, 1, '*');
    // 5 - 5 = 0 characters, so no text chunk appears between the two moves.
    EXPECT_EQ(port.Chunks(), (Chunks{"\x1b[1;5H", "\x1b[10;20H"}));
    EXPECT_EQ(Cell(5, 1).UnicodeChar, ' ');
    port.ClearOutput();

    // No rows when Y2 < Y1.
    kcrt::ClearArea(1, 3, 10, 2, '*');
    EXPECT_TRUE(port.Chunks().empty());

    // Rows up to 255 end (the cursor move clamps each to row 25).
    kcrt::ClearArea(1, 254, 3, 255, 'x');
    EXPECT_EQ(port.Chunks(), (Chunks{"\x1b[25;1H", "xx", "\x1b[10;20H", "\x1b[25;1H", "xx", "\x1b[10;20H"}));
}

// ------------------------------------------------------------------ CtrlC

struct CtrlCCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* input;
    bool result;
    const char* output;
    bool key_left;
    // Looked at only when key_left is true.
    char next_key;
};

// Cursor up arrives as ESC [ A and is read as two codes, 0 and then 72. CtrlC takes the 0 and
// leaves 72 for the next ReadKey. A plain key is taken as well and is lost to later reads.
const CtrlCCase kCtrlCCases[] = {
    {"NothingWaiting", "", false, "", false, 0},
    {"APlainKey", "x", false, "", false, 0},
    {"CtrlC", "\x03", true, "Ctrl-C pressed\r\n", false, 0},
    // Only the 0 of an extended key is taken.
    {"CursorUp", "\x1b[A", false, "", true, 72},
};

class KcrtCtrlC : public test_support::ConsoleFixture, public ::testing::WithParamInterface<CtrlCCase> {};

TEST_P(KcrtCtrlC, TakesAtMostOneCode) {
    const CtrlCCase& c = GetParam();
    if (*c.input) port.AddInput(c.input);

    EXPECT_EQ(kcrt::CtrlC(), c.result);
    if (*c.output) {
        EXPECT_EQ(port.Chunks(), Chunks{c.output});
    } else {
        EXPECT_TRUE(port.Chunks().empty());
    }
    // With no input waiting, CtrlC must find that out without a read.
    if (!*c.input) {
        EXPECT_EQ(port.ReadCalls(), 0u);
    }
    EXPECT_EQ(kcrt::KeyPressed(), c.key_left);
    if (c.key_left) {
        EXPECT_EQ(kcrt::ReadKey(), c.next_key);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KcrtCtrlC, ::testing::ValuesIn(kCtrlCCases),
                         [](const ::testing::TestParamInfo<CtrlCCase>& i) {
                             return std::string(i.param.name);
                         });

// ------------------------------------------------------------- screen copy

TEST_F(KcrtTest, SaveAndRestoreRoundTrip) {
    kcrt::WriteXY(1, 1, 0x07, "Hi"_ss);
    kcrt::WriteXY(80, 25, 0x07, "Z"_ss);
    // Changed in the copy only: nothing of the cell is sent.
    port.ClearOutput();
    // Both setters change the copy without sending the cell, so the "!" first reaches the port
    // through RestoreScreen.
    kcrt::SetAttrAt(0x1E, 3, 1);
    kcrt::SetCharAt('!', 3, 1);
    EXPECT_TRUE(port.Chunks().empty());

    c_types::TConsoleImageRec saved;
    // Filled with ones so that the zeros found after row 25 must have been written by SaveScreen.
    std::memset(&saved, 0xFF, sizeof saved);
    kcrt::SaveScreen(saved);
    EXPECT_TRUE(port.Chunks().empty());
    EXPECT_EQ(saved.Data[0][0].UnicodeChar, 'H');
    EXPECT_EQ(saved.Data[0][2].UnicodeChar, '!');
    EXPECT_EQ(saved.Data[0][2].Attributes, 0x1E);
    EXPECT_EQ(saved.Data[24][79].UnicodeChar, 'Z');
    // Rows 26 to 50 and the trailing bytes are zero.
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&saved);
    for (std::size_t i = 25 * sizeof(c_types::TConsoleLineRec); i < sizeof saved; ++i) {
        ASSERT_EQ(raw[i], 0) << "byte " << i;
    }

    // Blanks the copy, so whatever is found after the restore can only have come from the saved
    // image.
    kcrt::ClrScr();
    EXPECT_EQ(kcrt::GetCharAt(1, 1), ' ');
    port.ClearOutput();

    kcrt::RestoreScreen(saved);
    // Every row starts with its own cursor move, and a colour sequence is sent only where the
    // attribute changes. Row 1 is 2 + 1 + 77 = 80 cells, with one change to 1E for the "!" and one
    // back to 07.
    std::string expected;
    for (int y = 1; y <= 25; ++y) {
        expected += "\x1b[" + std::to_string(y) + ";1H";
        if (y == 1) {
            expected += "Hi\x1b[1;33;44m!\x1b[0m" + std::string(77, ' ');
        } else if (y == 25) {
            expected += std::string(79, ' ') + "Z";
        } else {
            expected += std::string(80, ' ');
        }
    }
    EXPECT_EQ(port.Output(), expected);

    // Has no initial contents, so the whole-record comparison also relies on SaveScreen writing
    // every byte.
    c_types::TConsoleImageRec again;
    kcrt::SaveScreen(again);
    EXPECT_EQ(std::memcmp(&saved, &again, sizeof saved), 0);
    EXPECT_EQ(kcrt::GetCharAt(3, 1), '!');
    EXPECT_EQ(kcrt::GetAttrAt(3, 1), 0x1E);
}

TEST_F(KcrtTest, CellAccessOutsideTheScreen) {
    // Rows beyond 25 exist in the copy but are not the facade's to read.
    kcrt::Screen->Buffer.Data[25][0] = {0x4F, 'Q'};
    kcrt::Screen->Buffer.Data[0][0] = {0x1E, 'A'};

    struct At {
        std::uint8_t x, y;
    };
    // Each point lies just past one edge, and the last is the largest pair a byte can hold. Column
    // or row 0 matters because subtracting 1 for the array index would go below its start.
    for (At at : {At{0, 1}, At{81, 1}, At{1, 0}, At{1, 26}, At{255, 255}}) {
        // Converted to int because a stream prints a uint8_t as a character.
        SCOPED_TRACE(testing::Message() << int(at.x) << "," << int(at.y));
        EXPECT_EQ(kcrt::GetCharAt(at.x, at.y), ' ');
    }
    EXPECT_EQ(kcrt::GetCharAt(1, 1), 'A');
    EXPECT_EQ(kcrt::GetAttrAt(1, 1), 0x1E);
    // The two getters have different limits: for (1, 26) GetCharAt answers a blank while GetAttrAt
    // reads the stored 4F. Its first row out of range is 51.
    EXPECT_EQ(kcrt::GetAttrAt(1, 26), 0x4F);  // within the copy's 50 rows
    for (At at : {At{0, 1}, At{81, 1}, At{1, 0}, At{1, 51}, At{255, 255}}) {
        SCOPED_TRACE(testing::Message() << int(at.x) << "," << int(at.y));
        EXPECT_EQ(kcrt::GetAttrAt(at.x, at.y), 0);
    }

    // Outside 80 x 25 the setters do nothing at all, not even flush.
    c_types::TConsoleImageRec before = kcrt::Screen->Buffer;
    // Text left waiting in the buffer makes any flush by the setters visible as a chunk.
    kcrt::BufAddStr("abc"_ss);
    // (80, 50) lies inside the copy but below row 25, so it tells the setters' limit apart from
    // that of GetAttrAt.
    for (At at : {At{0, 1}, At{81, 1}, At{1, 0}, At{1, 26}, At{80, 50}, At{255, 255}}) {
        kcrt::SetCharAt('X', at.x, at.y);
        kcrt::SetAttrAt(0x70, at.x, at.y);
    }
    EXPECT_EQ(std::memcmp(&before, &kcrt::Screen->Buffer, sizeof before), 0);
    EXPECT_TRUE(port.Chunks().empty());

    // Inside, the cell changes and what was buffered goes out.
    kcrt::SetCharAt('X', 80, 25);
    EXPECT_EQ(port.Chunks(), Chunks{"abc"});
    kcrt::SetAttrAt(0x70, 80, 25);
    EXPECT_EQ(Cell(80, 25).UnicodeChar, 'X');
    EXPECT_EQ(Cell(80, 25).Attributes, 0x70);
    // The record still holds just the one chunk: the buffer was already empty, and the cell change
    // itself sends nothing.
    EXPECT_EQ(port.Chunks(), Chunks{"abc"});
}

// ------------------------------------------------------------------ cursor

TEST_F(KcrtTest, GotoXAndGotoYKeepTheOtherCoordinate) {
    kcrt::GotoXY(10, 3);
    port.ClearOutput();
    // GotoY keeps column 10 and GotoX keeps the new row 5; the column 0 asked for is raised to 1.
    kcrt::GotoY(5);
    kcrt::GotoX(0);
    EXPECT_EQ(port.Chunks(), (Chunks{"\x1b[5;10H", "\x1b[5;1H"}));
    EXPECT_EQ(kcrt::WhereX(), 1);
    EXPECT_EQ(kcrt::WhereY(), 5);
}

// The cursor-shape sequences are written as text: the copy takes their bytes.
TEST_F(KcrtTest, CursorShapeGoesThroughTheCopy) {
    kcrt::CursorBlock();
    EXPECT_EQ(port.Chunks(), Chunks{"\x1b[?112c\x07\r\n"});
    // The sequence before the bell is seven bytes long and fills columns 1 to 7, which puts the
    // bell in column 8. The line end then moves the cursor to column 1 of row 2.
    EXPECT_EQ(Cell(1, 1).UnicodeChar, '\x1b');
    EXPECT_EQ(Cell(8, 1).UnicodeChar, '\x07');
    EXPECT_EQ(kcrt::WhereX(), 1);
    EXPECT_EQ(kcrt::WhereY(), 2);
}

// ------------------------------------------------------------------- Delay

TEST_F(KcrtTest, DelayNeitherFlushesNorReads) {
    // Pending output and a waiting key are both set up first, so that a flush or a read during
    // Delay would show.
    kcrt::BufAddStr("waiting"_ss);
    port.AddInput("k");

    kcrt::Delay(500);
    kcrt::Delay(65535);
    // One sleep per call with the full count, up to the largest 16-bit value, instead of a series
    // of shorter ones.
    EXPECT_EQ(port.Sleeps(), (std::vector<int>{500, 65535}));
    EXPECT_EQ(port.Now(), 500 + 65535);
    EXPECT_TRUE(port.Chunks().empty());
    EXPECT_EQ(port.ReadCalls(), 0u);
    EXPECT_TRUE(port.Waits().empty());

    // The key and the output are still there.
    EXPECT_EQ(kcrt::ReadKey(), 'k');
    kcrt::BufFlush();
    EXPECT_EQ(port.Chunks(), Chunks{"waiting"});
}

TEST_F(KcrtTest, DelayZeroReturnsAtOnce) {
    kcrt::Delay(0);
    // The port's clock has not moved, so a zero delay adds no time.
    EXPECT_EQ(port.Now(), 0);
}

}  // namespace
