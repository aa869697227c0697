/*
 * Pins down the limits of ShortString: it holds at most 255 bytes, counts positions from 1 and
 * treats byte 0 as data. Growth beyond the limit is cut without an error, and positions outside
 * the text have a defined result in each operation.
 */
#include "short_string.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShortString, AssignCutsAt255) {
    std::string long_text(300, 'x');
    ShortString s(long_text);
    EXPECT_EQ(s.size(), 255);
    EXPECT_EQ(s.view(), std::string(255, 'x'));
}

TEST(ShortString, ByteZeroIsData) {
    ShortString s(std::string_view("a\0b", 3));
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(s.Byte(1), 0);
    EXPECT_EQ(s.Pos('b'), 3);
}

TEST(ShortString, AppendCutsAt255) {
    ShortString s(std::string(250, 'a'));
    // 250 + 9 bytes would make 259, so only the first five of the nine fit.
    s += "bcdefghij";
    EXPECT_EQ(s.size(), 255);
    EXPECT_EQ(s.view().substr(250), "bcdef");
    s += 'z';
    EXPECT_EQ(s.size(), 255);
    EXPECT_EQ(s.back(), 'f');
    EXPECT_EQ((s + s).size(), 255);
}

TEST(ShortString, InsertCutsFromTheEnd) {
    ShortString s(std::string(254, 'a') + "Z");
    // The string is already full, so three new bytes push the last three, "aaZ", off the end.
    s.Insert("xyz", 2);
    EXPECT_EQ(s.size(), 255);
    EXPECT_EQ(s.view().substr(0, 5), "axyza");
    EXPECT_EQ(s.back(), 'a');  // the final "Z" fell off
    ShortString t("ab"_ss);
    t.Insert("12", 0);  // below 1 counts as 1
    EXPECT_EQ(t, "12ab");
    t.Insert("!", 99);  // past the end appends
    EXPECT_EQ(t, "12ab!");
}

TEST(ShortString, OneBasedHelpers) {
    ShortString s("hello world"_ss);
    EXPECT_EQ(s.Pos("o"), 5);
    EXPECT_EQ(s.Pos("o", 6), 8);
    EXPECT_EQ(s.Pos("zz"), 0);
    EXPECT_EQ(s.Pos(""), 0);
    EXPECT_EQ(s.Copy(7, 5), "world");
    EXPECT_EQ(s.Copy(7, 100), "world");
    // Position 0 counts as 1 and the count stays whole, giving two bytes, not one.
    EXPECT_EQ(s.Copy(0, 2), "he");
    EXPECT_EQ(s.Copy(12, 1), "");
    s.Delete(6, 100);
    EXPECT_EQ(s, "hello");
    // Unlike Copy and Insert, Delete does not raise position 0 to 1; it removes nothing.
    s.Delete(0, 1);
    EXPECT_EQ(s, "hello");
    s.Delete(1, 1);
    EXPECT_EQ(s, "ello");
}

TEST(ShortString, OrderIsUnsignedBytewise) {
    // 0xE0 is 224 unsigned but -32 as a signed char, which would sort before "a" (97).
    ShortString lo("a"_ss), hi(std::string_view("\xE0", 1));
    EXPECT_LT(lo, hi);
    EXPECT_LT("ab"_ss, "abc"_ss);
    EXPECT_EQ("abc"_ss, "abc"_ss);
}

TEST(ShortString, SetLengthZeroFillsGrowth) {
    ShortString s("ab"_ss);
    s.SetLength(4);
    EXPECT_EQ(s.view(), std::string_view("ab\0\0", 4));
    s.SetLength(999);
    EXPECT_EQ(s.size(), 255);
    s.SetLength(-1);
    EXPECT_TRUE(s.empty());
}

}  // namespace
