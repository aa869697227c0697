// Making, measuring and removing pipe colour codes and display codes in
// plain texts. The code character here is always "|".
#include "kstrings.hpp"

namespace kstrings {

ShortString StrStripPipe(const ShortString& Str) {
    ShortString r;
    // An int position: a full 255-byte text is walked to its end.
    for (int i = 0; i < Str.size(); ++i) {
        if (Str[i] == '|' && i + 2 < Str.size()) {
            const ShortString code = Str.Copy(i + 2, 2);
            const std::int32_t n = Str2Int(code);
            if (!(code == std::string_view("00") || (n >= 1 && n <= 23))) r.Append(Str[i]).Append(code);
            i += 2;
        } else {
            r.Append(Str[i]);
        }
    }
    return r;
}

ShortString Byte2Pipe(std::uint8_t B) {
    return '|' + StrPadL(Int2Str(B & 15), 2, '0') + '|' + StrPadL(Int2Str((B >> 4) + 16), 2, '0');
}

ShortString StrStripMCI(const ShortString& Str) {
    ShortString r;
    for (int i = 0; i < Str.size(); ++i) {
        if (Str[i] == '|')
            i += 2;  // the code character and up to two after it
        else
            r.Append(Str[i]);
    }
    return r;
}

std::uint8_t StrMCILen(const ShortString& Str) {
    // Each "|" with two characters after it takes three bytes off; the first
    // "|" in one of the last two places ends the count.
    int visible = 0;
    int i = 0;
    for (; i < Str.size(); ++i) {
        if (Str[i] == '|') {
            if (i + 2 >= Str.size()) break;
            i += 2;
        } else {
            ++visible;
        }
    }
    return static_cast<std::uint8_t>(visible + (Str.size() - i));
}

std::uint8_t StrFMCILen(const ShortString& Str, std::uint8_t W) {
    // Kept 8-bit: a field and codes beyond 255 bytes wrap.
    return static_cast<std::uint8_t>((W + Str.size() - StrMCILen(Str)) % 256);
}

ShortString Button(const ShortString& S) {
    // An empty label has no hot key to show: a blank stands in for it.
    const char hot = S.empty() ? ' ' : S[0];
    ShortString r(std::string_view("|00|23"));
    r += static_cast<char>(221);
    r += hot;
    r += static_cast<char>(222);
    r += std::string_view("|07|16");
    return r + S.Copy(2, ShortString::kMax);
}

}  // namespace kstrings
