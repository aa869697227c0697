// The integer reader behind Str2Int and every caller that needs to know
// whether a text spelled a number at all.
#pragma once

#include <cstdint>

#include "short_string.hpp"

namespace platform {

// Reads `s` as an integer and stores the low 32 bits of the value in *value.
// Returns true when the text was read without error; on error *value is 0.
//
// Grammar, in order: leading blanks and tabs; one optional sign ("-" or "+");
// an optional base prefix ("$", "x", "X", "0x", "0X" for 16, "%" for 2, "&"
// for 8; otherwise 10, a leading "0" alone is not octal); then at least one
// digit of the base ("0"-"9", "A"-"F", "a"-"f") up to the end of the text or
// up to the first byte 0, which ends the digits. The magnitude may reach
// 2^63 - 1 in base 10 (2^63 with a minus sign) and 2^64 - 1 in the other
// bases; beyond that the text is an error. A minus sign negates the 64-bit
// value, and the low 32 bits are kept without any report.
bool ParseInt32(const ShortString& s, std::int32_t* value);

}  // namespace platform
