// Basics, case, width, trimming and search.
#include "kstrings.hpp"

#include "int_parse.hpp"

namespace kstrings {

ShortString Upper(const ShortString& Str) {
    ShortString r = Str;
    for (int i = 0; i < r.size(); ++i)
        if (r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<char>(r[i] - 32);
    return r;
}

ShortString StrRep(char Ch, std::uint8_t Len) {
    ShortString r;
    for (int i = 0; i < Len; ++i) r.Append(Ch);
    return r;
}

ShortString StrPadR(const ShortString& Str, std::uint8_t Len, char Ch) {
    if (Str.size() > Len) return Str.Copy(1, Len);
    ShortString r = Str;
    while (r.size() < Len) r.Append(Ch);
    return r;
}

std::int32_t Str2Int(const ShortString& Str) {
    std::int32_t v;
    platform::ParseInt32(Str, &v);  // the report is dropped: an error reads 0
    return v;
}

ShortString Int2Str(std::int32_t N) {
    char buf[11];
    int at = sizeof buf;
    // Work on the magnitude unsigned so the smallest value needs no care.
    std::uint32_t m = N < 0 ? 0u - static_cast<std::uint32_t>(N) : static_cast<std::uint32_t>(N);
    do {
        buf[--at] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    ShortString r;
    if (N < 0) r.Append('-');
    r.Append(std::string_view(buf + at, sizeof buf - at));
    return r;
}

char LoCase(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

ShortString Lower(const ShortString& Str) {
    ShortString r = Str;
    for (int i = 0; i < r.size(); ++i) r[i] = LoCase(r[i]);
    return r;
}

std::int32_t CIPos(const ShortString& ASubStr, const ShortString& ALine) {
    const int m = ASubStr.size();
    const int n = ALine.size();
    if (m == 0 || m > n) return 0;
    ShortString sub = Upper(ASubStr);
    ShortString line = Upper(ALine);
    return line.Pos(sub);
}

bool InString(const ShortString& Sub, const ShortString& Str) { return CIPos(Sub, Str) > 0; }

ShortString Replace(const ShortString& ALine, const ShortString& AOld, const ShortString& ANew) {
    if (CIPos(AOld, ANew) != 0) return ALine;
    // Every search starts again at position 1, so replaced text can take
    // part in a later match; the longest such chains in 255 bytes run to
    // tens of thousands of rounds. The bound only guards against a chain
    // that would never settle.
    constexpr long kMaxRounds = 1L << 20;
    ShortString s = ALine;
    int p = CIPos(AOld, s);
    for (long round = 0; p > 0 && round < kMaxRounds; ++round) {
        s.Delete(p, AOld.size());
        s.Insert(ANew, p);
        p = CIPos(AOld, s);
    }
    return s;
}

namespace {

// A 32-bit field width as the 8-bit one of the padders: no text is longer
// than 255, so a wider field is filled to 255; 0 or less is no field.
std::uint8_t FieldWidth(std::int32_t ALen) {
    return static_cast<std::uint8_t>(ALen <= 0 ? 0 : ALen > ShortString::kMax ? ShortString::kMax : ALen);
}

}  // namespace

ShortString PadLeft(const ShortString& ALine, char ACh, std::int32_t ALen) {
    return StrPadL(ALine, FieldWidth(ALen), ACh);
}

ShortString PadRight(const ShortString& ALine, char ACh, std::int32_t ALen) {
    return StrPadR(ALine, FieldWidth(ALen), ACh);
}

ShortString StrPadL(const ShortString& Str, std::uint8_t Len, char Ch) {
    if (Str.size() >= Len) return Str.Copy(1, Len);
    return StrRep(Ch, static_cast<std::uint8_t>(Len - Str.size())) + Str;
}

ShortString StripChar(const ShortString& ALine, char ACh) {
    ShortString r;
    for (int i = 0; i < ALine.size(); ++i)
        if (ALine[i] != ACh) r.Append(ALine[i]);
    return r;
}

ShortString StrStripLow(const ShortString& Str) {
    ShortString r;
    for (int i = 0; i < Str.size(); ++i)
        if (Str.Byte(i) >= 32) r.Append(Str[i]);
    return r;
}

ShortString AddSlash(const ShortString& ALine) {
    if (!ALine.empty() && ALine.back() == '/') return ALine;
    return ALine + '/';  // a full text keeps its 255 bytes
}

ShortString NoSlash(const ShortString& ALine) {
    ShortString r = ALine;
    if (!r.empty() && r.back() == '/') r.SetLength(r.size() - 1);
    return r;
}

ShortString BoolToStr(bool AValue, const ShortString& ATrue, const ShortString& AFalse) {
    return AValue ? ATrue : AFalse;
}

ShortString Center(const ShortString& ALine) {
    const int l = ALine.size();
    if (l >= 80) return ALine;
    return PadLeft(ALine, ' ', (80 - l) / 2 + l);
}

ShortString Right(const ShortString& ALine) { return PadLeft(ALine, ' ', 80); }

ShortString StrPadC(const ShortString& Str, std::uint8_t Len, char Ch) {
    if (Str.size() > Len) return Str.Copy(1, Len);
    const int fill = Len - Str.size();
    const auto n = static_cast<std::uint8_t>(fill / 2);
    return StrRep(Ch, n) + Str + StrRep(Ch, static_cast<std::uint8_t>(n + fill % 2));
}

ShortString StrStripL(const ShortString& Str, char Ch) {
    int i = 0;
    while (i < Str.size() && Str[i] == Ch) ++i;
    return Str.Copy(i + 1, Str.size() - i);
}

ShortString StrStripR(const ShortString& Str, char Ch) {
    int n = Str.size();
    while (n > 0 && Str[n - 1] == Ch) --n;
    return Str.Copy(1, n);
}

ShortString StrStripB(const ShortString& Str, char Ch) { return StrStripR(StrStripL(Str, Ch), Ch); }

ShortString StrResize(const ShortString& Str) {
    int n = Str.size();
    while (n > 0 && Str[n - 1] != ' ') --n;
    return Str.Copy(1, n);
}

}  // namespace kstrings
