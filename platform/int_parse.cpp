#include "int_parse.hpp"

namespace platform {

namespace {

// The value of a digit character in any base up to 16, or 16 for a
// character that is no digit at all.
unsigned DigitValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 16;
}

}  // namespace

bool ParseInt32(const ShortString& s, std::int32_t* value) {
    *value = 0;
    const int n = s.size();
    int i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;

    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }

    unsigned base = 10;
    if (i < n) {
        char c = s[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        } else if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }

    // Base 10 is a signed 64-bit read, the other bases an unsigned one.
    const std::uint64_t limit = base != 10 ? UINT64_MAX
                                : negative ? std::uint64_t{1} << 63
                                           : (std::uint64_t{1} << 63) - 1;
    std::uint64_t magnitude = 0;
    int digits = 0;
    for (; i < n && s[i] != '\0'; ++i) {
        unsigned d = DigitValue(s.Byte(i));
        if (d >= base) return false;
        if (magnitude > (limit - d) / base) return false;
        magnitude = magnitude * base + d;
        ++digits;
    }
    if (digits == 0) return false;

    std::uint64_t v = negative ? std::uint64_t{0} - magnitude : magnitude;
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return true;
}

}  // namespace platform
