// The keyboard reader: raw bytes from standard input, decoded from the key
// sequences of xterm-style terminals and the Linux console (and ESC-prefixed
// Alt keys) into PC key codes, handed out one code at a time. An extended key
// is two codes: 0, then its scan code on the next call.
//
// Two fixed rings live inside the object: raw bytes read but not yet decoded,
// and decoded codes not yet handed out. Both persist between calls. The reader
// never writes to the terminal or changes its settings; all reading and
// waiting goes through platform::Port().
#pragma once

#include <cstdint>

#include "short_string.hpp"

namespace c_input_linux {

inline constexpr int TTYIn = 0;   // descriptor keys are read and waited on
inline constexpr int TTYOut = 1;  // standard output; the reader never writes
inline constexpr int InSize = 256;
inline constexpr int TTYInBufSize = 256;
inline constexpr int KeyBufferSize = 20;

// The Alt keys the decoder knows, and their PC scan codes in the same order.
extern const ShortString AltKeyStr;
extern const ShortString AltCodeStr;

class TInputLinux {
public:
    // Raw byte ring: InCnt bytes wait from InTail on, wrapping from 255 to 0;
    // InHead = (InTail + InCnt) mod 256 is where the next read stores.
    char InBuf[InSize] = {};
    std::int32_t InCnt = 0;
    std::int32_t InHead = 0;
    std::int32_t InTail = 0;
    // Key ring: empty when KeyPut = KeySend; one slot always stays free, so
    // at most 19 codes wait.
    char KeyBuffer[KeyBufferSize] = {};
    std::int32_t KeyPut = 0;
    std::int32_t KeySend = 0;

    TInputLinux() = default;
    virtual ~TInputLinux() = default;

    // The next key code; waits without limit when none is waiting.
    char ReadKey();
    // A decoded code waits, or else SysKeyPressed.
    bool KeyPressed();
    // Raw bytes wait, or descriptor 0 polls ready; the key ring is not looked at.
    bool SysKeyPressed();
    // True at once when anything waits; otherwise waits up to MS ms for input
    // (-1 without limit, 0 a poll; any other negative value fails at once).
    // Reads nothing.
    bool KeyWait(std::int32_t MS);
    // Discards every key that can be had now; ends at end of input too.
    void PurgeInputData();
    // The scan code of Alt+Ch, 0 when Ch is no Alt key (case matters).
    std::uint8_t FAltKey(char Ch);

    // Inner steps, callable all the same.
    char TTYRecvChar();            // next raw byte, 0 when none could be had
    void PushKey(char Ch);         // dropped when the key ring is full
    char PopKey();                 // 0 when the key ring is empty
    void PushExt(std::uint8_t B);  // 0, then B

private:
    // One read of descriptor 0 into the free space up to the end of InBuf;
    // the read's result (bytes, 0 at end of input, -1 on failure).
    long FillInBuf();
    // After an ESC: takes the bytes of the sequence, 10 ms for each, and
    // queues the codes they stand for.
    void DecodeEscape();
    // One step of the decoder: queues what `ch` completes in `state` and
    // gives the next state (0 when the sequence is done).
    int DecodeStep(int state, std::uint8_t ch);
};

// A plain millisecond sleep on no descriptor; 0 returns at once. Flushes
// nothing and reads nothing.
void Delay(std::uint16_t MS);

}  // namespace c_input_linux
