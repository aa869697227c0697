// kstrings: the library's text routines. Every routine is a pure function
// over ShortString (at most 255 bytes; a longer result keeps its first 255
// bytes). Case mapping and comparison without regard to case touch only the
// ASCII letters; every other byte matches only itself.
#pragma once

#include <cstdint>

#include "short_string.hpp"

namespace kstrings {

// ---- Basics -------------------------------------------------------------

// `Str` with "a" to "z" replaced by their capitals.
ShortString Upper(const ShortString& Str);
// `Len` copies of `Ch`.
ShortString StrRep(char Ch, std::uint8_t Len);
// Exactly `Len` bytes: `Str` cut, or filled with `Ch` on the right.
ShortString StrPadR(const ShortString& Str, std::uint8_t Len, char Ch);
// The number `Str` spells (see platform::ParseInt32); 0 for any text that is
// not a well-formed number.
std::int32_t Str2Int(const ShortString& Str);
// Decimal text of `N`, "-" in front of a negative value.
ShortString Int2Str(std::int32_t N);

// ---- Case, width, trimming and search -----------------------------------

inline constexpr char PathSep = '/';
inline constexpr char PathChar = '/';

char LoCase(char C);
ShortString Lower(const ShortString& Str);
// 1-based position of `ASubStr` in `ALine` without regard to case; 0 when
// absent, when `ASubStr` is empty or longer than `ALine`.
std::int32_t CIPos(const ShortString& ASubStr, const ShortString& ALine);
bool InString(const ShortString& Sub, const ShortString& Str);
// Every occurrence of `AOld` (without regard to case) replaced by `ANew`,
// each search starting again at position 1; `ALine` unchanged when `ANew`
// itself holds `AOld`.
ShortString Replace(const ShortString& ALine, const ShortString& AOld, const ShortString& ANew);
// Fill character before the width; a width above 255 counts as 255, a width
// of 0 or less gives the empty text, a longer text keeps its first `ALen`.
ShortString PadLeft(const ShortString& ALine, char ACh, std::int32_t ALen);
ShortString PadRight(const ShortString& ALine, char ACh, std::int32_t ALen);
// Width before the fill character: `Ch` in front of `Str` up to `Len` bytes,
// a longer `Str` keeps its first `Len`.
ShortString StrPadL(const ShortString& Str, std::uint8_t Len, char Ch);

// ---- Number and text conversion -----------------------------------------

// Two characters: a leading "0" for one-digit values, else the first two
// characters of the decimal text.
ShortString StrZero(std::int32_t Num);

}  // namespace kstrings
