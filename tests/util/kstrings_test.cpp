/*
 * Checks a library of string helpers on ShortString, a text of at most 255 bytes, by comparing
 * results with written-out expected texts and numbers. Inputs go through S, and Rep builds the
 * long runs that reach the 255-byte limit, where cutting and 8-bit wrap-around show. Larger sets
 * of cases stand in local tables walked by one loop, which prints the failing input. The tests
 * share no state and can run in any order. Several pairs of helpers look alike but differ on edge
 * cases, so an expected value must not be carried over from one to the other.
 */
#include "kstrings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Readable failure messages: the text with its bytes escaped.
void PrintTo(const ShortString& s, std::ostream* os) { ::testing::internal::UniversalPrint(s.str(), os); }

using namespace kstrings;

namespace {

// Takes a string_view so that a case can give an explicit length and carry zero bytes into the
// text; a plain literal ends at its first zero.
ShortString S(std::string_view v) { return ShortString(v); }
// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string Rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// ---- Basics -------------------------------------------------------------

TEST(Str2Int, Table) {
    // Leading blanks and tabs are skipped, then comes a sign, then a base prefix: "-$10" is minus
    // hex 10, so -16, while "$-1" is malformed. Values wrap modulo 2^32, so 4294967295 gives -1
    // and 4294967296 gives 0. Malformed text also gives 0, even for one trailing blank, so the
    // result alone cannot tell an error from a real zero. A zero byte ends the number: "12\0x"
    // reads as 12.
    struct Case {
        std::string_view text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  42", 42},
        {"\t\t42", 42},
        {"+7", 7},
        {"-15", -15},
        {"007", 7},
        {"$1F", 31},
        {"x1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"%101", 5},
        {"&17", 15},
        {"-$10", -16},
        {"4294967295", -1},
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"$FFFFFFFF", -1},
        {"", 0},
        {"-", 0},
        {"$", 0},
        {"0x", 0},
        {"   ", 0},
        {"42 ", 0},
        {"4 2", 0},
        {"12a", 0},
        {"1F", 0},
        {"--5", 0},
        {"$-1", 0},
        {"0b101", 0},
        {std::string_view("12\0x", 4), 12},
        {std::string_view(" -\0", 3), 0},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the quotes make
    // blanks in the input visible.
    for (const Case& c : cases) EXPECT_EQ(Str2Int(S(c.text)), c.value) << '"' << c.text << '"';
}

TEST(Int2Str, Values) {
    EXPECT_EQ(Int2Str(0), "0");
    EXPECT_EQ(Int2Str(-5), "-5");
    EXPECT_EQ(Int2Str(42), "42");
    EXPECT_EQ(Int2Str(INT32_MAX), "2147483647");
    // INT32_MIN has no positive counterpart in 32 bits, so a conversion that negates first would
    // overflow here.
    EXPECT_EQ(Int2Str(INT32_MIN), "-2147483648");
}

TEST(Upper, AsciiOnly) {
    EXPECT_EQ(Upper(S("abc{xyz}")), "ABC{XYZ}");
    std::string high;
    for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
    EXPECT_EQ(Upper(S(high)), high);
    // These bytes border the letter ranges: "`" and "{" enclose a to z, and "@" stands just before
    // "A". An off-by-one range check would change one of them.
    EXPECT_EQ(Upper(S("`az{AZ@")), "`AZ{AZ@");
}

TEST(StrRep, Counts) {
    EXPECT_EQ(StrRep('-', 0), "");
    EXPECT_EQ(StrRep(' ', 255), Rep(255, ' '));
    EXPECT_EQ(StrRep('x', 3), "xxx");
}

// The width is the length of the result, so a longer text loses its right end and a shorter one is
// filled on the right.
TEST(StrPadR, CutsOrFills) {
    EXPECT_EQ(StrPadR(S("abcdef"), 3, ' '), "abc");
    EXPECT_EQ(StrPadR(S("ab"), 5, '.'), "ab...");
    EXPECT_EQ(StrPadR(S(""), 0, ' '), "");
    EXPECT_EQ(StrPadR(S("ab"), 255, '.'), "ab" + Rep(253, '.'));
}

// ---- Case, width, trimming and search -----------------------------------

TEST(CIPos, FirstOccurrenceWithoutCase) {
    // The text sought comes first. Positions count from 1, which leaves 0 free to mean "not
    // found"; an empty search text also gives 0.
    EXPECT_EQ(CIPos(S("B"), S("abc")), 2);
    EXPECT_EQ(CIPos(S("bc"), S("ABCBC")), 2);
    EXPECT_EQ(CIPos(S("abcd"), S("abc")), 0);
    EXPECT_EQ(CIPos(S(""), S("abc")), 0);
    EXPECT_EQ(CIPos(S("c"), S("abc")), 3);
    // Only ASCII letters fold: 0xC4 and 0xE4 stay different.
    EXPECT_EQ(CIPos(S("\xE4"), S("\xC4")), 0);
    EXPECT_FALSE(InString(S(""), S("abc")));
    EXPECT_TRUE(InString(S("ABC"), S("xabcx")));
}

TEST(Replace, Rule) {
    // Matching ignores case, so "ABab" loses both pairs. Because each search restarts at the
    // front, a result can form a new match: "abbb" becomes "abb", "ab", then "a". The same restart
    // is why a new text that holds the old one must be refused: it would be found again without
    // end.
    struct Case {
        std::string_view line, old_text, new_text, result;
    };
    const Case cases[] = {
        {"ABab", "ab", "X", "XX"},
        // The new text holds the old one: nothing is replaced.
        {"abc", "b", "xBx", "abc"},
        // Every search starts again at position 1.
        {"abbb", "ab", "a", "a"},
        {"abc", "", "X", "abc"},
        {"dd/mm/yyyy", "yyyy", "2024", "dd/mm/2024"},
        // The inserted text keeps its own case.
        {"aXb", "x", "yy", "ayyb"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replace(S(c.line), S(c.old_text), S(c.new_text)), c.result) << c.line;
}

TEST(Replace, LongChainsOfRematchesSettle) {
    // "ab" -> "ba" walks each "b" to the front one step per round: 127 * 128
    // rounds, all of them real work.
    std::string line = Rep(127, 'a') + Rep(128, 'b');
    // Each round removes one pair of an "a" standing before a "b", so the 16256 pairs run out and
    // the loop ends. A limit on rounds below that number would leave the text half sorted.
    EXPECT_EQ(Replace(S(line), S("ab"), S("ba")), Rep(128, 'b') + Rep(127, 'a'));
}

TEST(Replace, GrowthIsCutAt255) {
    // Every "a" of a full text doubles; the text keeps its first 255 bytes.
    std::string line = Rep(200, 'a') + "xyz" + Rep(52, 'c');
    // Each round adds a byte at the front and pushes one off the end. After 55 rounds the tail is
    // gone, leaving 110 "b" and 145 "a"; from then on a round uses up two "a", one replaced and
    // one cut, until round 128 fills the text with "b".
    ShortString r = Replace(S(line), S("a"), S("bb"));
    EXPECT_EQ(r.size(), 255);
    EXPECT_EQ(r, Rep(255, 'b'));
    // A replacement near the end loses the end of the new text.
    r = Replace(S(Rep(254, '.') + "X"), S("x"), S("123"));
    EXPECT_EQ(r, Rep(254, '.') + "1");
}

TEST(PadLeftRight, FillAndCut) {
    EXPECT_EQ(PadLeft(S("7"), '0', 3), "007");
    // Too long a text keeps its left part even when padding on the left: "abc", not "def". Zero
    // and negative widths give an empty text.
    EXPECT_EQ(PadLeft(S("abcdef"), ' ', 3), "abc");
    EXPECT_EQ(PadLeft(S("abc"), ' ', 0), "");
    EXPECT_EQ(PadLeft(S("abc"), ' ', -5), "");
    EXPECT_EQ(PadRight(S("ab"), '.', 5), "ab...");
    EXPECT_EQ(PadRight(S("abcdef"), '.', 3), "abc");
    EXPECT_EQ(PadRight(S("abc"), '.', INT32_MIN), "");
    EXPECT_EQ(PadLeft(S("x"), '.', 255), Rep(254, '.') + "x");
}

TEST(PadLeftRight, WidthAbove255IsTaken255) {
    // Narrowing the width to a byte without a limit would turn 256 into 0 and 1000 into 232, so
    // these values show that it is capped first.
    for (std::int32_t w : {256, 1000, INT32_MAX}) {
        EXPECT_EQ(PadLeft(S("x"), '.', w), Rep(254, '.') + "x") << w;
        EXPECT_EQ(PadRight(S("x"), '.', w), "x" + Rep(254, '.')) << w;
        EXPECT_EQ(PadLeft(S(Rep(255, 'z')), '.', w), Rep(255, 'z')) << w;
    }
}

// Width comes before the fill character here, the reverse of PadLeft. Since char and int convert
// into each other, swapped arguments can compile and give a wrong result.
TEST(StrPadL, RightAligned) {
    EXPECT_EQ(StrPadL(S("abc"), 5, '*'), "**abc");
    EXPECT_EQ(StrPadL(S("abcdef"), 3, '*'), "abc");
    EXPECT_EQ(StrPadL(S("abc"), 3, '*'), "abc");
    EXPECT_EQ(StrPadL(S("abc"), 0, '*'), "");
    EXPECT_EQ(StrPadL(S("abc"), 255, '*'), Rep(252, '*') + "abc");
}

TEST(Case, LoCaseAndLower) {
    EXPECT_EQ(LoCase('A'), 'a');
    EXPECT_EQ(LoCase('a'), 'a');
    EXPECT_EQ(LoCase('Z'), 'z');
    // "[" directly follows "Z", so it marks the upper end of the range that folds.
    EXPECT_EQ(LoCase('['), '[');
    EXPECT_EQ(LoCase(static_cast<char>(142)), static_cast<char>(142));
    EXPECT_EQ(Lower(S("AbC-Z")), "abc-z");
}

TEST(StripChar, RemovesEveryOccurrence) {
    EXPECT_EQ(StripChar(S("a-b-c"), '-'), "abc");
    EXPECT_EQ(StripChar(S("---"), '-'), "");
    // Zero is an ordinary byte here: the text is walked by its length, not up to a terminator.
    EXPECT_EQ(StripChar(S(std::string_view("a\0b", 3)), '\0'), "ab");
}

TEST(StrStripLow, DropsControlBytesOnly) {
    EXPECT_EQ(StrStripLow(S("a\tb\r\n")), "ab");
    // Only bytes below the blank go. Where char is signed, 0x80 is negative, so a signed
    // comparison with the blank would drop it by mistake.
    EXPECT_EQ(StrStripLow(S(std::string_view("\0\x1f\x7f\x80 ", 5))), "\x7f\x80 ");
    std::string full = Rep(255, 'p');
    EXPECT_EQ(StrStripLow(S(full)), full);
    EXPECT_EQ(StrStripLow(S(Rep(255, '\x01'))), "");
}

TEST(Slashes, AddAndRemoveOne) {
    EXPECT_EQ(AddSlash(S("")), "/");
    EXPECT_EQ(AddSlash(S("dir")), "dir/");
    EXPECT_EQ(AddSlash(S("dir/")), "dir/");
    // A full text has no room for the slash and comes back unchanged, so a caller cannot count on
    // the result ending in one.
    EXPECT_EQ(AddSlash(S(Rep(255, 'd'))), Rep(255, 'd'));
    EXPECT_EQ(NoSlash(S("dir//")), "dir/");
    EXPECT_EQ(NoSlash(S("dir")), "dir");
    EXPECT_EQ(NoSlash(S("")), "");
    EXPECT_EQ(PathSep, '/');
    EXPECT_EQ(PathChar, '/');
}

TEST(BoolToStr, Picks) {
    EXPECT_EQ(BoolToStr(true, S("on"), S("off")), "on");
    EXPECT_EQ(BoolToStr(false, S("on"), S("off")), "off");
}

// The left margin is (80 - length) / 2 rounded down: 77 / 2 gives 38 for "abc". Nothing is added
// on the right, so the result is 41 bytes, not 80. Text of 80 or more passes through Center uncut,
// whereas Right cuts it to its first 80 bytes.
TEST(CenterRight, EightyColumns) {
    EXPECT_EQ(Center(S("abc")), Rep(38, ' ') + "abc");
    EXPECT_EQ(Center(S("")), Rep(40, ' '));
    EXPECT_EQ(Center(S(Rep(79, 'x'))), Rep(79, 'x'));
    EXPECT_EQ(Center(S(Rep(78, 'x'))), " " + Rep(78, 'x'));
    EXPECT_EQ(Center(S(Rep(80, 'x'))), Rep(80, 'x'));
    EXPECT_EQ(Center(S(Rep(200, 'x'))), Rep(200, 'x'));
    EXPECT_EQ(Right(S("abc")), Rep(77, ' ') + "abc");
    EXPECT_EQ(Right(S(Rep(60, 'a') + Rep(40, 'b'))), Rep(60, 'a') + Rep(20, 'b'));
}

TEST(StrPadC, Centred) {
    // With an odd number of fill bytes the extra one goes right: 5 - 2 leaves 3, split as 1 and 2.
    EXPECT_EQ(StrPadC(S("ab"), 5, '*'), "*ab**");
    EXPECT_EQ(StrPadC(S("ab"), 6, '*'), "**ab**");
    EXPECT_EQ(StrPadC(S("abcdef"), 4, '*'), "abcd");
    EXPECT_EQ(StrPadC(S(""), 3, '*'), "***");
    EXPECT_EQ(StrPadC(S("abc"), 3, '*'), "abc");
    EXPECT_EQ(StrPadC(S(""), 255, '*'), Rep(255, '*'));
}

TEST(Strip, LeftRightBoth) {
    // The zero-byte rows need explicit lengths in the expected values as well. An empty text with
    // a zero strip character must be settled by its length, since there is no byte to compare.
    struct Case {
        std::string_view text;
        char ch;
        std::string_view left, right, both;
    };
    const Case cases[] = {
        {"  a  ", ' ', "a  ", "  a", "a"},
        {"xxx", 'x', "", "", ""},
        {"", '\0', "", "", ""},
        {std::string_view("\0a\0\0", 4), '\0', std::string_view("a\0\0", 3), std::string_view("\0a", 2), "a"},
        {"abc", ' ', "abc", "abc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrStripL(S(c.text), c.ch), c.left) << c.text;
        EXPECT_EQ(StrStripR(S(c.text), c.ch), c.right) << c.text;
        EXPECT_EQ(StrStripB(S(c.text), c.ch), c.both) << c.text;
    }
}

TEST(StrResize, BackToLastBlank) {
    // The cut falls after the last blank, which stays in the result. A text without any blank
    // therefore becomes empty instead of being kept whole.
    EXPECT_EQ(StrResize(S("hello wor")), "hello ");
    EXPECT_EQ(StrResize(S("hello ")), "hello ");
    EXPECT_EQ(StrResize(S("hello")), "");
    EXPECT_EQ(StrResize(S("")), "");
}

// ---- Words and wrapping -------------------------------------------------

TEST(StrWordCount, BlankAndOtherSeparators) {
    // The blank has its own rule: leading blanks are skipped and a run counts once, yet a trailing
    // blank adds one, so "one two " gives 3. With other separators each one divides two fields,
    // empty ones included: "a;;b" gives 3 and ";" gives 2. Empty text gives 0 in both cases.
    struct Case {
        std::string_view text;
        char ch;
        int count;
    };
    const Case cases[] = {
        {"", ' ', 0},         {"", ';', 0},     {"   ", ' ', 0},  {"  one two", ' ', 2}, {"one  two", ' ', 2},
        {"one two ", ' ', 3}, {"a b ", ' ', 3}, {"a;;b", ';', 3}, {";a", ';', 2},        {"abc", ';', 1},
        {"a;b;", ';', 3},     {";", ';', 2},    {" ; ", ';', 2},  {"\ta\tb", '\t', 3},   {"one", ' ', 1},
    };
    for (const Case& c : cases) EXPECT_EQ(StrWordCount(S(c.text), c.ch), c.count) << '"' << c.text << '"';
}

TEST(StrWordCount, CountWrapsAt256) {
    // The count is kept in eight bits, so 0 can stand for 256 fields as well as for no words.
    EXPECT_EQ(StrWordCount(S(Rep(255, ';')), ';'), 0);  // 256 fields
    EXPECT_EQ(StrWordCount(S(Rep(254, ';')), ';'), 255);
    EXPECT_EQ(StrWordCount(S(Rep(255, ' ')), ' '), 0);  // blanks only: no word
    std::string words;
    for (int i = 0; i < 127; ++i) words += "a ";
    EXPECT_EQ(StrWordCount(S(words), ' '), 128);  // the trailing blank counts
}

// Field 0 acts as field 1, and a number past the last field gives an empty text. So does field 1
// of a text without a separator: "abc" is not returned as its own only field. Empty fields count
// for ";", while runs of blanks collapse.
TEST(StrWordGet, Fields) {
    // The table holds string_views, so this string has to live as long as the loop that reads
    // them.
    const std::string semis = Rep(255, ';');
    struct Case {
        // Kept as int so that a failure prints a number; a std::uint8_t would be streamed as a
        // character. The cast happens at the call.
        int num;
        std::string_view text;
        char ch;
        std::string_view word;
    };
    const Case cases[] = {
        {2, "a;b;c", ';', "b"},
        {3, "a;;c", ';', "c"},
        {2, "a;;c", ';', ""},
        {1, "abc", ';', ""},  // no separator at all
        {1, "abc;", ';', "abc"},
        {4, "a;b", ';', ""},
        {0, "a;b", ';', "a"},
        {1, ";a", ';', ""},
        {2, ";a", ';', "a"},
        {2, "  one   two  ", ' ', "two"},
        {1, "  one   two  ", ' ', "one"},
        {3, "  one   two  ", ' ', ""},
        {1, "   ", ' ', ""},
        {255, semis, ';', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrWordGet(static_cast<std::uint8_t>(c.num), S(c.text), c.ch), c.word)
            << c.num << " of \"" << c.text << '"';
}

TEST(StrWordGet, LastOfManyFields) {
    // 254 separators make 255 fields, the highest number an 8-bit argument can ask for.
    std::string fields = Rep(254, ';') + "z";
    EXPECT_EQ(StrWordGet(255, S(fields), ';'), "z");
    EXPECT_EQ(StrWordGet(254, S(fields), ';'), "");
}

TEST(StrWordPos, Starts) {
    // Numbering differs from StrWordGet. Empty fields are passed over, so word 2 of "a;;b" starts
    // at 4, where StrWordGet would return the empty field. Leading blanks use up a number: word 2
    // of "  one two" is at 3, the start of "one". A number past the end gives the last start
    // reached, or the position just after a trailing separator.
    struct Case {
        int num;
        std::string_view text;
        char ch;
        int pos;
    };
    const Case cases[] = {
        {1, "a;b", ';', 1},       {2, "a;;b", ';', 4},         {3, "a;;b", ';', 4}, {2, "abc", ';', 1},
        {2, "a;", ';', 3},        {3, "a;;", ';', 4},          {0, "a;b", ';', 1},  {2, ";a", ';', 2},
        {2, "  one two", ' ', 3}, {3, "one   two x", ' ', 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrWordPos(static_cast<std::uint8_t>(c.num), S(c.text), c.ch), c.pos)
            << c.num << " of \"" << c.text << '"';
}

TEST(StrWordPos, PositionWrapsAt256) {
    // The second word would start just past the 255th byte.
    EXPECT_EQ(StrWordPos(2, S("a" + Rep(254, ';')), ';'), 0);
    EXPECT_EQ(StrWordPos(2, S("a" + Rep(253, ';') + "b"), ';'), 255);
}

TEST(StrWordBetween, Cases) {
    EXPECT_EQ(StrWordBetween(S("x=1;"), S("="), S(";")), "1");
    // The end mark counts from its first place in the whole text, not from after the start mark.
    // Here "]" stands before "[", and in "'q'" both searches meet the same quote, so the result is
    // empty.
    EXPECT_EQ(StrWordBetween(S("a]b[c"), S("["), S("]")), "");
    EXPECT_EQ(StrWordBetween(S("'q'"), S("'"), S("'")), "");
    // Failure is reported as ordinary text, which a caller cannot tell from a passage that really
    // reads "not found".
    EXPECT_EQ(StrWordBetween(S("abc"), S("x"), S("c")), "not found");
    EXPECT_EQ(StrWordBetween(S("abc"), S(""), S("c")), "not found");
    EXPECT_EQ(StrWordBetween(S("<<in>>"), S("<<"), S(">>")), "in");
    EXPECT_EQ(StrWordBetween(S("aXb"), S("x"), S("b")), "not found");  // case matters
}

TEST(Wrap, Lines) {
    // Wrap returns one line and removes it from the variable passed in, so repeated calls consume
    // the text. "world" would end exactly at 11, but the last blank within the first 11 bytes is
    // at 6, so the cut falls there and the blank stays on the line.
    ShortString st = S("hello world foo");
    EXPECT_EQ(Wrap(st, 11, false), "hello ");
    EXPECT_EQ(st, "world foo");
    EXPECT_EQ(Wrap(st, 11, false), "world foo");
    EXPECT_EQ(st, "");

    // Without a blank inside the width the word is split at the width itself.
    st = S("abcdefghij");
    EXPECT_EQ(Wrap(st, 4, false), "abcd");
    EXPECT_EQ(st, "efghij");

    // Width 0 takes nothing off the text, so a caller looping until the text is empty would not
    // finish.
    st = S("abc def");
    EXPECT_EQ(Wrap(st, 0, true), "");
    EXPECT_EQ(st, "abc def");

    // A short text is never justified.
    st = S("a b");
    EXPECT_EQ(Wrap(st, 10, true), "a b");
    EXPECT_EQ(st, "");
}

TEST(Wrap, Justified) {
    // A string, not a char, because adding a char to a literal moves the pointer instead of
    // joining text.
    const std::string ss(1, SoftSpace);
    ShortString st = S("The cat sat. On the mat it lay.");
    // The first 20 bytes end in a blank. Dropping it leaves 19, so one soft space is missing, and
    // it goes to the blank after the full stop.
    ShortString line = Wrap(st, 20, true);
    EXPECT_EQ(line, "The cat sat. " + ss + "On the");
    EXPECT_EQ(line.size(), 20);
    EXPECT_EQ(st, "mat it lay.");

    st = S("aa bb cc dd");
    EXPECT_EQ(Wrap(st, 8, true), "aa " + Rep(3, SoftSpace) + "bb");
    EXPECT_EQ(st, "cc dd");
}

TEST(JustifiedStr, Passes) {
    const std::string ss(1, SoftSpace);
    // Each pass gives each blank one byte; the first blanks of the last pass
    // get one more.
    EXPECT_EQ(JustifiedStr(S("a b c"), 8), "a " + ss + ss + "b " + ss + "c");
    // Starting at the first full stop: the blank before it is reached last.
    EXPECT_EQ(JustifiedStr(S("a b. c d"), 10), "a b. " + ss + "c " + ss + "d");
    // Only one trailing blank is dropped; the one left takes the widening.
    EXPECT_EQ(JustifiedStr(S("  ab  "), 10), "ab " + Rep(7, SoftSpace));
    // A full stop as the last character does not count as a start.
    EXPECT_EQ(JustifiedStr(S("a b c."), 7), "a " + ss + "b c.");
    // No blank means nowhere to add fill, so the text must come back short rather than keep the
    // widening loop running.
    EXPECT_EQ(JustifiedStr(S("abc"), 10), "abc");
    EXPECT_EQ(JustifiedStr(S(""), 10), "");
    EXPECT_EQ(JustifiedStr(S(" a b "), 3), "a b");
}

TEST(JustifiedStr, LineLongerThanWidthEndsUnchanged) {
    // Trimming the leading blank leaves 11 bytes, still over 5, and then the text returns with
    // that blank in place.
    EXPECT_EQ(JustifiedStr(S(" abc def ghi"), 5), " abc def ghi");
    EXPECT_EQ(JustifiedStr(S(Rep(100, 'a') + " " + Rep(154, 'b')), 0), Rep(100, 'a') + " " + Rep(154, 'b'));
    // Trimming alone can bring it to the width.
    EXPECT_EQ(JustifiedStr(S("  abc d "), 5), "abc d");
}

TEST(JustifiedStr, FillsAFullLine) {
    ShortString j = JustifiedStr(S("a b"), 255);
    EXPECT_EQ(j.size(), 255);
    EXPECT_EQ(j, "a " + Rep(252, SoftSpace) + "b");
}

TEST(StrWrap, Splits) {
    ShortString a = S("hello big world"), b = S("junk");
    // The blanks are at 6 and 10. Only a blank below the wrap position counts, so 10 is passed
    // over and the split is at 6, which is also the return value. That blank goes into neither
    // part.
    EXPECT_EQ(StrWrap(a, b, 10), 6);
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b, "big world");

    a = S("hello big world");
    b = S("junk");
    // A result of 0 means no split: the first text stays whole and the second is cleared, which
    // its "junk" start value makes visible.
    EXPECT_EQ(StrWrap(a, b, 20), 0);  // shorter than the wrap position
    EXPECT_EQ(a, "hello big world");
    EXPECT_EQ(b, "");

    a = S("helloworld");
    b = S("junk");
    EXPECT_EQ(StrWrap(a, b, 5), 0);
    EXPECT_EQ(a, "helloworld");
    EXPECT_EQ(b, "");

    a = S("ab cdefgh");
    b = S("junk");
    EXPECT_EQ(StrWrap(a, b, 3), 0);  // the only blank is not below 3
    EXPECT_EQ(a, "ab cdefgh");
    EXPECT_EQ(b, "");

    a = S(Rep(254, 'x') + " ");
    EXPECT_EQ(StrWrap(a, b, 255), 0);  // the blank at 255 is not below 255
    a = S(Rep(253, 'x') + " y");
    EXPECT_EQ(StrWrap(a, b, 255), 254);
    EXPECT_EQ(a, Rep(253, 'x'));
    EXPECT_EQ(b, "y");
}

// ---- Number and text conversion -----------------------------------------

TEST(StrZero, TwoCharacters) {
    // The number is filled with a zero up to two characters, then cut to its first two, sign
    // included: 123 becomes "12" and -15 becomes "-1".
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "00"}, {7, "07"}, {42, "42"}, {99, "99"}, {123, "12"}, {-5, "-5"}, {-15, "-1"}, {INT32_MIN, "-2"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(StrZero(n), text) << n;
}

TEST(Real2Str, FieldOfTenAndRounding) {
    // Ten is a minimum width: "1.50" gets six blanks in front, while a longer number runs over.
    struct Case {
        double value;
        int decimals;
        std::string_view text;
    };
    const Case cases[] = {
        {1.5, 2, "      1.50"},
        {1.5, 0, "         2"},
        {-1.25, 1, "      -1.3"},
        {12345678901.5, 0, "12345678902"},  // longer than the field: not cut
        {0, 0, "         0"},
        {0, 3, "     0.000"},
        {123.456, 5, " 123.45600"},
        {1e20, 0, "100000000000000000000"},
        {1.5e-10, 12, "0.000000000150"},
        {-7, 0, "        -7"},
        // Ties go away from zero (printf would give 0, 2, 0.12).
        {0.5, 0, "         1"},
        {-0.5, 0, "        -1"},
        {2.5, 0, "         3"},
        {-2.5, 0, "        -3"},
        {0.125, 2, "      0.13"},
        {-0.125, 2, "     -0.13"},
        // The carry runs through every kept digit.
        {9.995, 2, "     10.00"},
        {99.5, 0, "       100"},
        {-0.96, 1, "      -1.0"},
        // Below half of the last kept digit.
        {0.001, 2, "      0.00"},
        {1.449, 1, "       1.4"},
        // The sign follows the value before rounding; -0.0 is not negative.
        {-0.001, 2, "     -0.00"},
        {-0.0, 2, "      0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Real2Str(c.value, static_cast<std::uint8_t>(c.decimals)), c.text)
            << c.value << " with " << c.decimals;
}

TEST(Real2Str, RoundsTheShortestDecimalDigits) {
    // 2.675 and 1.005 are stored slightly below the written value; the rule
    // sees the digits "2.675" and "1.005", so they round up.
    EXPECT_EQ(Real2Str(2.675, 2), "      2.68");
    EXPECT_EQ(Real2Str(-2.675, 2), "     -2.68");
    EXPECT_EQ(Real2Str(1.005, 2), "      1.01");
    // 0.1 + 0.2 is 0.30000000000000004 in shortest digits: not a tie.
    EXPECT_EQ(Real2Str(0.1 + 0.2, 16), "0.3000000000000000");
    // The 4 is the seventeenth decimal: kept here, and rounded away as below half when sixteen are
    // asked for.
    EXPECT_EQ(Real2Str(0.1 + 0.2, 17), "0.30000000000000004");
}

TEST(Real2Str, ExtremesStayWithin255) {
    EXPECT_EQ(Real2Str(1.0, 255), "1." + Rep(253, '0'));
    // The text has 301 digits and is cut on the right without any mark, so what remains reads as a
    // smaller number.
    EXPECT_EQ(Real2Str(1e300, 2), "1" + Rep(254, '0'));
    ShortString big = Real2Str(-1.7976931348623157e308, 255);
    EXPECT_EQ(big.size(), 255);
    EXPECT_EQ(big.Copy(1, 6), "-17976");
    // The first digit other than zero stands at decimal 324, far beyond the 253 that fit after
    // "0.".
    EXPECT_EQ(Real2Str(5e-324, 255), "0." + Rep(253, '0'));
    EXPECT_EQ(Real2Str(9.5, 255).Copy(1, 4), "9.50");
}

TEST(StrComma, Groups) {
    // The sign must stay out of the grouping: counting it as a digit would put a comma right after
    // the minus in -123456.
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {-123, "-123"},
        {1234, "1,234"},
        {123456, "123,456"},
        {-123456, "-123,456"},
        {1234567, "1,234,567"},
        {INT32_MAX, "2,147,483,647"},
        {INT32_MIN, "-2,147,483,648"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(StrComma(n), text) << n;
}

TEST(Hex, Int2HexAndByte2Hex) {
    EXPECT_EQ(Int2Hex(255, 4), "00ff");
    EXPECT_EQ(Int2Hex(0, 2), "00");
    EXPECT_EQ(Int2Hex(0, 0), "");
    // Negative values show their 32-bit two's complement pattern; a width above 8 adds zeros
    // instead of repeating the sign.
    EXPECT_EQ(Int2Hex(-1, 8), "ffffffff");
    EXPECT_EQ(Int2Hex(INT32_MIN, 8), "80000000");
    EXPECT_EQ(Int2Hex(0xABC, 12), "000000000abc");
    EXPECT_EQ(Byte2Hex(0), "00");
    EXPECT_EQ(Byte2Hex(255), "ff");
    EXPECT_EQ(Byte2Hex(10), "0a");
    EXPECT_EQ(Byte2Hex(31), "1f");
    EXPECT_EQ(std::string_view(HexChars, 16), "0123456789abcdef");
}

TEST(Hex, Int2HexWithTooNarrowAFieldKeepsTheLowDigits) {
    // Too narrow a field drops the high digits without notice, unlike Real2Str, which runs past
    // its field.
    EXPECT_EQ(Int2Hex(0x12345678, 4), "5678");
    EXPECT_EQ(Int2Hex(0xABC, 1), "c");
    EXPECT_EQ(Int2Hex(255, 0), "");
    EXPECT_EQ(Int2Hex(-1, 2), "ff");
}

TEST(StrYN, ThreeCharacters) {
    EXPECT_EQ(StrYN(true), "Yes");
    // The trailing blank keeps both answers equally wide for use in columns.
    EXPECT_EQ(StrYN(false), "No ");
}

TEST(Size2Str, Units) {
    // A unit changes only above its limit: 1000 stays in bytes, 1001 is "1K". Halves round up, so
    // 2500 gives 3K, and 999600 gives 1000K rather than moving on to M. Negative values stay in
    // bytes and are cut to five characters, so -12345 loses its last digit and each result is six
    // wide.
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "    0b"},       {999, "  999b"},        {1000, " 1000b"},       {1001, "    1K"},
        {1500, "    2K"},    {2500, "    3K"},       {999600, " 1000K"},     {1000000, " 1000K"},
        {1000001, "    1M"}, {1000000000, " 1000M"}, {1000000001, "    1G"}, {2147483647, "    2G"},
        {-1, "   -1b"},      {-12345, "-1234b"},     {INT32_MIN, "-2147b"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(Size2Str(n), text) << n;
}

// Blanks on both sides are removed before the check, which Str2Int does not do: "42 " passes here
// but converts to 0. The range is also wider: 99999999999 is accepted and 2^63 is not, so a yes
// does not promise a value that fits 32 bits.
TEST(IsNumber, StripsBlanksOnly) {
    const std::pair<std::string_view, bool> cases[] = {
        {"  42 ", true},       {"4 2", false},
        {"$1F", true},         {"", false},
        {"   ", false},        {"-", false},
        {"\t42", true},        {"42\t", false},
        {"99999999999", true}, {"9223372036854775808", false},
        {"0", true},           {"x", false},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(IsNumber(S(text)), result) << '"' << text << '"';
}

TEST(StrToIntDef, DefaultOnlyForMalformedText) {
    // The default stands in for malformed text alone. A number too large wraps as in Str2Int, so
    // 4294967296 gives 0 and not the default.
    struct Case {
        std::string_view text;
        std::int32_t def, result;
    };
    const Case cases[] = {
        {"17", 5, 17},  {"x", 5, 5},          {"", 5, 5},       {"17 ", 5, 5}, {"0", 5, 0},
        {" 17", 5, 17}, {"4294967296", 5, 0}, {"-$10", 5, -16}, {"$", -1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToIntDef(S(c.text), c.def), c.result) << '"' << c.text << '"';
}

TEST(StrWide2Str, RawBuffer) {
    const char buf[] = {'a', 'b', '\0', 'c', 'd'};
    // The copy ends at whichever comes first: the zero byte, the given width or the end of the
    // buffer.
    EXPECT_EQ(StrWide2Str(buf, 5), "ab");
    EXPECT_EQ(StrWide2Str(buf, 2), "ab");
    EXPECT_EQ(StrWide2Str(buf, 1), "a");
    EXPECT_EQ(StrWide2Str(buf, 0), "");
    const char dollar[] = {'$', 'x'};  // the first byte is data, not a length
    EXPECT_EQ(StrWide2Str(dollar, 2), "$x");
    std::vector<char> wide(300, 'w');
    EXPECT_EQ(StrWide2Str(wide, 255), Rep(255, 'w'));
}

TEST(StrWide2Str, NeverReadsPastTheBuffer) {
    // Exactly three bytes on the heap, none of them 0: a read past them would
    // be caught by the address sanitizer.
    std::vector<char> three = {'a', 'b', 'c'};
    EXPECT_EQ(StrWide2Str(three, 255), "abc");
    EXPECT_EQ(StrWide2Str(std::span<const char>(), 10), "");
}

TEST(CharsToStr, UpToZeroOrTheEnd) {
    const char chars[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(CharsToStr(chars, 4), "ab");
    // 0xFF must pass as data; only the zero byte ends the text, in the byte form as in the
    // character form.
    const std::uint8_t bytes[] = {0x41, 0xFF, 0x00, 0x42};
    EXPECT_EQ(CharsToStr(bytes, 4), "A\xFF");
    std::vector<char> full(300, 'c');
    EXPECT_EQ(CharsToStr(full, 300), Rep(255, 'c'));
    std::vector<std::uint8_t> full_bytes(300, 'd');
    EXPECT_EQ(CharsToStr(full_bytes, 300), Rep(255, 'd'));
    // A string literal reaches the character form; its own 0 ends it.
    EXPECT_EQ(CharsToStr("lit", 0), "lit");
}

TEST(CharsToStr, LenHasNoEffectAndTheArrayBoundsTheScan) {
    std::vector<char> no_zero = {'x', 'y', 'z'};
    std::vector<std::uint8_t> no_zero_bytes = {'x', 'y', 'z'};
    // The lengths lie below, at and above the real size of 3, yet the result is the same; a caller
    // who wants less has to pass a shorter array.
    for (std::int32_t len : {-7, 0, 1, 3, 1000, INT32_MAX}) {
        EXPECT_EQ(CharsToStr(no_zero, len), "xyz") << len;
        EXPECT_EQ(CharsToStr(no_zero_bytes, len), "xyz") << len;
    }
}

// ---- Pipe and display-code texts ----------------------------------------

TEST(StrStripPipe, ColourCodesOnly) {
    // A code is "|" plus two bytes that Str2Int reads as 1 to 23, or exactly "00"; hence "$1",
    // "&7" and " 5" count too, while "ab" reads as 0 and stays. After a refusal the two bytes are
    // kept along with the "|", so in "||15a" the second "|" does not start a code.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"|15Hello |00World", "Hello World"},
        {"|24x", "|24x"},
        {"|$1a", "a"},
        {"|ab", "|ab"},
        {"|-1x", "|-1x"},
        {"a|", "a|"},
        {"|1", "|1"},
        {"|23x", "x"},
        {"|&7x", "x"},
        {"| 5x", "x"},
        {"|0x", "|0x"},  // "0x" reads as 0, and is not "00"
        {"||15a", "||15a"},
        {"ab|15", "ab"},
        {"ab|CL", "ab|CL"},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(StrStripPipe(S(text)), result) << text;
}

TEST(StrStripPipe, FullTextIsWalkedToItsEnd) {
    // The code fills bytes 253 to 255. An 8-bit position stepping past it would wrap to the start
    // and walk the text again.
    EXPECT_EQ(StrStripPipe(S(Rep(252, 'a') + "|07")), Rep(252, 'a'));
    EXPECT_EQ(StrStripPipe(S(Rep(254, 'a') + "|")), Rep(254, 'a') + "|");
    std::string codes;
    for (int i = 0; i < 85; ++i) codes += "|15";
    EXPECT_EQ(StrStripPipe(S(codes)), "");
}

TEST(Byte2Pipe, Attributes) {
    // The low four bits give the first code and the high four bits plus 16 the second: 0x1F gives
    // 15 and 1 + 16 = 17. High values from 8 up give codes of 24 and more, which StrStripPipe
    // leaves in the text.
    const std::pair<int, std::string_view> cases[] = {
        {0x1F, "|15|17"}, {0x07, "|07|16"}, {0x8F, "|15|24"}, {0xF0, "|00|31"}, {0x00, "|00|16"},
    };
    for (const auto& [b, text] : cases) EXPECT_EQ(Byte2Pipe(static_cast<std::uint8_t>(b)), text) << b;
}

TEST(StrStripMCI, EveryCode) {
    // Here any two bytes after "|" form a code, and an incomplete one at the end goes as well:
    // "abc|1" becomes "abc". In "||ab" the first "|" takes the second with it, leaving "b".
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a|CLb|15c", "abc"}, {"ab|", "ab"},     {"|a", ""},         {"||ab", "b"},
        {"abc|1", "abc"},     {"abc|15", "abc"}, {"plain", "plain"},
    };
    for (const auto& [text, result] : cases) EXPECT_EQ(StrStripMCI(S(text)), result) << text;
    EXPECT_EQ(StrStripMCI(S(Rep(254, 'a') + "|")), Rep(254, 'a'));
}

TEST(StrMCILen, VisibleLength) {
    // An incomplete code at the end counts as visible, so "ab|1" has length 4 although StrStripMCI
    // would leave two bytes. The two must not be used in place of each other.
    const std::pair<std::string_view, int> cases[] = {
        {"|15Hello|", 6}, {"a|b", 3},   {"|ab|cd", 0}, {"", 0},
        {"ab|1", 4},      {"ab|12", 2}, {"|12|", 1},   {"|CLx", 1},
    };
    for (const auto& [text, len] : cases) EXPECT_EQ(StrMCILen(S(text)), len) << text;
    EXPECT_EQ(StrMCILen(S(Rep(255, 'x'))), 255);
    EXPECT_EQ(StrMCILen(S(Rep(252, 'x') + "|15")), 252);
}

TEST(StrFMCILen, FieldWidthWrapsAt256) {
    // The field grows by the bytes its codes occupy: 10 visible columns plus 3 give 13. Text wider
    // than the field does not widen it.
    EXPECT_EQ(StrFMCILen(S("|15Hello"), 10), 13);
    EXPECT_EQ(StrFMCILen(S("Hello"), 3), 3);
    EXPECT_EQ(StrFMCILen(S(""), 255), 255);
    // A code at the end takes its bytes; a "|" with fewer than two after it
    // is visible and adds nothing.
    EXPECT_EQ(StrFMCILen(S("Hello|15"), 5), 8);
    EXPECT_EQ(StrFMCILen(S("Hello|1"), 5), 5);
    EXPECT_EQ(StrFMCILen(S("Hello|"), 5), 5);
    // 255 visible columns plus three bytes of code: 258, kept 8-bit.
    EXPECT_EQ(StrFMCILen(S("|15" + Rep(252, 'a')), 255), 2);
}

TEST(Button, Labels) {
    const std::string pre = std::string("|00|23") + static_cast<char>(221);
    const std::string post = std::string(1, static_cast<char>(222)) + "|07|16";
    EXPECT_EQ(Button(S("Quit")), pre + "Q" + post + "uit");
    EXPECT_EQ(Button(S("Quit")).size(), 18);
    EXPECT_EQ(Button(S("Q")), pre + "Q" + post);
    // The frame takes 14 bytes, which leaves room for 241 of the 255 label bytes: one inside the
    // frame and 240 after it.
    EXPECT_EQ(Button(S(Rep(255, 'L'))), pre + "L" + post + Rep(240, 'L'));
}

TEST(Button, EmptyLabelShowsABlank) {
    const std::string pre = std::string("|00|23") + static_cast<char>(221);
    const std::string post = std::string(1, static_cast<char>(222)) + "|07|16";
    ShortString b = Button(ShortString());
    // A blank takes the place of the missing first letter, so the frame keeps its width of 15
    // bytes.
    EXPECT_EQ(b, pre + " " + post);
    EXPECT_EQ(b.size(), 15);
}

}  // namespace
