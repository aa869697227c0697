#include "c_input_linux.hpp"

#include <cstddef>
#include <iterator>
#include <string_view>

#include "term_port.hpp"

namespace c_input_linux {

const ShortString AltKeyStr(std::string_view("qwertyuiopasdfghjklzxcvbnm1234567890-="));
const ShortString AltCodeStr(
    std::string_view("\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19"  // q w e r t y u i o p
                     "\x1e\x1f\x20\x21\x22\x23\x24\x25\x26"      // a s d f g h j k l
                     "\x2c\x2d\x2e\x2f\x30\x31\x32"              // z x c v b n m
                     "\x78\x79\x7a\x7b\x7c\x7d\x7e\x7f\x80\x81"  // 1 2 3 4 5 6 7 8 9 0
                     "\x82\x83",                                 // - =
                     38));

namespace {

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kDel = 127;

// Second codes of the extended keys (each is queued after a 0): PC scan codes.
constexpr std::uint8_t kKeyF1 = 59;
constexpr std::uint8_t kKeyF2 = 60;
constexpr std::uint8_t kKeyF3 = 61;
constexpr std::uint8_t kKeyF4 = 62;
constexpr std::uint8_t kKeyF5 = 63;
constexpr std::uint8_t kKeyF6 = 64;
constexpr std::uint8_t kKeyF7 = 65;
constexpr std::uint8_t kKeyF8 = 66;
constexpr std::uint8_t kKeyF9 = 67;
constexpr std::uint8_t kKeyF10 = 68;
constexpr std::uint8_t kKeyHome = 71;
constexpr std::uint8_t kKeyUp = 72;
constexpr std::uint8_t kKeyPgUp = 73;
constexpr std::uint8_t kKeyLeft = 75;
constexpr std::uint8_t kKeyRight = 77;
constexpr std::uint8_t kKeyEnd = 79;
constexpr std::uint8_t kKeyDown = 80;
constexpr std::uint8_t kKeyPgDn = 81;
constexpr std::uint8_t kKeyIns = 82;
constexpr std::uint8_t kKeyDel = 83;
constexpr std::uint8_t kKeyShiftF3 = 86;
constexpr std::uint8_t kKeyShiftF4 = 87;
constexpr std::uint8_t kKeyShiftF5 = 88;
constexpr std::uint8_t kKeyShiftF6 = 89;
constexpr std::uint8_t kKeyShiftF7 = 90;
constexpr std::uint8_t kKeyShiftF8 = 91;
constexpr std::uint8_t kKeyShiftF9 = 92;
constexpr std::uint8_t kKeyShiftF10 = 93;
constexpr std::uint8_t kKeyF11 = 133;
constexpr std::uint8_t kKeyF12 = 134;

// What a row queues: an extended key (0, then its code) or one plain code.
enum Kind : std::uint8_t { kExtended, kPlain };
// Whether the sequence ends with the row's bytes or one more byte (normally
// the closing "~") is taken and dropped.
enum Tail : std::uint8_t { kEnds, kDropsNext };

struct KeyRow {
    std::string_view seq;  // the bytes after the ESC
    std::uint8_t code;
    Tail tail = kEnds;
    Kind kind = kExtended;
};

// The key sequences of xterm-style terminals and the Linux console.
constexpr KeyRow kKeyRows[] = {
    {"\n", '\n', kEnds, kPlain},  // ESC LF is LF
    {"[A", kKeyUp},
    {"[B", kKeyDown},
    {"[C", kKeyRight},
    {"[D", kKeyLeft},
    {"[G", '5', kEnds, kPlain},  // keypad 5 on the Linux console
    {"[H", kKeyHome},
    {"[K", kKeyEnd},
    {"[U", kKeyPgDn},
    {"[V", kKeyPgUp},
    {"[1~", kKeyHome},
    {"[2~", kKeyIns},
    {"[3~", kKeyDel},
    {"[4", kKeyEnd, kDropsNext},
    {"[5", kKeyPgUp, kDropsNext},
    {"[6", kKeyPgDn, kDropsNext},
    {"[15~", kKeyF5},
    {"[17", kKeyF6, kDropsNext},
    {"[18", kKeyF7, kDropsNext},
    {"[19", kKeyF8, kDropsNext},
    {"[20", kKeyF9, kDropsNext},
    {"[21", kKeyF10, kDropsNext},
    {"[23", kKeyF11, kDropsNext},
    {"[24", kKeyF12, kDropsNext},
    {"[25", kKeyShiftF3, kDropsNext},
    {"[26", kKeyShiftF4, kDropsNext},
    {"[28", kKeyShiftF5, kDropsNext},
    {"[29", kKeyShiftF6, kDropsNext},
    {"[31", kKeyShiftF7, kDropsNext},
    {"[32", kKeyShiftF8, kDropsNext},
    {"[33", kKeyShiftF9, kDropsNext},
    {"[34", kKeyShiftF10, kDropsNext},
    {"[[A", kKeyF1},  // Linux console F1..F5
    {"[[B", kKeyF2},
    {"[[C", kKeyF3},
    {"[[D", kKeyF4},
    {"[[E", kKeyF5},
    {"OA", kKeyUp},
    {"OB", kKeyDown},
    {"OC", kKeyRight},
    {"OD", kKeyLeft},
    {"OF", kKeyEnd},
    {"OH", kKeyHome},
    {"OP", kKeyF1},
    {"OQ", kKeyF2},
    {"OR", kKeyF3},
    {"OS", kKeyF4},
};
constexpr std::size_t kLongestRow = 4;

// What a byte does that neither completes a row nor begins a longer one.
enum Miss : std::uint8_t {
    kAltKeyOrAsTyped,  // Alt+byte when it is one, or else as typed
    kAsTyped,          // the ESC and every byte taken are handed out as they came
    kDropped,          // the bytes taken are dropped
    kDroppedWithNext,  // dropped, and one more byte with them
};

// The beginnings of the rows, each a state of the decoder (1 + its index),
// with what a byte that matches nothing after it does.
struct Prefix {
    std::string_view seq;  // the bytes after the ESC
    Miss miss;
};
constexpr Prefix kPrefixes[] = {
    {"", kAltKeyOrAsTyped},    // ESC x: Alt+x, or the keys ESC and x
    {"[", kAsTyped},           // ESC [ x: the keys ESC, "[" and x
    {"[[", kDropped},          // Linux console F1..F5
    {"[1", kDroppedWithNext},  // ESC [1;5A: "[1;5" dropped, "A" left
    {"[2", kDroppedWithNext},  // an unknown ESC [2x~ loses its "~" too
    {"[3", kDroppedWithNext},  // likewise ESC [3x~
    {"[15", kDropped},         // only ESC [15~ is a key
    {"O", kDropped},           // application cursor and F1..F4
};

// Decoder states; 0 means the sequence is done.
constexpr int kDone = 0;
constexpr int kEscTaken = 1;  // the state of kPrefixes[0]: ESC alone
constexpr int kSkip = 255;    // one byte to drop

constexpr int PrefixState(std::string_view seq) {
    for (std::size_t i = 0; i < std::size(kPrefixes); ++i) {
        if (kPrefixes[i].seq == seq) return static_cast<int>(i) + 1;
    }
    return kDone;
}

// Every row is reached through a state for each of its shorter beginnings, is
// no state itself, and is the only row of its bytes.
constexpr bool RowsAreReachable() {
    if (!kPrefixes[kEscTaken - 1].seq.empty()) return false;
    for (const Prefix& prefix : kPrefixes) {
        if (prefix.seq.size() >= kLongestRow) return false;
    }
    for (const KeyRow& row : kKeyRows) {
        if (row.seq.empty() || row.seq.size() > kLongestRow || PrefixState(row.seq) != kDone) return false;
        for (std::size_t n = 0; n < row.seq.size(); ++n) {
            if (PrefixState(row.seq.substr(0, n)) == kDone) return false;
        }
        int same = 0;
        for (const KeyRow& other : kKeyRows) same += other.seq == row.seq ? 1 : 0;
        if (same != 1) return false;
    }
    return std::size(kPrefixes) < kSkip;
}
static_assert(RowsAreReachable());

}  // namespace

void Delay(std::uint16_t MS) { platform::Port().Sleep(MS); }

// ---------------------------------------------------------------- key ring

void TInputLinux::PushKey(char Ch) {
    const std::int32_t p = KeyPut;
    KeyPut = p + 1;
    if (KeyPut == KeyBufferSize) KeyPut = 0;
    if (KeyPut == KeySend) {
        // Full: the free slot must stay free, the key is lost.
        KeyPut = p;
        return;
    }
    KeyBuffer[p] = Ch;
}

char TInputLinux::PopKey() {
    if (KeyPut == KeySend) return 0;
    const char ch = KeyBuffer[KeySend];
    KeySend = KeySend + 1;
    if (KeySend == KeyBufferSize) KeySend = 0;
    return ch;
}

void TInputLinux::PushExt(std::uint8_t B) {
    PushKey(0);
    PushKey(static_cast<char>(B));
}

// ---------------------------------------------------------------- raw ring

long TInputLinux::FillInBuf() {
    // Only called with the ring empty. One read never wraps: it asks for the
    // space up to the end of the array.
    const int room = InSize - InHead;
    long n = platform::Port().Read(InBuf + InHead, static_cast<std::size_t>(room));
    if (n <= 0) return n;
    if (n > room) n = room;  // never trust a count past what was asked
    InCnt = InCnt + static_cast<std::int32_t>(n);
    InHead = InHead + static_cast<std::int32_t>(n);
    if (InHead == InSize) InHead = 0;
    return n;
}

char TInputLinux::TTYRecvChar() {
    if (InCnt == 0) FillInBuf();
    if (InCnt == 0) return 0;
    const char ch = InBuf[InTail];
    InCnt = InCnt - 1;
    InTail = InTail + 1;
    if (InTail == InSize) InTail = 0;
    return ch;
}

// ---------------------------------------------------------------- tests and waits

bool TInputLinux::SysKeyPressed() {
    if (InCnt > 0) return true;
    return platform::Port().WaitInput(0) > 0;
}

bool TInputLinux::KeyPressed() { return KeyPut != KeySend || SysKeyPressed(); }

bool TInputLinux::KeyWait(std::int32_t MS) {
    if (KeyPut != KeySend || InCnt > 0) return true;
    // The system's wait refuses a negative timeout other than "no limit".
    if (MS < -1) return false;
    return platform::Port().WaitInput(MS) > 0;
}

std::uint8_t TInputLinux::FAltKey(char Ch) {
    const int p = AltKeyStr.Pos(Ch);
    return p > 0 ? AltCodeStr.Byte(p - 1) : 0;
}

// ---------------------------------------------------------------- decoding

char TInputLinux::ReadKey() {
    if (KeyPut != KeySend) return PopKey();
    // The wait's result does not matter: the read below blocks in any case.
    if (!SysKeyPressed()) platform::Port().WaitInput(-1);
    const auto ch = static_cast<std::uint8_t>(TTYRecvChar());
    if (ch == kEsc) {
        DecodeEscape();
    } else if (ch == kDel) {
        PushKey(8);
    } else {
        PushKey(static_cast<char>(ch));
    }
    return PopKey();
}

void TInputLinux::DecodeEscape() {
    int state = kEscTaken;
    Delay(10);
    while (state != kDone && SysKeyPressed()) {
        const auto ch = static_cast<std::uint8_t>(TTYRecvChar());
        state = DecodeStep(state, ch);
        if (state != kDone) Delay(10);
    }
    // Nothing followed the ESC in time: it is the Esc key. A sequence cut
    // short later on is dropped.
    if (state == kEscTaken) PushKey(static_cast<char>(kEsc));
}

int TInputLinux::DecodeStep(int state, std::uint8_t ch) {
    if (state == kSkip) return kDone;
    const Prefix& taken = kPrefixes[state - 1];
    char bytes[kLongestRow];
    const std::size_t n = taken.seq.copy(bytes, kLongestRow - 1);
    bytes[n] = static_cast<char>(ch);
    const std::string_view seq(bytes, n + 1);

    for (const KeyRow& row : kKeyRows) {
        if (row.seq != seq) continue;
        if (row.kind == kPlain) {
            PushKey(static_cast<char>(row.code));
        } else {
            PushExt(row.code);
        }
        return row.tail == kDropsNext ? kSkip : kDone;
    }
    if (const int next = PrefixState(seq); next != kDone) return next;

    switch (taken.miss) {
        case kAltKeyOrAsTyped:
            // The Alt keys are the characters of AltKeyStr; none has code 0.
            if (const std::uint8_t alt = FAltKey(static_cast<char>(ch)); alt != 0) {
                PushExt(alt);
                return kDone;
            }
            [[fallthrough]];
        case kAsTyped:
            // Not a key sequence: hand the bytes out as they came.
            PushKey(static_cast<char>(kEsc));
            for (const char c : seq) PushKey(c);
            return kDone;
        case kDroppedWithNext:
            return kSkip;
        case kDropped:
            break;
    }
    return kDone;
}

void TInputLinux::PurgeInputData() {
    while (KeyPressed()) {
        if (KeyPut == KeySend && InCnt == 0) {
            // Only descriptor 0 is left. At end of input, or when its reads
            // fail, it stays ready for ever: stop there.
            if (FillInBuf() <= 0) return;
        }
        ReadKey();
    }
}

}  // namespace c_input_linux
