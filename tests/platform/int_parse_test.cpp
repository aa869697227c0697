/*
 * Checks platform::ParseInt32 against tables of texts, each paired with the number it must store
 * and the success flag it must return. The texts go in as ShortString, which carries a length, so
 * a byte 0 can sit in the middle. One table covers signs, base prefixes, wrapping and limits, the
 * next covers byte 0, and the last test fills the string to 255 bytes.
 */
#include "int_parse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// One row: the input, the number the output variable must hold afterwards, and the return value.
// Rows with ok false carry 0, since a failed read must overwrite the output too. A successful
// value is the low 32 bits of the number read, so 4294967297, which is 2^32 + 1, gives 1.
struct ParseCase {
    std::string_view text;
    std::int32_t value;
    bool ok;
};

// The reader's grammar, row by row: value and the "read without error" report.
const ParseCase kCases[] = {
    {"42", 42, true},
    {"  42", 42, true},
    {"\t 42", 42, true},
    {"+7", 7, true},
    {"-15", -15, true},
    {"007", 7, true},
    {"0", 0, true},
    {"-0", 0, true},
    {"$1F", 31, true},
    {"x1F", 31, true},
    {"X1f", 31, true},
    {"0x1f", 31, true},
    {"0X1F", 31, true},
    {"%101", 5, true},
    {"&17", 15, true},
    {"-$10", -16, true},
    {"-0x10", -16, true},
    {"4294967295", -1, true},
    {"2147483647", 2147483647, true},
    {"2147483648", INT32_MIN, true},
    {"-2147483648", INT32_MIN, true},
    {"4294967296", 0, true},
    {"4294967297", 1, true},
    {"$FFFFFFFF", -1, true},
    {"$100000005", 5, true},
    // Leading zeros do not count towards the magnitude.
    {"000000000000000000000000000042", 42, true},
    // The 64-bit magnitude limits: signed in base 10, unsigned elsewhere.
    {"9223372036854775807", -1, true},
    {"-9223372036854775808", 0, true},
    {"9223372036854775808", 0, false},
    {"-9223372036854775809", 0, false},
    {"18446744073709551615", 0, false},
    {"$FFFFFFFFFFFFFFFF", -1, true},
    {"-$FFFFFFFFFFFFFFFF", 1, true},
    {"$10000000000000000", 0, false},
    {"%1111111111111111111111111111111111111111111111111111111111111111", -1, true},
    {"%10000000000000000000000000000000000000000000000000000000000000000", 0, false},
    {"&1777777777777777777777", -1, true},
    {"&2000000000000000000000", 0, false},
    // Errors: nothing to read, or a character that is no digit of the base.
    {"", 0, false},
    {"-", 0, false},
    {"+", 0, false},
    {"$", 0, false},
    {"0x", 0, false},
    {"-x", 0, false},
    {"   ", 0, false},
    {"42 ", 0, false},
    {"4 2", 0, false},
    {"12a", 0, false},
    {"1F", 0, false},
    {"--5", 0, false},
    {"+-5", 0, false},
    {"- 5", 0, false},
    {"$-1", 0, false},
    {"$ 1", 0, false},
    {"0b101", 0, false},
    {"%102", 0, false},
    {"&8", 0, false},
    {"$G", 0, false},
    {"$0x1", 0, false},
    {"0$1", 0, false},
    {"\v42", 0, false},
};

TEST(ParseInt32, Table) {
    for (const ParseCase& c : kCases) {
        // No row expects 12345, so a call that leaves v untouched fails the value check, on errors
        // as well.
        std::int32_t v = 12345;
        bool ok = platform::ParseInt32(ShortString(c.text), &v);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    }
}

TEST(ParseInt32, ByteZeroEndsTheDigits) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the literal's full length; from a plain char pointer the text would end
    // at its first byte 0.
    const ParseCase cases[] = {
        {"12\0x"sv, 12, true},
        {"$1F\0zz"sv, 31, true},
        {"12\0"sv, 12, true},
        {"0\0"sv, 0, true},
        {"-7\0 9"sv, -7, true},
        // Nothing read before the byte 0.
        {"\0"sv, 0, false},
        {"  \0"sv, 0, false},
        {"-\0"sv, 0, false},
        {"$\0 1"sv, 0, false},
        // A bad character before the byte 0 still counts.
        {"1x\0"sv, 0, false},
    };
    for (const ParseCase& c : cases) {
        std::int32_t v = 12345;
        bool ok = platform::ParseInt32(ShortString(c.text), &v);
        EXPECT_EQ(ok, c.ok) << c.text.size() << " bytes";
        EXPECT_EQ(v, c.value) << c.text.size() << " bytes";
    }
}

TEST(ParseInt32, FullLengthTextOfZerosEndsWithoutError) {
    std::string zeros(255, '0');
    // The text is now 254 zeros and a 9; a parser that stopped one byte early would store 0.
    zeros.back() = '9';
    std::int32_t v = 0;
    EXPECT_TRUE(platform::ParseInt32(ShortString(zeros), &v));
    EXPECT_EQ(v, 9);
}

}  // namespace
