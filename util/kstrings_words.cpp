// Words, fields and line wrapping.
#include "kstrings.hpp"

namespace kstrings {

namespace {

// Index just past the leading blanks of `s`, 0-based.
int SkipBlanks(const ShortString& s, int i) {
    while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

}  // namespace

std::uint8_t StrWordCount(const ShortString& Str, char Ch) {
    int i = Ch == ' ' ? SkipBlanks(Str, 0) : 0;
    if (i >= Str.size()) return 0;
    // One more word than separators; a run of blanks is one separator, and
    // trailing separators count too.
    int count = 1;
    while (i < Str.size()) {
        if (Str[i] == Ch) {
            ++count;
            i = Ch == ' ' ? SkipBlanks(Str, i) : i + 1;
        } else {
            ++i;
        }
    }
    // The count is an 8-bit value: 256 fields (255 separators) read as 0.
    return static_cast<std::uint8_t>(count % 256);
}

ShortString StrWordGet(std::uint8_t Num, const ShortString& Str, char Ch) {
    if (Str.Pos(Ch) == 0) return ShortString();
    ShortString t = Str;
    if (Ch == ' ') t = t.Copy(SkipBlanks(t, 0) + 1, ShortString::kMax);
    for (int k = 1; k < Num; ++k) {
        int p = t.Pos(Ch);
        if (p == 0) return ShortString();
        if (Ch == ' ') p = SkipBlanks(t, p - 1);  // p now just past the run
        t.Delete(1, p);
    }
    int p = t.Pos(Ch);
    return p == 0 ? t : t.Copy(1, p - 1);
}

std::uint8_t StrWordPos(std::uint8_t Num, const ShortString& Str, char Ch) {
    int res = 1;
    ShortString s = Str;
    for (int k = 1; k < Num; ++k) {
        int skip = s.Pos(Ch);
        if (skip == 0) break;
        while (skip < s.size() && s[skip] == Ch) ++skip;
        s.Delete(1, skip);
        res += skip;
    }
    // An 8-bit position: a start just past a full text (256) reads as 0.
    return static_cast<std::uint8_t>(res % 256);
}

ShortString StrWordBetween(const ShortString& Str, const ShortString& S1, const ShortString& S2) {
    const int d = Str.Pos(S1);
    const int i = Str.Pos(S2);
    if (d == 0 || i == 0) return ShortString(std::string_view("not found"));
    const int from = d + S1.size();
    return Str.Copy(from, i - from);
}

ShortString Wrap(ShortString& St, std::uint8_t MaxLen, bool Justify) {
    if (St.size() <= MaxLen) {
        ShortString line = St;
        St.clear();
        return line;
    }
    int cut = MaxLen;
    for (int p = MaxLen; p >= 1; --p) {
        if (St[p - 1] == Space) {
            cut = p;
            break;
        }
    }
    ShortString line = St.Copy(1, cut);
    St.Delete(1, cut);
    return Justify ? JustifiedStr(line, MaxLen) : line;
}

ShortString JustifiedStr(const ShortString& S, std::uint8_t Max) {
    ShortString j = S.Copy(SkipBlanks(S, 0) + 1, ShortString::kMax);
    if (!j.empty() && j.back() == ' ') j.SetLength(j.size() - 1);
    if (j.size() == Max || j.empty() || j.Pos(' ') == 0) return j;
    // Widening can only lengthen the line, so one still longer than the
    // width would never reach it.
    if (j.size() > Max) return S;
    int x = j.Pos('.');
    if (x == 0 || x == j.size()) x = 1;
    do {
        if (j[x - 1] == ' ') j.Insert(std::string_view(&SoftSpace, 1), x + 1);
        x = x % j.size() + 1;
    } while (j.size() != Max);
    return j;
}

std::uint8_t StrWrap(ShortString& Str1, ShortString& Str2, std::uint8_t WrapPos) {
    Str2.clear();
    if (Str1.Pos(' ') == 0 || Str1.size() < WrapPos) return 0;
    for (int c = Str1.size(); c >= 1; --c) {
        if (Str1[c - 1] == ' ' && c < WrapPos) {
            Str2 = Str1.Copy(c + 1, ShortString::kMax);
            Str1 = Str1.Copy(1, c - 1);
            return static_cast<std::uint8_t>(c);
        }
    }
    return 0;
}

}  // namespace kstrings
