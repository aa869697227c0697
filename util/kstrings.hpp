// kstrings: the library's text routines. Every routine is a pure function
// over ShortString (at most 255 bytes; a longer result keeps its first 255
// bytes, silently). Case mapping and comparison without regard to case touch
// only the ASCII letters; every other byte matches only itself. Positions are
// 1-based, 0 meaning "not found".
#pragma once

#include <cstdint>
#include <span>

#include "short_string.hpp"

namespace kstrings {

// ---- Basics (kstrings.cpp) ----------------------------------------------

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

// ---- Case, width, trimming and search (kstrings.cpp) --------------------

inline constexpr char PathSep = '/';
inline constexpr char PathChar = '/';

char LoCase(char C);
ShortString Lower(const ShortString& Str);
// Position of `ASubStr` in `ALine` without regard to case; 0 when absent,
// when `ASubStr` is empty or longer than `ALine`. The text to look for comes
// first.
std::int32_t CIPos(const ShortString& ASubStr, const ShortString& ALine);
bool InString(const ShortString& Sub, const ShortString& Str);
// Every occurrence of `AOld` (without regard to case) replaced by `ANew`,
// each search starting again at position 1; `ALine` unchanged when `ANew`
// itself holds `AOld` or `AOld` is empty.
ShortString Replace(const ShortString& ALine, const ShortString& AOld, const ShortString& ANew);
// `ALine` without any `ACh`.
ShortString StripChar(const ShortString& ALine, char ACh);
// `Str` without the bytes 0 to 31.
ShortString StrStripLow(const ShortString& Str);
// "/" appended unless the text already ends in one.
ShortString AddSlash(const ShortString& ALine);
// One trailing "/" removed.
ShortString NoSlash(const ShortString& ALine);
ShortString BoolToStr(bool AValue, const ShortString& ATrue, const ShortString& AFalse);
// Fill character before the width: `ALine` filled with `ACh` on the left
// (right) to `ALen` bytes. A longer text keeps its first `ALen` bytes, a
// width of 0 or less gives the empty text, a width above 255 counts as 255.
ShortString PadLeft(const ShortString& ALine, char ACh, std::int32_t ALen);
ShortString PadRight(const ShortString& ALine, char ACh, std::int32_t ALen);
// Blanks in front so the text stands centred on an 80-column line; a text of
// 80 or more bytes comes back unchanged.
ShortString Center(const ShortString& ALine);
// PadLeft(ALine, ' ', 80).
ShortString Right(const ShortString& ALine);
// Width before the fill character: `Ch` in front of `Str` up to `Len` bytes;
// a `Str` of `Len` or more bytes keeps its first `Len`.
ShortString StrPadL(const ShortString& Str, std::uint8_t Len, char Ch);
// `Str` centred in `Len` bytes of `Ch`, the odd fill byte on the right; a
// longer `Str` keeps its first `Len`.
ShortString StrPadC(const ShortString& Str, std::uint8_t Len, char Ch);
// Leading, trailing, or both runs of `Ch` removed.
ShortString StrStripL(const ShortString& Str, char Ch);
ShortString StrStripR(const ShortString& Str, char Ch);
ShortString StrStripB(const ShortString& Str, char Ch);
// `Str` cut back to its last blank, the blank kept; empty without a blank.
ShortString StrResize(const ShortString& Str);

// ---- Words and wrapping (kstrings_words.cpp) ----------------------------

inline constexpr char Space = ' ';
// Widens justified lines; the non-breaking blank of the PC code page.
inline constexpr char SoftSpace = static_cast<char>(255);

// Number of words (separator the blank: leading blanks ignored, a run of
// blanks one separator) or fields (any other separator: every occurrence
// separates). 0 for an empty text; the count wraps at 256.
std::uint8_t StrWordCount(const ShortString& Str, char Ch);
// Word or field `Num` (0 counts as 1); empty when `Str` holds no `Ch` at all
// or has no such word.
ShortString StrWordGet(std::uint8_t Num, const ShortString& Str, char Ch);
// Position where word `Num` starts; for a word beyond the last, the start of
// the last word reached. A run of `Ch` after each separator is skipped for
// every `Ch`. The position wraps at 256.
std::uint8_t StrWordPos(std::uint8_t Num, const ShortString& Str, char Ch);
// The text between the first `S1` and the first `S2` (exact match), or
// "not found" when either is missing.
ShortString StrWordBetween(const ShortString& Str, const ShortString& S1, const ShortString& S2);
// Removes and returns the next line of at most `MaxLen` bytes from the front
// of `St`, broken after the last blank that fits.
ShortString Wrap(ShortString& St, std::uint8_t MaxLen, bool Justify);
// `S` trimmed and widened to `Max` bytes with SoftSpace bytes behind its
// blanks. A line that stays longer than `Max` comes back unchanged.
ShortString JustifiedStr(const ShortString& S, std::uint8_t Max);
// Splits `Str1` at its last blank before `WrapPos`: `Str1` keeps what is
// before it, `Str2` gets what is after it; returns the blank's position, 0
// (and `Str2` empty) when there is no split.
std::uint8_t StrWrap(ShortString& Str1, ShortString& Str2, std::uint8_t WrapPos);

// ---- Number and text conversion (kstrings_conv.cpp) ---------------------

inline constexpr char HexChars[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                      '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// Fixed-point text with `D` decimals (none and no point for 0), rounded half
// away from zero, right-aligned with blanks to at least 10 bytes.
ShortString Real2Str(double R, std::uint8_t D);
// Two characters: a leading "0" for one-digit values, else the first two
// characters of the decimal text.
ShortString StrZero(std::int32_t Num);
// Decimal text with "," between groups of three digits.
ShortString StrComma(std::int32_t Num);
// Exactly `Idx` lower-case hexadecimal digits of `Num` (two's complement),
// "0"-filled on the left; when `Num` has more digits, its low `Idx` digits.
ShortString Int2Hex(std::int32_t Num, std::uint8_t Idx);
ShortString Byte2Hex(std::uint8_t Num);
// "Yes" or "No " (three bytes both).
ShortString StrYN(bool Bol);
// Six bytes: a number right-aligned in five columns and a unit letter
// ("b", "K", "M", "G"; decimal units).
ShortString Size2Str(std::int32_t Sz);
// `Value`, without blanks at both ends, reads as an integer without error.
bool IsNumber(const ShortString& Value);
// The number in `S`, or `Def` when `S` does not read as an integer.
std::int32_t StrToIntDef(const ShortString& S, std::int32_t Def);
// The first `MaxLen` bytes of the raw buffer `Str`, up to its first byte 0;
// never more than the buffer holds.
ShortString StrWide2Str(std::span<const char> Str, std::uint8_t MaxLen);
// The elements of `Src` up to its first 0 or its end. `Len` has no effect.
// The character and the byte form differ by element type, so a literal can
// only reach the character form.
ShortString CharsToStr(std::span<const char> Src, std::int32_t Len);
ShortString CharsToStr(std::span<const std::uint8_t> Src, std::int32_t Len);

// ---- Pipe and display-code texts (kstrings_pipe.cpp) --------------------
// These always use "|" as the code character.

// `Str` without its colour codes: "|" and two characters that read as "00"
// or as a number from 1 to 23.
ShortString StrStripPipe(const ShortString& Str);
// The colour codes of an attribute: "|" foreground "|" background + 16.
ShortString Byte2Pipe(std::uint8_t B);
// `Str` with every "|" and the two characters after it removed.
ShortString StrStripMCI(const ShortString& Str);
// Visible length: every "|" with two characters after it does not count,
// nor do those two characters.
std::uint8_t StrMCILen(const ShortString& Str);
// Bytes `Str` needs to fill `W` visible columns, modulo 256.
std::uint8_t StrFMCILen(const ShortString& Str, std::uint8_t W);
// The label with its first character as hot key between half blocks; an
// empty label gets a blank as its hot key.
ShortString Button(const ShortString& S);

}  // namespace kstrings
