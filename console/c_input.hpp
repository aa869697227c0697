// The keyboard reader the program instantiates, and the second codes of the
// extended keys it hands out (each follows a 0).
#pragma once

#include "c_input_linux.hpp"

namespace c_input {

// Inherits both rings as public state, so each instance buffers its own bytes and codes. Bytes one
// reader has taken from standard input are out of reach of another.
class TInput final : public c_input_linux::TInputLinux {};

// These values must equal the codes in the decoder's key table. They overlap plain characters: 72
// is also "H", so a caller may compare with them only after ReadKey has returned 0.
inline constexpr char KeyUp = 72;
inline constexpr char KeyDown = 80;
inline constexpr char KeyLeft = 75;
inline constexpr char KeyRight = 77;
inline constexpr char KeyPgUp = 73;
inline constexpr char KeyPgDn = 81;
inline constexpr char KeyHome = 71;
inline constexpr char KeyEnd = 79;
inline constexpr char KeyDel = 83;
inline constexpr char KeyF1 = 59;
inline constexpr char KeyF2 = 60;
inline constexpr char KeyF3 = 61;
inline constexpr char KeyF4 = 62;
inline constexpr char KeyF5 = 63;
inline constexpr char KeyF6 = 64;
inline constexpr char KeyF7 = 65;
inline constexpr char KeyF8 = 66;
inline constexpr char KeyF9 = 67;
inline constexpr char KeyF10 = 68;

// Same values as in AltCodeStr: "a" is the 11th character of AltKeyStr, and the 11th code is 0x1e,
// which is 30.
inline constexpr char KeyAltA = 30;
inline constexpr char KeyAltB = 48;
inline constexpr char KeyAltC = 46;
inline constexpr char KeyAltD = 32;
inline constexpr char KeyAltE = 18;
inline constexpr char KeyAltH = 35;
inline constexpr char KeyAltI = 23;
inline constexpr char KeyAltJ = 36;
inline constexpr char KeyAltL = 38;
inline constexpr char KeyAltM = 50;
inline constexpr char KeyAltO = 24;
inline constexpr char KeyAltP = 25;
inline constexpr char KeyAltQ = 16;
inline constexpr char KeyAltR = 19;
inline constexpr char KeyAltS = 31;
inline constexpr char KeyAltT = 20;
inline constexpr char KeyAltX = 45;
inline constexpr char KeyAltY = 21;
inline constexpr char KeyAltZ = 44;

}  // namespace c_input
