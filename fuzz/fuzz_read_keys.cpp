// The keyboard reader over arbitrary terminal input, scripted through the
// recording port. Every input is read three ways:
//   - all of it at once, and split into reads that arrive together or far
//     apart: the codes must be what an independent decoder (below) makes of
//     the bytes, each run of bytes that arrives together decoded on its own;
//   - split into reads that arrive a few milliseconds apart, so sequences are
//     cut by the 10 ms wait: only the invariants are checked;
//   - once more at once, thrown away by PurgeInputData.
// Always: both rings stay inside their arrays and consistent, no key is lost
// to a full ring, every byte is taken, and at the end of input ReadKey gives
// 0 at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "c_input.hpp"
#include "input_hash.hpp"
#include "term_port.hpp"

namespace {

using Codes = std::vector<int>;

constexpr std::size_t kMaxInput = 1024;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_read_keys: %s\n", what);
    std::abort();
}

// ---- The independent decoder ---------------------------------------------

// One key sequence after ESC. `pat` is matched byte for byte, kAny standing
// for any byte; the first entry that fits wins. With `skip`, one more byte
// (normally the closing "~") is taken and dropped. A code of kByte stands for
// the byte kAny matched.
constexpr char kAny = '\x01';
constexpr int kByte = -1;
struct Seq {
    std::string_view pat;
    Codes codes;
    bool skip;
};

std::vector<Seq> MakeTable() {
    std::vector<Seq> t;
    t.push_back({"\n", {10}, false});
    // Alt keys: the letters by rows of the keyboard, digits, "-" and "=".
    static const char kAlt[] = "qwertyuiopasdfghjklzxcvbnm1234567890-=";
    static const int kAltCode[] = {16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  30,  31, 32,
                                   33,  34,  35,  36,  37,  38,  44,  45,  46,  47,  48,  49, 50,
                                   120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131};
    for (int i = 0; i < 38; ++i) t.push_back({std::string_view(&kAlt[i], 1), {0, kAltCode[i]}, false});
    const struct {
        const char* pat;
        int scan;  // 0: a plain "5"
        bool skip;
    } keys[] = {
        {"OA", 72, false},  {"OB", 80, false},  {"OC", 77, false},  {"OD", 75, false},   {"OF", 79, false},
        {"OH", 71, false},  {"OP", 59, false},  {"OQ", 60, false},  {"OR", 61, false},   {"OS", 62, false},
        {"[A", 72, false},  {"[B", 80, false},  {"[C", 77, false},  {"[D", 75, false},   {"[G", 0, false},
        {"[H", 71, false},  {"[K", 79, false},  {"[U", 81, false},  {"[V", 73, false},   {"[4", 79, true},
        {"[5", 73, true},   {"[6", 81, true},   {"[[A", 59, false}, {"[[B", 60, false},  {"[[C", 61, false},
        {"[[D", 62, false}, {"[[E", 63, false}, {"[1~", 71, false}, {"[15~", 63, false}, {"[17", 64, true},
        {"[18", 65, true},  {"[19", 66, true},  {"[2~", 82, false}, {"[20", 67, true},   {"[21", 68, true},
        {"[23", 133, true}, {"[24", 134, true}, {"[25", 86, true},  {"[26", 87, true},   {"[28", 88, true},
        {"[29", 89, true},  {"[3~", 83, false}, {"[31", 90, true},  {"[32", 91, true},   {"[33", 92, true},
        {"[34", 93, true},
    };
    for (const auto& k : keys) t.push_back({k.pat, k.scan == 0 ? Codes{'5'} : Codes{0, k.scan}, k.skip});
    // What is left of each family is no key: dropped, except that an
    // unknown byte right after ESC or ESC "[" comes out with them.
    t.push_back({"O\x01", {}, false});
    t.push_back({"[[\x01", {}, false});
    t.push_back({"[15\x01", {}, false});
    t.push_back({"[1\x01", {}, true});
    t.push_back({"[2\x01", {}, true});
    t.push_back({"[3\x01", {}, true});
    t.push_back({"[\x01", {27, '[', kByte}, false});
    t.push_back({"\x01", {27, kByte}, false});
    return t;
}

// The codes successive ReadKey calls give for `in` arriving all at once and
// followed by nothing (end of input or a long pause): one ReadKey per key
// event, 0 for an event that queues nothing.
Codes Reference(std::string_view in) {
    static const std::vector<Seq> table = MakeTable();
    Codes out;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b = static_cast<std::uint8_t>(in[i++]);
        if (b != 27) {
            out.push_back(b == 127 ? 8 : b);
            continue;
        }
        if (i == in.size()) {  // nothing follows: the Esc key
            out.push_back(27);
            continue;
        }
        Codes got;
        for (const Seq& s : table) {
            std::size_t k = 0;
            int any = -1;
            while (k < s.pat.size() && i + k < in.size()) {
                const char c = in[i + k];
                if (s.pat[k] == kAny)
                    any = static_cast<std::uint8_t>(c);
                else if (s.pat[k] != c)
                    break;
                ++k;
            }
            if (k < s.pat.size() && i + k < in.size()) continue;  // a byte that does not fit
            if (k == s.pat.size()) {
                for (int c : s.codes) got.push_back(c == kByte ? any : c);
                if (s.skip && i + k < in.size()) ++k;
            }
            // else: cut short by the end; the bytes taken are dropped.
            i += k;
            break;
        }
        if (got.empty()) got.push_back(0);
        out.insert(out.end(), got.begin(), got.end());
    }
    return out;
}

// ---- The reader under test -------------------------------------------------

struct Read {
    std::string_view bytes;
    std::int64_t at_ms;
};

void CheckRings(const c_input::TInput& k) {
    using namespace c_input_linux;
    if (k.InCnt < 0 || k.InCnt > InSize) Fail("raw count outside the ring");
    if (k.InTail < 0 || k.InTail >= InSize || k.InHead < 0 || k.InHead >= InSize)
        Fail("raw position outside the ring");
    if ((k.InTail + k.InCnt) % InSize != k.InHead) Fail("raw ring inconsistent");
    if (k.KeyPut < 0 || k.KeyPut >= KeyBufferSize || k.KeySend < 0 || k.KeySend >= KeyBufferSize)
        Fail("key position outside the ring");
    // One ReadKey queues at most three codes and hands one out, so the ring
    // never fills and never drops a key.
    if ((k.KeyPut - k.KeySend + KeyBufferSize) % KeyBufferSize > 2) Fail("keys pile up in the ring");
}

// After everything was read: nothing waits anywhere, and end of input gives
// 0 at once, every time.
void CheckAtEnd(c_input::TInput& k, platform::RecordingPort& port) {
    if (k.InCnt != 0 || k.KeyPut != k.KeySend) Fail("something left in a ring");
    char c;
    if (port.Read(&c, 1) != 0) Fail("input left unread");
    const std::int64_t now = port.Now();
    for (int i = 0; i < 3; ++i)
        if (k.ReadKey() != 0) Fail("end of input gives a key");
    if (port.Now() != now) Fail("end of input waits");
    CheckRings(k);
}

// Every code ReadKey hands out while input is left.
Codes ReadAll(const std::vector<Read>& reads, std::size_t total, bool fail_first_read) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    for (const Read& r : reads) port.AddInput(r.bytes, r.at_ms);
    if (fail_first_read) port.FailNextRead();
    c_input::TInput k;
    Codes codes;
    // Each call takes a byte or hands out a queued code, and a byte queues
    // at most three.
    const std::size_t limit = 3 * total + 4;
    while (k.KeyWait(-1)) {
        if (codes.size() > limit) Fail("ReadKey does not take the input");
        codes.push_back(static_cast<std::uint8_t>(k.ReadKey()));
        CheckRings(k);
    }
    CheckAtEnd(k, port);
    return codes;
}

// A small generator for the read boundaries, fixed by the input itself.
struct Rng {
    std::uint64_t s;
    std::uint32_t Next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(s >> 33);
    }
};

void Expect(const Codes& got, const Codes& want, const char* what) {
    if (got == want) return;
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    std::fprintf(stderr, "fuzz_read_keys: %s: code %zu of %zu is %d, expected %d (of %zu)\n", what, i,
                 got.size(), i < got.size() ? got[i] : -1, i < want.size() ? want[i] : -1, want.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A KB wraps the raw ring four times; more only slows the search (the
    // corpus is seeded with whole pictures).
    if (size > kMaxInput) size = kMaxInput;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    Rng rng{fuzz_support::InputHash(in)};

    // All at once.
    Expect(ReadAll({{in, 0}}, size, false), Reference(in), "one read");

    // Reads of 1 to 300 bytes (so the raw ring wraps at every place), each
    // arriving with the one before or long after the keys before it are
    // decoded (a byte costs at most 40 ms of waiting): each run that arrives
    // together decodes on its own.
    {
        std::vector<Read> reads;
        Codes want;
        std::size_t pos = 0;
        std::size_t run_from = 0;
        std::int64_t at = 0;
        while (pos < size) {
            std::size_t n = 1 + rng.Next() % (rng.Next() % 2 ? 300 : 8);
            if (n > size - pos) n = size - pos;
            if (pos > 0 && rng.Next() % 4 == 0) {
                const std::string_view run = in.substr(run_from, pos - run_from);
                const Codes part = Reference(run);
                want.insert(want.end(), part.begin(), part.end());
                at += 40 * static_cast<std::int64_t>(run.size()) + 50;
                run_from = pos;
            }
            reads.push_back({in.substr(pos, n), at});
            pos += n;
        }
        const Codes part = Reference(in.substr(run_from));
        want.insert(want.end(), part.begin(), part.end());
        Expect(ReadAll(reads, size, false), want, "split reads");
    }

    // Reads a few milliseconds apart, around the 10 ms each byte of a
    // sequence may take; the first read may fail.
    {
        std::vector<Read> reads;
        std::size_t pos = 0;
        std::int64_t at = 0;
        while (pos < size) {
            std::size_t n = 1 + rng.Next() % 6;
            if (n > size - pos) n = size - pos;
            at += rng.Next() % 25;
            reads.push_back({in.substr(pos, n), at});
            pos += n;
        }
        const Codes got = ReadAll(reads, size, size > 0 && rng.Next() % 8 == 0);
        if (got.size() > 3 * size + 1) Fail("more codes than the input can give");
    }

    // Thrown away.
    {
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        port.AddInput(in, 0);
        c_input::TInput k;
        k.PurgeInputData();
        CheckAtEnd(k, port);
    }
    return 0;
}
