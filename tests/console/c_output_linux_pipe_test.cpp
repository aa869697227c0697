/*
 * Checks the two writers that accept colour codes, a bar followed by a number, inside a text.
 * Bytes they send are compared directly or run through a terminal model. Start comes before each
 * measured call: it settles attribute and cursor and drops the bytes that took, so a model opened
 * in the same state sees just that call. The case tables pair texts with the coloured spans they
 * should leave. WriteXYPipe must restore cursor and attribute and leave the screen copy alone,
 * while WritePipe moves all three along.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "c_output.hpp"
#include "c_output_linux.hpp"
#include "console_fixture.hpp"
#include "term_model.hpp"
#include "term_port.hpp"

namespace {

using c_output::TOutput;
using term_model::Span;
using term_model::SpanAttrs;
using term_model::SpanText;
using test_support::Chunks;
using test_support::E;
using test_support::S;

class PipeTest : public test_support::ConsoleFixture {
protected:
    // Attribute and cursor set, the bytes for them sent and forgotten.
    void Start(std::uint8_t attr, std::uint8_t x, std::uint8_t y) {
        w->GotoXY(x, y);
        w->SetTextAttr(attr);
        // The colour is still buffered here; unless it is flushed before the record is dropped, it
        // would turn up in the test's first write.
        w->BufFlush();
        port.ClearOutput();
    }
};

// ------------------------------------------------------------ WriteXYPipe

struct XYCase {
    const char* name;
    std::string text;
    // Both the attribute in force beforehand and the one passed to the call, so a text without
    // codes sends no colour.
    int attr;
    // Field width in drawn characters; a code takes no place. Zero and negative values do not cut
    // the text by width.
    int pad;
    std::vector<Span> cells;  // drawn from (10, 3) on, nothing after them
};

// A code below 16 replaces the foreground, one from 16 up the background, less 16: on 0x0E, 17
// gives 0x1E, and on 0x07, 24 gives background 8, which is the blink bit, hence 0x87. A foreground
// code also drops blink, so 4 on 0x9F leaves 0x14. With pad 0 a code in front ends the call before
// anything is drawn, yet the same code after Hi does not.
const std::vector<XYCase> kXYCases = {
    {"ForegroundKeepsBackgroundDropsBlink", "|04x", 0x9F, 3, {{"x  ", 0x14}}},
    {"BackgroundKeepsForeground", "|17x", 0x0E, 1, {{"x", 0x1E}}},
    {"ZeroZeroIsBlack", "|00x", 0x1F, 1, {{"x", 0x10}}},
    {"BrightBackgroundSetsBlink", "|24x", 0x07, 1, {{"x", 0x87}}},
    {"HexNumberIsACode", "|$5x", 0x07, 1, {{"x", 0x05}}},
    {"MinusOneIsBackground15", "|-1x", 0x07, 1, {{"x", 0xF7}}},
    {"LettersAreText", "|ab", 0x07, 3, {{"|ab", 0x07}}},
    {"CodeCharacterLastIsText", "ab|", 0x07, 3, {{"ab|", 0x07}}},
    {"OneDigitCodeAtTheEnd", "ab|5", 0x07, 4, {{"ab", 0x07}, {"  ", 0x05}}},
    {"PadZeroStopsAtLeadingCode", "|14Hi", 0x07, 0, {}},
    {"PadZeroWritesEverything", "Hi|14yo", 0x07, 0, {{"Hi", 0x07}, {"yo", 0x0E}}},
    {"NegativePadWritesEverything", "|14Hi", 0x07, -1, {{"Hi", 0x0E}}},
    {"FillsTheField", "ab", 0x07, 5, {{"ab   ", 0x07}}},
    {"FillsTheLastPosition", "ab", 0x07, 3, {{"ab ", 0x07}}},
    {"CutsAtPad", "abcdef", 0x07, 2, {{"ab", 0x07}}},
    {"CodesDoNotCount", "|15abcd", 0x07, 3, {{"abc", 0x0F}}},
    {"StopsOnceTheFieldIsFull", "ab|12cd", 0x07, 2, {{"ab", 0x07}}},
    {"MalformedNumberIsText", "|1 x", 0x07, 4, {{"|1 x", 0x07}}},
};

class WriteXYPipeTable : public PipeTest, public ::testing::WithParamInterface<XYCase> {};

TEST_P(WriteXYPipeTable, CellsAttributesAndStateAfter) {
    const XYCase& c = GetParam();
    // The cursor starts away from (10, 3), so a missing move back cannot go unnoticed.
    Start(static_cast<std::uint8_t>(c.attr), 5, 7);
    const c_types::TConsoleImageRec copy_before = w->Buffer;

    w->WriteXYPipe(10, 3, c.attr, c.pad, S(c.text));

    term_model::Terminal term(c.attr, 5, 7);
    term.Feed(port.Output());
    ASSERT_EQ(term.Error(), "");
    const std::string want = SpanText(c.cells);
    // The run from the field's start and the total must agree, which rules out a cell drawn
    // elsewhere.
    EXPECT_EQ(term.DrawnRun(10, 3), static_cast<int>(want.size()));
    EXPECT_EQ(term.DrawnCount(), static_cast<int>(want.size()));
    EXPECT_EQ(term.Text(10, 3, static_cast<int>(want.size())), want);
    EXPECT_EQ(term.Attrs(10, 3, static_cast<int>(want.size())), SpanAttrs(c.cells));
    // Attribute and cursor are put back, on the terminal too.
    EXPECT_EQ(w->TextAttr(), c.attr);
    EXPECT_EQ(term.Attr(), c.attr);
    EXPECT_EQ(w->WhereX(), 5);
    EXPECT_EQ(w->WhereY(), 7);
    EXPECT_EQ(term.X(), 5);
    EXPECT_EQ(term.Y(), 7);
    // Only the buffer: the screen copy is untouched.
    EXPECT_EQ(std::memcmp(&copy_before, &w->Buffer, sizeof copy_before), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteXYPipeTable, ::testing::ValuesIn(kXYCases),
                         [](const ::testing::TestParamInfo<XYCase>& i) { return std::string(i.param.name); });

TEST_F(PipeTest, WriteXYPipeBytes) {
    Start(0x07, 1, 1);
    w->WriteXYPipe(10, 3, 7, 5, "|15ab"_ss);
    // The move flushes on its own; the text, the fill, the colour back and
    // the move back go out together.
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[3;10H", E + "[1mab   " + E + "[0m" + E + "[1;1H"}));
}

TEST_F(PipeTest, WriteXYPipeUsesLowBytes) {
    Start(0x07, 1, 1);
    // The low bytes are column 10, row 3 and attribute 0x1F; two characters fill the pad of 2, so
    // no blanks follow.
    w->WriteXYPipe(256 + 10, 512 + 3, 0x100 + 0x1F, 2, "ab"_ss);
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[3;10H", E + "[1;44mab" + E + "[0m" + E + "[1;1H"}));
}

TEST_F(PipeTest, WriteXYPipeFillIsAtMost255) {
    // Positions left of a field wider than a text are filled, 255 at most,
    // never a count taken modulo 256.
    struct Case {
        int pad;
        std::size_t blanks;
    };
    // 256 leaves 254 places and 257 leaves 255. 258 leaves 256, which a byte would turn into 0,
    // and 1000 leaves 998, which would become 230; both stop at 255.
    for (const Case& c : {Case{256, 254}, Case{257, 255}, Case{1000, 255}, Case{258, 255}}) {
        Start(0x07, 1, 1);
        w->WriteXYPipe(1, 1, 7, c.pad, "ab"_ss);
        const std::string out = port.Output();
        const std::size_t from = out.find("ab");
        ASSERT_NE(from, std::string::npos);
        // Attribute 7 is unchanged, so the next escape is the cursor move back and marks the end
        // of the fill.
        const std::size_t to = out.find('\x1b', from);
        EXPECT_EQ(to - from - 2, c.blanks) << "pad " << c.pad;
        EXPECT_EQ(out.substr(from + 2, c.blanks), std::string(c.blanks, ' '));
    }
}

TEST_F(PipeTest, WriteXYPipeSendsControlBytesAsTheyAre) {
    Start(0x07, 1, 1);
    w->WriteXYPipe(1, 2, 7, 0, S("a\r\nb"));
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[2;1H", "a\r\nb" + E + "[1;1H"}));
    // Row 2, column 1 still holds the blank from creation although an a was sent there.
    EXPECT_EQ(w->Buffer.Data[1][0].UnicodeChar, ' ');
}

TEST_F(PipeTest, WriteXYPipeRunsA255CharacterText) {
    Start(0x07, 1, 1);
    const std::string text(255, 'a');
    w->WriteXYPipe(1, 1, 7, 0, S(text));
    EXPECT_EQ(port.Output(), E + "[1;1H" + text + E + "[1;1H");
    // Within the field: the last code character sits in place 255.
    Start(0x07, 1, 1);
    // The bar has no number after it and counts as a drawn character: 255 of 300 places are used
    // and 45 are filled.
    w->WriteXYPipe(1, 1, 7, 300, S(std::string(254, 'b') + "|"));
    const std::string out = port.Output();
    EXPECT_NE(out.find(std::string(254, 'b') + "|" + std::string(45, ' ') + E), std::string::npos);
}

// --------------------------------------------------------------- WritePipe

struct PipeCase {
    const char* name;
    std::string text;
    int attr;
    std::vector<Span> cells;  // drawn from (3, 2) on, nothing after them
    // Can differ from the last span's attribute: a code at the end draws nothing but still takes
    // effect.
    int final_attr;
};

// Narrower rules than in the table above: 23 still sets a background but 24 is text, and so are
// the hex, octal and negative forms, while %1 is read as binary 1. Codes build on each other: from
// 0x07, 14 gives 0x0E and 17 then gives 0x1E.
const std::vector<PipeCase> kPipeCases = {
    {"Foreground", "|04x", 0x9F, {{"x", 0x14}}, 0x14},
    {"Background", "|17x", 0x0E, {{"x", 0x1E}}, 0x1E},
    {"ZeroZero", "|00x", 0x1F, {{"x", 0x10}}, 0x10},
    {"LastBackground", "|23x", 0x07, {{"x", 0x77}}, 0x77},
    {"BrightBackgroundIsText", "|24x", 0x07, {{"|24x", 0x07}}, 0x07},
    {"HexIsText", "|$5x", 0x07, {{"|$5x", 0x07}}, 0x07},
    {"OctalIsText", "|&7x", 0x07, {{"|&7x", 0x07}}, 0x07},
    {"BinaryIsACode", "|%1x", 0x07, {{"x", 0x01}}, 0x01},
    {"MinusOneIsText", "|-1x", 0x07, {{"|-1x", 0x07}}, 0x07},
    {"LettersAreText", "a|b", 0x07, {{"a|b", 0x07}}, 0x07},
    {"CodeCharacterLast", "ab|", 0x07, {{"ab|", 0x07}}, 0x07},
    {"OneDigitCodeAtTheEnd", "ab|5", 0x07, {{"ab", 0x07}}, 0x05},
    {"SeveralCodes", "a|14b|17c", 0x07, {{"a", 0x07}, {"b", 0x0E}, {"c", 0x1E}}, 0x1E},
};

class WritePipeTable : public PipeTest, public ::testing::WithParamInterface<PipeCase> {};

TEST_P(WritePipeTable, CellsAttributesAndStateAfter) {
    const PipeCase& c = GetParam();
    Start(static_cast<std::uint8_t>(c.attr), 3, 2);

    w->WritePipe(S(c.text));

    term_model::Terminal term(c.attr, 3, 2);
    term.Feed(port.Output());
    ASSERT_EQ(term.Error(), "");
    const std::string want = SpanText(c.cells);
    const int n = static_cast<int>(want.size());
    EXPECT_EQ(term.DrawnCount(), n);
    EXPECT_EQ(term.Text(3, 2, n), want);
    EXPECT_EQ(term.Attrs(3, 2, n), SpanAttrs(c.cells));
    // Tracked: the copy holds the same cells, the cursor ends after them and
    // the last code's attribute stays.
    for (int k = 0; k < n; ++k) {
        // The copy counts from 0 and the screen from 1: row 2, column 3 is Data[1][2].
        EXPECT_EQ(w->Buffer.Data[1][2 + k].UnicodeChar, want[static_cast<std::size_t>(k)]);
        EXPECT_EQ(w->Buffer.Data[1][2 + k].Attributes, SpanAttrs(c.cells)[static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(w->WhereX(), 3 + n);
    EXPECT_EQ(w->WhereY(), 2);
    EXPECT_EQ(w->TextAttr(), c.final_attr);
    EXPECT_EQ(term.Attr(), c.final_attr);
}

INSTANTIATE_TEST_SUITE_P(Cases, WritePipeTable, ::testing::ValuesIn(kPipeCases),
                         [](const ::testing::TestParamInfo<PipeCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(PipeTest, WritePipeFlushesOnceAtTheEnd) {
    Start(0x07, 1, 1);
    w->WritePipe("|15ab"_ss);
    // No move, fill or colour back: bright stays on after the call.
    EXPECT_EQ(port.Chunks(), (Chunks{E + "[1mab"}));
}

TEST_F(PipeTest, WritePipeRunsA255CharacterText) {
    Start(0x07, 1, 1);
    w->WritePipe(S(std::string(255, 'a')));
    // 80 + 80 + 80 + 15 characters.
    EXPECT_EQ(w->WhereX(), 16);
    EXPECT_EQ(w->WhereY(), 4);
    EXPECT_EQ(w->Buffer.Data[3][14].UnicodeChar, 'a');
}

}  // namespace
