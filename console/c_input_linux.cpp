#include "c_input_linux.hpp"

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

// Decoder states; 0 means the sequence is done.
constexpr int kDone = 0;
constexpr int kEscTaken = 1;    // ESC
constexpr int kCsi = 2;         // ESC [
constexpr int kCsiBracket = 3;  // ESC [ [
constexpr int kCsi1 = 4;        // ESC [ 1
constexpr int kCsi2 = 5;        // ESC [ 2
constexpr int kCsi3 = 6;        // ESC [ 3
constexpr int kSs3 = 7;         // ESC O
constexpr int kCsi15 = 8;       // ESC [ 1 5
constexpr int kSkip = 255;      // one byte (normally the closing "~") to drop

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
    switch (state) {
        case kEscTaken:
            if (ch == 10) {
                PushKey(10);
                return kDone;
            }
            // The Alt keys are the characters of AltKeyStr; none has code 0.
            if (const std::uint8_t alt = FAltKey(static_cast<char>(ch)); alt != 0) {
                PushExt(alt);
                return kDone;
            }
            if (ch == 'O') return kSs3;
            if (ch == '[') return kCsi;
            // Not a key sequence: hand the bytes out as they came.
            PushKey(static_cast<char>(kEsc));
            PushKey(static_cast<char>(ch));
            return kDone;

        case kCsi:
            switch (ch) {
                case '1':
                    return kCsi1;
                case '2':
                    return kCsi2;
                case '3':
                    return kCsi3;
                case '4':  // End
                    PushExt(79);
                    return kSkip;
                case '5':  // Page Up
                    PushExt(73);
                    return kSkip;
                case '6':  // Page Down
                    PushExt(81);
                    return kSkip;
                case 'A':  // Up
                    PushExt(72);
                    return kDone;
                case 'B':  // Down
                    PushExt(80);
                    return kDone;
                case 'C':  // Right
                    PushExt(77);
                    return kDone;
                case 'D':  // Left
                    PushExt(75);
                    return kDone;
                case 'G':  // keypad 5 on the Linux console
                    PushKey('5');
                    return kDone;
                case 'H':  // Home
                    PushExt(71);
                    return kDone;
                case 'K':  // End
                    PushExt(79);
                    return kDone;
                case 'U':  // Page Down
                    PushExt(81);
                    return kDone;
                case 'V':  // Page Up
                    PushExt(73);
                    return kDone;
                case '[':
                    return kCsiBracket;
                default:
                    PushKey(static_cast<char>(kEsc));
                    PushKey('[');
                    PushKey(static_cast<char>(ch));
                    return kDone;
            }

        case kCsiBracket:
            // Linux console F1..F5.
            if (ch >= 'A' && ch <= 'E') PushExt(static_cast<std::uint8_t>(59 + (ch - 'A')));
            return kDone;

        case kCsi1:
            switch (ch) {
                case '5':
                    return kCsi15;
                case '7':  // F6
                    PushExt(64);
                    return kSkip;
                case '8':  // F7
                    PushExt(65);
                    return kSkip;
                case '9':  // F8
                    PushExt(66);
                    return kSkip;
                case '~':  // Home
                    PushExt(71);
                    return kDone;
                default:
                    return kSkip;
            }

        case kCsi2:
            switch (ch) {
                case '0':  // F9
                    PushExt(67);
                    return kSkip;
                case '1':  // F10
                    PushExt(68);
                    return kSkip;
                case '3':  // F11
                    PushExt(133);
                    return kSkip;
                case '4':  // F12
                    PushExt(134);
                    return kSkip;
                case '5':  // Shift+F3
                    PushExt(86);
                    return kSkip;
                case '6':
                    PushExt(87);
                    return kSkip;
                case '8':
                    PushExt(88);
                    return kSkip;
                case '9':
                    PushExt(89);
                    return kSkip;
                case '~':  // Insert
                    PushExt(82);
                    return kDone;
                default:
                    return kSkip;
            }

        case kCsi3:
            switch (ch) {
                case '1':  // Shift+F7
                    PushExt(90);
                    return kSkip;
                case '2':
                    PushExt(91);
                    return kSkip;
                case '3':
                    PushExt(92);
                    return kSkip;
                case '4':
                    PushExt(93);
                    return kSkip;
                case '~':  // Delete
                    PushExt(83);
                    return kDone;
                default:
                    return kSkip;
            }

        case kSs3:
            switch (ch) {
                case 'A':  // Up
                    PushExt(72);
                    break;
                case 'B':  // Down
                    PushExt(80);
                    break;
                case 'C':  // Right
                    PushExt(77);
                    break;
                case 'D':  // Left
                    PushExt(75);
                    break;
                case 'F':  // End
                    PushExt(79);
                    break;
                case 'H':  // Home
                    PushExt(71);
                    break;
                case 'P':  // F1
                    PushExt(59);
                    break;
                case 'Q':  // F2
                    PushExt(60);
                    break;
                case 'R':  // F3
                    PushExt(61);
                    break;
                case 'S':  // F4
                    PushExt(62);
                    break;
                default:
                    break;
            }
            return kDone;

        case kCsi15:
            if (ch == '~') PushExt(63);  // F5
            return kDone;

        default:  // kSkip
            return kDone;
    }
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
