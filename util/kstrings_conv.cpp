// Number and text conversion.
#include <charconv>
#include <cmath>

#include "int_parse.hpp"
#include "kstrings.hpp"

namespace kstrings {

// Real2Str rounds the decimal digits of the shortest text that reads back as
// the same double (the digits the value was most likely written with), not
// the exact binary expansion: 2.675 is stored as 2.67499999..., yet
// Real2Str(2.675, 2) gives "2.68", as the written number suggests. On those
// digits the first dropped digit decides: 5 or more rounds away from zero.
// The sign follows the value before rounding: -0.001 with 2 decimals gives
// "-0.00", while -0.0 is not below zero and gives "0.00".
ShortString Real2Str(double R, std::uint8_t D) {
    ShortString text;
    char sci[40];
    if (!std::isfinite(R)) {
        auto res = std::to_chars(sci, sci + sizeof sci, R);
        text.Assign(std::string_view(sci, static_cast<std::size_t>(res.ptr - sci)));
    } else {
        // Shortest digits d1 d2 ... dn and exponent e: |R| = d1.d2...dn * 10^e.
        auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(R), std::chars_format::scientific);
        char digits[20];
        int n = 0;
        const char* p = sci;
        for (; p < res.ptr && *p != 'e'; ++p)
            if (*p != '.') digits[n++] = *p;
        int exp10 = 0;
        std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exp10);
        // Digit of place value 10^place (0 outside the shortest digits).
        auto digit_at = [&](int place) {
            int j = exp10 - place;
            return j >= 0 && j < n ? digits[j] - '0' : 0;
        };
        // Kept places run from the highest integer place down to 10^-D; one
        // spare slot in front takes a carry. 309 integer places at most.
        const int top = exp10 > 0 ? exp10 : 0;
        char kept[1 + 309 + 255];
        int len = 0;
        kept[len++] = 0;
        for (int place = top; place >= -D; --place) kept[len++] = static_cast<char>(digit_at(place));
        if (digit_at(-D - 1) >= 5) {
            int k = len - 1;
            while (kept[k] == 9) kept[k--] = 0;
            ++kept[k];
        }
        if (R < 0) text.Append('-');
        const int int_end = len - D;  // kept[1 .. int_end - 1] are integer places
        for (int k = kept[0] != 0 ? 0 : 1; k < len; ++k) {
            if (k == int_end) text.Append('.');
            text.Append(static_cast<char>('0' + kept[k]));
        }
    }
    if (text.size() < 10) text = StrRep(' ', static_cast<std::uint8_t>(10 - text.size())) + text;
    return text;
}

ShortString StrZero(std::int32_t Num) {
    ShortString t = Int2Str(Num);
    if (t.size() == 1) return '0' + t;
    return t.Copy(1, 2);
}

ShortString StrComma(std::int32_t Num) {
    const ShortString t = Int2Str(Num);
    const int first = Num < 0 ? 1 : 0;  // index of the first digit
    ShortString r = t.Copy(1, first);
    const int digits = t.size() - first;
    for (int i = 0; i < digits; ++i) {
        if (i > 0 && (digits - i) % 3 == 0) r.Append(',');
        r.Append(t[first + i]);
    }
    return r;
}

ShortString Int2Hex(std::int32_t Num, std::uint8_t Idx) {
    ShortString r = StrRep('0', Idx);
    auto v = static_cast<std::uint32_t>(Num);
    // Digits that do not fit the field are dropped: the low ones are kept.
    for (int at = Idx; v != 0 && at >= 1; --at) {
        r[at - 1] = HexChars[v & 15];
        v >>= 4;
    }
    return r;
}

ShortString Byte2Hex(std::uint8_t Num) {
    ShortString r(HexChars[Num >> 4]);
    return r + HexChars[Num & 15];
}

ShortString StrYN(bool Bol) { return ShortString(std::string_view(Bol ? "Yes" : "No ")); }

ShortString Size2Str(std::int32_t Sz) {
    if (Sz <= 1000) return StrPadL(Int2Str(Sz), 5, ' ') + 'b';
    const char units[] = {'K', 'M', 'G'};
    std::int32_t threshold = 1000;
    int unit = 0;
    while (unit < 2 && Sz > threshold * 1000) {
        threshold *= 1000;
        ++unit;
    }
    const double q = static_cast<double>(Sz) / threshold;
    return StrPadL(StrStripL(Real2Str(q, 0), ' '), 5, ' ') + units[unit];
}

bool IsNumber(const ShortString& Value) {
    std::int32_t v;
    return platform::ParseInt32(StrStripB(Value, ' '), &v);
}

std::int32_t StrToIntDef(const ShortString& S, std::int32_t Def) {
    std::int32_t v;
    return platform::ParseInt32(S, &v) ? v : Def;
}

ShortString StrWide2Str(std::span<const char> Str, std::uint8_t MaxLen) {
    const std::size_t n = Str.size() < MaxLen ? Str.size() : MaxLen;
    ShortString r;
    for (std::size_t i = 0; i < n && Str[i] != '\0'; ++i) r.Append(Str[i]);
    return r;
}

// `Len` is accepted and, as it always was, has no effect: the whole array is
// scanned, and its size bounds the scan.
ShortString CharsToStr(std::span<const char> Src, std::int32_t /*Len*/) {
    ShortString r;
    for (std::size_t i = 0; i < Src.size() && Src[i] != '\0' && r.size() < ShortString::kMax; ++i)
        r.Append(Src[i]);
    return r;
}

ShortString CharsToStr(std::span<const std::uint8_t> Src, std::int32_t /*Len*/) {
    ShortString r;
    for (std::size_t i = 0; i < Src.size() && Src[i] != 0 && r.size() < ShortString::kMax; ++i)
        r.Append(static_cast<char>(Src[i]));
    return r;
}

}  // namespace kstrings
