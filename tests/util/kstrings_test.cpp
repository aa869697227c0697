#include "kstrings.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

using namespace kstrings;

namespace {

ShortString S(std::string_view v) { return ShortString(v); }
std::string Rep(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

// ---- Basics -------------------------------------------------------------

TEST(Str2Int, Table) {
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
    for (const Case& c : cases) EXPECT_EQ(Str2Int(S(c.text)), c.value) << '"' << c.text << '"';
}

TEST(Int2Str, Values) {
    EXPECT_EQ(Int2Str(0), "0");
    EXPECT_EQ(Int2Str(-5), "-5");
    EXPECT_EQ(Int2Str(42), "42");
    EXPECT_EQ(Int2Str(INT32_MAX), "2147483647");
    EXPECT_EQ(Int2Str(INT32_MIN), "-2147483648");
}

TEST(Upper, AsciiOnly) {
    EXPECT_EQ(Upper(S("abc{xyz}")), "ABC{XYZ}");
    std::string high;
    for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
    EXPECT_EQ(Upper(S(high)), high);
    EXPECT_EQ(Upper(S("`az{AZ@")), "`AZ{AZ@");
}

TEST(StrRep, Counts) {
    EXPECT_EQ(StrRep('-', 0), "");
    EXPECT_EQ(StrRep(' ', 255), Rep(255, ' '));
    EXPECT_EQ(StrRep('x', 3), "xxx");
}

TEST(StrPadR, CutsOrFills) {
    EXPECT_EQ(StrPadR(S("abcdef"), 3, ' '), "abc");
    EXPECT_EQ(StrPadR(S("ab"), 5, '.'), "ab...");
    EXPECT_EQ(StrPadR(S(""), 0, ' '), "");
    EXPECT_EQ(StrPadR(S("ab"), 255, '.'), "ab" + Rep(253, '.'));
}

// ---- Case, width, trimming and search -----------------------------------

TEST(CIPos, FirstOccurrenceWithoutCase) {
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
    struct Case {
        std::string_view line, old_text, new_text, result;
    };
    const Case cases[] = {
        {"ABab", "ab", "X", "XX"},
        {"abc", "b", "xBx", "abc"},  // the new text holds the old one
        {"abbb", "ab", "a", "a"},    // every search starts again at 1
        {"abc", "", "X", "abc"},
        {"dd/mm/yyyy", "yyyy", "2024", "dd/mm/2024"},
        {"aXb", "x", "yy", "ayyb"},  // ANew keeps its own case
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replace(S(c.line), S(c.old_text), S(c.new_text)), c.result) << c.line;
}

TEST(Replace, LongChainsOfRematchesSettle) {
    // "ab" -> "ba" walks each "b" to the front one step per round: 127 * 128
    // rounds, all of them real work.
    std::string line = Rep(127, 'a') + Rep(128, 'b');
    EXPECT_EQ(Replace(S(line), S("ab"), S("ba")), Rep(128, 'b') + Rep(127, 'a'));
}

TEST(Replace, GrowthIsCutAt255) {
    // Every "a" of a full text doubles; the text keeps its first 255 bytes.
    std::string line = Rep(200, 'a') + "xyz" + Rep(52, 'c');
    ShortString r = Replace(S(line), S("a"), S("bb"));
    EXPECT_EQ(r.size(), 255);
    EXPECT_EQ(r, Rep(255, 'b'));
    // A replacement near the end loses the end of the new text.
    r = Replace(S(Rep(254, '.') + "X"), S("x"), S("123"));
    EXPECT_EQ(r, Rep(254, '.') + "1");
}

TEST(PadLeftRight, FillAndCut) {
    EXPECT_EQ(PadLeft(S("7"), '0', 3), "007");
    EXPECT_EQ(PadLeft(S("abcdef"), ' ', 3), "abc");
    EXPECT_EQ(PadLeft(S("abc"), ' ', 0), "");
    EXPECT_EQ(PadLeft(S("abc"), ' ', -5), "");
    EXPECT_EQ(PadRight(S("ab"), '.', 5), "ab...");
    EXPECT_EQ(PadRight(S("abcdef"), '.', 3), "abc");
    EXPECT_EQ(PadRight(S("abc"), '.', INT32_MIN), "");
    EXPECT_EQ(PadLeft(S("x"), '.', 255), Rep(254, '.') + "x");
}

TEST(PadLeftRight, WidthAbove255IsTaken255) {
    for (std::int32_t w : {256, 1000, INT32_MAX}) {
        EXPECT_EQ(PadLeft(S("x"), '.', w), Rep(254, '.') + "x") << w;
        EXPECT_EQ(PadRight(S("x"), '.', w), "x" + Rep(254, '.')) << w;
        EXPECT_EQ(PadLeft(S(Rep(255, 'z')), '.', w), Rep(255, 'z')) << w;
    }
}

TEST(StrPadL, RightAligned) {
    EXPECT_EQ(StrPadL(S("abc"), 5, '*'), "**abc");
    EXPECT_EQ(StrPadL(S("abcdef"), 3, '*'), "abc");
    EXPECT_EQ(StrPadL(S("abc"), 3, '*'), "abc");
    EXPECT_EQ(StrPadL(S("abc"), 0, '*'), "");
    EXPECT_EQ(StrPadL(S("abc"), 255, '*'), Rep(252, '*') + "abc");
}

// ---- Number and text conversion -----------------------------------------

TEST(StrZero, TwoCharacters) {
    const std::pair<std::int32_t, std::string_view> cases[] = {
        {0, "00"}, {7, "07"}, {42, "42"}, {99, "99"}, {123, "12"}, {-5, "-5"}, {-15, "-1"},
        {INT32_MIN, "-2"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(StrZero(n), text) << n;
}

}  // namespace
