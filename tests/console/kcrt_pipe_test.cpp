/*
 * Exercises the codes that follow a | in a text: carrying out a single one, measuring a text
 * without its codes, and drawing texts that mix codes with characters. Start puts the cursor and
 * attribute in a known state and empties the port's record, so it comes before the call under
 * test. The bytes that call sends are recorded by the port, and the drawing tests replay them
 * through term_model::Terminal to get the cells a terminal would show. Those cells are compared
 * with expected spans and, in ExpectCells, with kcrt's own screen copy. The kcrt and platform
 * state is shared by the tests, so the fixture resets it around each one.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "clock.hpp"
#include "console_fixture.hpp"
#include "kcrt.hpp"
#include "term_model.hpp"
#include "term_port.hpp"
#include "terminal.hpp"

namespace {

using term_model::Span;
using term_model::SpanAttrs;
using term_model::SpanText;
using test_support::Chunks;
using test_support::E;
using test_support::Goto;
using test_support::S;

// The facade over a screen and a keyboard on a recording port, with the
// clock fixed at 2024-03-09 14:05:07.
class KcrtPipeTest : public test_support::ConsoleFixture {
protected:
    // Tests here change globals such as kcrt::ScreenWidth and kcrt::Image without putting them
    // back, so a known state has to be set up before each test. The terminal state is reset first,
    // then kcrt is initialized, and the base fixture comes last.
    void SetUp() override {
        platform::ResetTerminalStateForTest();
        kcrt::Initialize();
        ConsoleFixture::SetUp();
    }
    // The base fixture is taken down before the terminal state is reset, the reverse of the order
    // in SetUp.
    void TearDown() override {
        ConsoleFixture::TearDown();
        platform::ResetTerminalStateForTest();
    }

    // The flush has to come before ClearOutput: bytes still waiting in the screen writer would
    // otherwise turn up later among the output of the call under test.
    void Start(std::uint8_t attr, std::uint8_t x, std::uint8_t y) {
        kcrt::GotoXY(x, y);
        kcrt::SetTextAttr(attr);
        kcrt::BufFlush();
        port.ClearOutput();
    }

    // Checks that the terminal and the screen copy both hold `runs` from
    // (x, y) on in row order, and that nothing else was drawn.
    void ExpectCells(const term_model::Terminal& term, int x, int y, const std::vector<Span>& runs) {
        // A failed ASSERT leaves only this helper, so the caller's remaining checks still run.
        ASSERT_EQ(term.Error(), "");
        const std::string want = SpanText(runs);
        const std::vector<int> attrs = SpanAttrs(runs);
        const int n = static_cast<int>(want.size());
        // The total and the unbroken run from (x, y) must both be n; together they rule out stray
        // cells elsewhere. Cells are counted, not writes: "ab|[Lc" draws three characters but must
        // count as 2, because c lands on b.
        EXPECT_EQ(term.DrawnCount(), n);
        EXPECT_EQ(term.DrawnRun(x, y), n);
        EXPECT_EQ(term.Text(x, y, n), want);
        EXPECT_EQ(term.Attrs(x, y, n), attrs);
        for (int k = 0; k < n; ++k) {
            // Turns the 1-based position into a running cell index, so a run may go on into the
            // next row. From (10, 3), k = 0 gives 169, which is Data[2][9]; k = 71 gives 240,
            // which is Data[3][0].
            const int cell = (y - 1) * 80 + (x - 1) + k;
            const c_types::TCharInfo& c = kcrt::Screen->Buffer.Data[cell / 80][cell % 80];
            EXPECT_EQ(c.UnicodeChar, want[static_cast<std::size_t>(k)]) << "copy cell " << k;
            EXPECT_EQ(c.Attributes, attrs[static_cast<std::size_t>(k)]) << "copy cell " << k;
        }
    }

    platform::FixedClock clock{platform::LocalTime{2024, 3, 9, 14, 5, 7, 0, 6}};
    // Declared after clock, so it is destroyed first and never refers to a clock that is already
    // gone.
    platform::ScopedClock scoped_clock{clock};
};

// ----------------------------------------------------------------- ParseMCI

struct McCase {
    // Becomes part of the gtest test name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string code;
    int x, y;  // cursor before
    bool result;
    Chunks chunks;  // after a flush
    // Delays asked of the port, in order; the cases for half a second and one second show them to
    // be milliseconds.
    std::vector<int> sleeps;
    int end_x, end_y;
};

// Goto takes the row first, so Goto(5, 40) is column 40 of row 5. At an edge the cursor stays but
// the move is still sent. A known first letter is enough for True, even when the whole code does
// nothing ("Xy", "X"); an unknown or lower-case first letter or an empty code gives False.
const std::vector<McCase> kCodes = {
    {"Bell", "BE", 10, 5, true, {"\x07"}, {}, 10, 5},
    {"Clear", "CL", 10, 5, true, {E + "[2J" + E + "[1;1H"}, {}, 1, 1},
    {"ClearToEndOfLine", "CP", 10, 5, true, {E + "[K"}, {}, 10, 5},
    {"NewLine", "CR", 10, 5, true, {"\r\n"}, {}, 1, 6},
    {"HalfSecond", "DE", 10, 5, true, {}, {500}, 10, 5},
    {"ShortDelay", "DM", 10, 5, true, {}, {70}, 10, 5},
    {"OneSecond", "DS", 10, 5, true, {}, {1000}, 10, 5},
    {"System", "OS", 10, 5, true, {"Unix"}, {}, 14, 5},
    {"CodeCharacter", "PI", 10, 5, true, {"|"}, {}, 11, 5},
    {"Date", "TD", 10, 5, true, {"09/03/2024"}, {}, 20, 5},
    {"Time", "TT", 10, 5, true, {"14:05"}, {}, 15, 5},
    {"Blank", "XX", 10, 5, true, {" "}, {}, 11, 5},
    {"MiddleColumn", "[C", 10, 5, true, {Goto(5, 40)}, {}, 40, 5},
    {"Down", "[D", 10, 5, true, {Goto(6, 10)}, {}, 10, 6},
    {"Left", "[L", 10, 5, true, {Goto(5, 9)}, {}, 9, 5},
    {"Right", "[R", 10, 5, true, {Goto(5, 11)}, {}, 11, 5},
    {"FirstColumn", "[S", 10, 5, true, {Goto(5, 1)}, {}, 1, 5},
    {"Up", "[U", 10, 5, true, {Goto(4, 10)}, {}, 10, 4},
    {"LeftStopsAtColumn1", "[L", 1, 5, true, {Goto(5, 1)}, {}, 1, 5},
    {"RightStopsAtColumn80", "[R", 80, 5, true, {Goto(5, 80)}, {}, 80, 5},
    {"UpStopsAtRow1", "[U", 10, 1, true, {Goto(1, 10)}, {}, 10, 1},
    {"DownStopsAtRow25", "[D", 10, 25, true, {Goto(25, 10)}, {}, 10, 25},
    {"OnlyTheFirstTwoCount", "XXY", 10, 5, true, {" "}, {}, 11, 5},
    {"KnownLetterUnknownCode", "Xy", 10, 5, true, {}, {}, 10, 5},
    {"OneKnownLetter", "X", 10, 5, true, {}, {}, 10, 5},
    {"UnknownLetter", "ZZ", 10, 5, false, {}, {}, 10, 5},
    {"LowerCase", "cl", 10, 5, false, {}, {}, 10, 5},
    {"Empty", "", 10, 5, false, {}, {}, 10, 5},
};

// WithParamInterface is used rather than TestWithParam because KcrtPipeTest already brings in
// ::testing::Test, and a second copy of that base would be ambiguous.
class ParseMCITable : public KcrtPipeTest, public ::testing::WithParamInterface<McCase> {};

TEST_P(ParseMCITable, CarriesOutTheCode) {
    const McCase& c = GetParam();
    Start(7, static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y));
    EXPECT_EQ(kcrt::ParseMCI(S(c.code)), c.result);
    // Text such as "Unix" may still be waiting in the screen writer; without the flush the
    // recorded chunks could be incomplete.
    kcrt::BufFlush();
    EXPECT_EQ(port.Chunks(), c.chunks);
    EXPECT_EQ(port.Sleeps(), c.sleeps);
    EXPECT_EQ(kcrt::WhereX(), c.end_x);
    EXPECT_EQ(kcrt::WhereY(), c.end_y);
}

INSTANTIATE_TEST_SUITE_P(Codes, ParseMCITable, ::testing::ValuesIn(kCodes),
                         [](const ::testing::TestParamInfo<McCase>& i) { return std::string(i.param.name); });

// The middle is half of ScreenWidth, not a fixed column: 132 / 2 = 66, where the table's case gets
// 40.
TEST_F(KcrtPipeTest, MiddleColumnOfTheMeasuredWidth) {
    Start(7, 10, 5);
    kcrt::ScreenWidth = 132;
    kcrt::ParseMCI("[C"_ss);
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(5, 66)}));
}

TEST_F(KcrtPipeTest, PauseWaitsForAKeyAndDropsIt) {
    Start(7, 10, 5);
    // The key arrives at 300 on the port's own clock. Now() standing at 300 afterwards shows that
    // the call waited for it, and KeyPressed() being False shows that it was taken out of the
    // input.
    port.AddInput("k", 300);
    EXPECT_TRUE(kcrt::ParseMCI("PA"_ss));
    EXPECT_EQ(port.Now(), 300);
    EXPECT_FALSE(kcrt::KeyPressed());
    EXPECT_TRUE(port.Chunks().empty());
}

TEST_F(KcrtPipeTest, PromptShowsTheTextThenWaitsForAKey) {
    Start(7, 10, 5);
    port.AddInput("k", 200);
    EXPECT_TRUE(kcrt::ParseMCI("PM"_ss));
    EXPECT_EQ(port.Chunks(), (Chunks{"Press a Key to continue..."}));
    EXPECT_EQ(port.Now(), 200);
    EXPECT_FALSE(kcrt::KeyPressed());
    // The prompt is 26 characters long, so the cursor moves from column 10 to 36.
    EXPECT_EQ(kcrt::WhereX(), 10 + 26);
    EXPECT_EQ(kcrt::Screen->Buffer.Data[4][9].UnicodeChar, 'P');
}

TEST_F(KcrtPipeTest, RestoreBeforeAnySavePaintsTheZeroImage) {
    Start(7, 10, 5);
    EXPECT_TRUE(kcrt::ParseMCI("RS"_ss));
    // Every cell, the byte 0 in attribute 0, goes out as a blank.
    std::string want;
    // The colour change to attribute 0 appears once, in the first row, since the later cells keep
    // the same attribute. The blank exists only in the output; the screen copy keeps the byte 0.
    for (int y = 1; y <= 25; ++y) want += Goto(y, 1) + (y == 1 ? E + "[30m" : "") + std::string(80, ' ');
    EXPECT_EQ(port.Output(), want);
    EXPECT_EQ(kcrt::Screen->Buffer.Data[0][0].UnicodeChar, '\0');
}

TEST_F(KcrtPipeTest, SaveThenRestore) {
    Start(7, 10, 5);
    kcrt::SetCharAt('A', 1, 1);
    // Filled with a non-zero pattern so that the zeros checked below, in the row after the 25th
    // and in Y2, can only come from the save itself.
    std::memset(&kcrt::Image, 0xA5, sizeof kcrt::Image);
    EXPECT_TRUE(kcrt::ParseMCI("SS"_ss));
    EXPECT_TRUE(port.Chunks().empty());
    EXPECT_EQ(kcrt::Image.Data[0][0].UnicodeChar, 'A');
    EXPECT_EQ(kcrt::Image.Data[25][0].UnicodeChar, '\0');
    EXPECT_EQ(kcrt::Image.Y2, 0);

    kcrt::SetCharAt('B', 1, 1);
    EXPECT_TRUE(kcrt::ParseMCI("RS"_ss));
    EXPECT_EQ(kcrt::GetCharAt(1, 1), 'A');
    // Goto(1, 1) is 6 bytes and the restored character is the seventh.
    EXPECT_EQ(port.Output().substr(0, 6 + 1), Goto(1, 1) + "A");
}

TEST_F(KcrtPipeTest, BellGoesOutAtOnceWhenOutputIsNoTerminal) {
    port.SetTerminal(false);
    Start(7, 10, 5);
    EXPECT_TRUE(kcrt::ParseMCI("BE"_ss));
    // No BufFlush comes before this check, so ParseMCI itself must have sent the bell.
    EXPECT_EQ(port.Chunks(), (Chunks{"\x07"}));
}

TEST_F(KcrtPipeTest, BellJoinsTheStandardTextOutputNotTheScreenWriter) {
    port.SetTerminal(false);
    Start(7, 10, 5);
    // Held by the standard text output: the bell goes out after it, in the
    // same write, while the screen writer's waiting byte stays where it is.
    platform::StdWrite("ab");
    kcrt::BufAddStr("x"_ss);
    EXPECT_TRUE(kcrt::ParseMCI("BE"_ss));
    EXPECT_EQ(port.Chunks(), (Chunks{"ab\x07"}));
    kcrt::BufFlush();
    EXPECT_EQ(port.Chunks(), (Chunks{"ab\x07", "x"}));
}

// Descriptor 1 closed: every write fails.
class ClosedPort final : public platform::TermPort {
public:
    long Write(const void*, std::size_t) override {
        ++writes;
        errno = EBADF;
        return -1;
    }
    int GetAttr(termios*) override { return -1; }
    int SetAttr(const termios&) override { return -1; }
    long Read(void*, std::size_t) override { return 0; }
    int WaitInput(int) override { return 0; }
    void Sleep(int) override {}
    int writes = 0;
};

TEST_F(KcrtPipeTest, BellIgnoresAFailingWrite) {
    ClosedPort closed;
    // Replaces the fixture's port until the end of the test; closed is declared first so that it
    // outlives the scope.
    platform::ScopedPort scope(closed);
    EXPECT_TRUE(kcrt::ParseMCI("BE"_ss));
    // Exactly one attempt: the failed write is not repeated, and the code still answers True.
    EXPECT_EQ(closed.writes, 1);
    // Still running: the next code works as usual.
    EXPECT_TRUE(kcrt::ParseMCI("XX"_ss));
}

// ------------------------------------------------------------------ StrMCILen

TEST_F(KcrtPipeTest, StrMCILen) {
    struct Case {
        std::string text;
        int len;
    };
    // A | and the two characters after it count as nothing, whatever they are: "|abc" leaves 1,
    // and in "a||b" the second | is swallowed as part of the code. With fewer than two characters
    // left, the | counts as text, so "ab|c" gives 4 and "|15Hello|" gives 5 + 1 = 6.
    for (const Case& c : {Case{"|15Hello|", 6}, Case{"ab|c", 4}, Case{"|abc", 1}, Case{"", 0},
                          Case{"a||b", 1}, Case{"|15|14", 0}, Case{"Hello", 5}, Case{"ab|", 3}}) {
        EXPECT_EQ(kcrt::StrMCILen(S(c.text)), c.len) << c.text;
    }
    EXPECT_EQ(kcrt::StrMCILen(S(std::string(255, 'a'))), 255);
}

// ------------------------------------------------------ WriteXYPipe (4 args)

struct XYCase {
    const char* name;
    std::string text;
    int attr;
    std::vector<Span> cells;  // from (10, 3) on
};

// Numbers below 16 set the foreground and drop the top attribute bit: |04 on 0x9F gives 0x14. From
// 16 on they set the background: 24 - 16 = 8 turns 0x07 into 0x87, while -1 ends up as background
// 15. Codes that ParseMCI accepts vanish from the text even when they do nothing; those it refuses
// are drawn as they stand.
const std::vector<XYCase> kXYCases = {
    {"Foreground", "|04x", 0x9F, {{"x", 0x14}}},
    {"BrightBackground", "|24x", 0x07, {{"x", 0x87}}},
    {"HexNumber", "|$5x", 0x07, {{"x", 0x05}}},
    {"MinusOne", "|-1x", 0x07, {{"x", 0xF7}}},
    {"ZeroZero", "|00x", 0x1F, {{"x", 0x10}}},
    {"NoCodeNoDisplayCode", "|ab", 0x07, {{"|ab", 0x07}}},
    {"UnknownDisplayCodeIsSwallowed", "a|D5b", 0x07, {{"ab", 0x07}}},
    {"DisplayCodeOutputIsNotParsedAgain", "a|PI07b", 0x07, {{"a|07b", 0x07}}},
    {"UnknownLetters", "a|zzb", 0x07, {{"a|zzb", 0x07}}},
    {"BlankCode", "a|XXb", 0x07, {{"a b", 0x07}}},
    {"KnownLetterAtTheEnd", "a|X", 0x07, {{"a", 0x07}}},
    {"CodeCharacterLast", "a|", 0x07, {{"a|", 0x07}}},
    {"OneDigitCodeAtTheEnd", "a|5", 0x07, {{"a", 0x07}}},
    {"CursorCodeInTheMiddle", "ab|[Lc", 0x07, {{"ac", 0x07}}},
    {"ColoursInTheMiddle", "a|14b|17c", 0x07, {{"a", 0x07}, {"b", 0x0E}, {"c", 0x1E}}},
};

class KcrtXYTable : public KcrtPipeTest, public ::testing::WithParamInterface<XYCase> {};

TEST_P(KcrtXYTable, CellsAttributesAndStateAfter) {
    const XYCase& c = GetParam();
    Start(0x1F, 5, 7);
    kcrt::WriteXYPipe(10, 3, static_cast<std::uint8_t>(c.attr), S(c.text));
    // The model starts with the attribute and cursor given to Start, because the bytes that set
    // them were cleared from the record.
    term_model::Terminal term(0x1F, 5, 7);
    term.Feed(port.Output());
    ExpectCells(term, 10, 3, c.cells);
    EXPECT_EQ(kcrt::GetTextAttr(), 0x1F);
    EXPECT_EQ(term.Attr(), 0x1F);
    EXPECT_EQ(kcrt::WhereX(), 5);
    EXPECT_EQ(kcrt::WhereY(), 7);
    EXPECT_EQ(term.X(), 5);
    EXPECT_EQ(term.Y(), 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, KcrtXYTable, ::testing::ValuesIn(kXYCases),
                         [](const ::testing::TestParamInfo<XYCase>& i) { return std::string(i.param.name); });

TEST_F(KcrtPipeTest, WriteXYPipeMakesOneWritePerCharacter) {
    Start(7, 1, 1);
    kcrt::WriteXYPipe(1, 1, 7, "ab"_ss);
    // Each character is a write of its own, framed by the move to the start and the move back to
    // the old cursor. No colour sequence appears because the attribute is 7 throughout.
    EXPECT_EQ(port.Chunks(), (Chunks{Goto(1, 1), "a", "b", Goto(1, 1)}));
}

TEST_F(KcrtPipeTest, DisplayCodesActInTheMiddleOfTheText) {
    Start(7, 5, 7);
    kcrt::WriteXYPipe(10, 3, 7, "a|CRb"_ss);
    term_model::Terminal term(7, 5, 7);
    term.Feed(port.Output());
    ASSERT_EQ(term.Error(), "");
    // The two characters lie in different rows, not in one run, so ExpectCells does not fit and
    // the cells are checked singly.
    EXPECT_EQ(term.At(10, 3).ch, 'a');
    EXPECT_EQ(term.At(1, 4).ch, 'b');
    EXPECT_EQ(kcrt::Screen->Buffer.Data[3][0].UnicodeChar, 'b');
    EXPECT_EQ(kcrt::WhereX(), 5);
    EXPECT_EQ(kcrt::WhereY(), 7);
}

TEST_F(KcrtPipeTest, WriteXYPipeRunsA255CharacterText) {
    Start(7, 1, 1);
    // 255 is the longest text a ShortString can hold, so a byte-sized index stepping past it would
    // wrap to 0. The run covers three full rows and 15 cells of the fourth.
    kcrt::WriteXYPipe(1, 1, 7, S(std::string(255, 'a')));
    term_model::Terminal term(7, 1, 1);
    term.Feed(port.Output());
    ASSERT_EQ(term.Error(), "");
    EXPECT_EQ(term.DrawnRun(1, 1), 255);
}

// ------------------------------------------------------ WriteXYPipe (5 args)

struct FieldCase {
    const char* name;
    int len;
    std::string text;
    std::vector<Span> cells;  // from (10, 3) on
};

// The width counts visible characters: "a|D5b" shows 2 and gets 5 blanks to fill 7. The filled
// text must still fit in 255 characters with its codes, so "|15Hello" gets 247 blanks, 3 + 5 + 247
// = 255, and shows only 252 cells. Plain "Hi" reaches the full 255.
const std::vector<FieldCase> kFields = {
    {"FilledAfterTheCode", 10, "|15Hello", {{"Hello     ", 0x0F}}},
    {"Cut", 3, "Hello", {{"Hel", 0x07}}},
    {"Empty", 0, "Hello", {}},
    {"SwallowedCodeCounts", 7, "a|D5b", {{"ab     ", 0x07}}},
    {"WidestFieldStaysAText", 255, "|15Hello", {{"Hello" + std::string(247, ' '), 0x0F}}},
    {"WidestFieldOfPlainText", 255, "Hi", {{"Hi" + std::string(253, ' '), 0x07}}},
};

class KcrtFieldTable : public KcrtPipeTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(KcrtFieldTable, CellsAttributesAndStateAfter) {
    const FieldCase& c = GetParam();
    Start(0x1F, 5, 7);
    kcrt::WriteXYPipe(10, 3, 7, static_cast<std::uint8_t>(c.len), S(c.text));
    term_model::Terminal term(0x1F, 5, 7);
    term.Feed(port.Output());
    ExpectCells(term, 10, 3, c.cells);
    EXPECT_EQ(kcrt::GetTextAttr(), 0x1F);
    EXPECT_EQ(kcrt::WhereX(), 5);
    EXPECT_EQ(kcrt::WhereY(), 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, KcrtFieldTable, ::testing::ValuesIn(kFields),
                         [](const ::testing::TestParamInfo<FieldCase>& i) {
                             return std::string(i.param.name);
                         });

// ----------------------------------------------------------------- WritePipe

TEST_F(KcrtPipeTest, WritePipeStartsIn7AndStaysInPlace) {
    Start(0x1F, 5, 5);
    // The text starts in attribute 7 although 0x1F is current, and both the attribute and the
    // cursor are put back afterwards.
    kcrt::WritePipe("a|14b"_ss);
    term_model::Terminal term(0x1F, 5, 5);
    term.Feed(port.Output());
    ExpectCells(term, 5, 5, {{"a", 0x07}, {"b", 0x0E}});
    EXPECT_EQ(kcrt::GetTextAttr(), 0x1F);
    EXPECT_EQ(kcrt::WhereX(), 5);
    EXPECT_EQ(kcrt::WhereY(), 5);
    // A second call writes at the same place.
    kcrt::WritePipe("c"_ss);
    EXPECT_EQ(kcrt::GetCharAt(5, 5), 'c');
    // The second call replaces only the cell it writes; the rest of the earlier text stays.
    EXPECT_EQ(kcrt::GetCharAt(6, 5), 'b');
}

// ---------------------------------------------------------------- CenterLine

struct CenterCase {
    const char* name;
    std::string text;
    int column;
    std::vector<Span> cells;
};

// The columns agree with 40 - length / 2 in whole numbers, held at 1 or above: 40 - 5 / 2 = 38,
// and 80 characters would give 0 and so start in column 1. Codes are left out of the length:
// "|14Hi" counts as 2 and starts at 39.
const std::vector<CenterCase> kCentered = {
    {"Short", "Hello", 38, {{"Hello", 0x07}}},
    {"CodesDoNotCount", "|14Hi", 39, {{"Hi", 0x0E}}},
    {"Empty", "", 40, {}},
    {"EightyCharacters", std::string(80, 'x'), 1, {{std::string(80, 'x'), 0x07}}},
    {"EightyOneCharacters", std::string(81, 'x'), 1, {{std::string(81, 'x'), 0x07}}},
    {"EightyTwoCharactersStayInColumn1", std::string(82, 'x'), 1, {{std::string(82, 'x'), 0x07}}},
    {"LongestText", std::string(255, 'x'), 1, {{std::string(255, 'x'), 0x07}}},
};

class CenterTable : public KcrtPipeTest, public ::testing::WithParamInterface<CenterCase> {};

TEST_P(CenterTable, StartColumnAndCells) {
    const CenterCase& c = GetParam();
    Start(0x1F, 5, 7);
    kcrt::CenterLine(S(c.text), 10);
    ASSERT_FALSE(port.Chunks().empty());
    // The first write is the cursor move, which shows the chosen column even for the empty text,
    // where no cell is drawn.
    EXPECT_EQ(port.Chunks()[0], Goto(10, c.column));
    term_model::Terminal term(0x1F, 5, 7);
    term.Feed(port.Output());
    ASSERT_EQ(term.Error(), "");
    const std::string want = SpanText(c.cells);
    const int n = static_cast<int>(want.size());
    EXPECT_EQ(term.DrawnCount(), n);
    EXPECT_EQ(term.Text(c.column, 10, n), want);
    EXPECT_EQ(term.Attrs(c.column, 10, n), SpanAttrs(c.cells));
    EXPECT_EQ(kcrt::GetTextAttr(), 0x1F);
    EXPECT_EQ(kcrt::WhereX(), 5);
    EXPECT_EQ(kcrt::WhereY(), 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, CenterTable, ::testing::ValuesIn(kCentered),
                         [](const ::testing::TestParamInfo<CenterCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
