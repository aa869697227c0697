// The integer reader over arbitrary texts: the whole input (its first 255
// bytes) and each of its ";"-separated words, the way picture parameters
// reach it. Each text must read as an independent reference reader says, and
// every routine built on the reader must agree with it: Str2Int, StrToIntDef,
// IsNumber and a picture's cursor move. A value read back from its decimal and
// its hexadecimal text is the same value; leading blanks and anything after
// a byte 0 change nothing.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "c_types.hpp"
#include "int_parse.hpp"
#include "kstrings.hpp"
#include "plakardo.hpp"
#include "short_string.hpp"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "fuzz_parse_int: %s for the text \"", what);
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b < 127 && b != '\\' && b != '"')
            std::fputc(b, stderr);
        else
            std::fprintf(stderr, "\\x%02X", b);
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

struct Result {
    bool ok;
    std::int32_t value;
    bool operator==(const Result&) const = default;
};

// The grammar read straight from its rules: blanks and tabs, a sign, a base
// prefix, then only digits of the base up to the end or the first byte 0.
Result Reference(std::string_view t) {
    std::size_t i = t.find_first_not_of(" \t");
    if (i == std::string_view::npos) return {false, 0};
    t.remove_prefix(i);
    const bool negative = t.front() == '-';
    if (negative || t.front() == '+') t.remove_prefix(1);
    unsigned base = 10;
    if (t.starts_with("0x") || t.starts_with("0X")) {
        base = 16;
        t.remove_prefix(2);
    } else if (!t.empty() && std::string_view("$xX%&").find(t.front()) != std::string_view::npos) {
        base = t.front() == '%' ? 2 : t.front() == '&' ? 8 : 16;
        t.remove_prefix(1);
    }
    t = t.substr(0, t.find('\0'));
    if (t.empty()) return {false, 0};
    const unsigned __int128 limit = base == 10
                                        ? (static_cast<unsigned __int128>(1) << 63) - (negative ? 0 : 1)
                                        : (static_cast<unsigned __int128>(1) << 64) - 1;
    unsigned __int128 magnitude = 0;
    for (char c : t) {
        std::size_t d = std::string_view("0123456789ABCDEF").find(c);
        if (d == std::string_view::npos) d = std::string_view("0123456789abcdef").find(c);
        if (d >= base) return {false, 0};  // no digit at all, or too large
        magnitude = magnitude * base + d;
        if (magnitude > limit) return {false, 0};
    }
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(magnitude));
    return {true, static_cast<std::int32_t>(negative ? 0u - low : low)};
}

Result Parse(std::string_view t) {
    std::int32_t v = 12345;
    const bool ok = platform::ParseInt32(ShortString(t), &v);
    return {ok, v};
}

void CheckText(std::string_view t) {
    if (t.size() > 255) t = t.substr(0, 255);
    const ShortString s(t);
    const Result r = Parse(t);
    if (!r.ok && r.value != 0) Fail("an error leaves a value", t);
    if (!(r == Reference(t))) Fail("the reader differs from the reference", t);

    if (kstrings::Str2Int(s) != (r.ok ? r.value : 0)) Fail("Str2Int differs", t);
    constexpr std::int32_t kDef = -987654321;
    if (kstrings::StrToIntDef(s, kDef) != (r.ok ? r.value : kDef)) Fail("StrToIntDef differs", t);
    const std::size_t first = t.find_first_not_of(' ');
    const std::string_view stripped = first == std::string_view::npos
                                          ? std::string_view()
                                          : t.substr(first, t.find_last_not_of(' ') + 1 - first);
    if (kstrings::IsNumber(s) != Reference(stripped).ok) Fail("IsNumber differs", t);

    if (t.size() < 255) {
        if (!(Parse(std::string(" ") + std::string(t)) == r)) Fail("a leading blank changes the value", t);
        if (!(Parse(std::string("\t") + std::string(t)) == r)) Fail("a leading tab changes the value", t);
    }
    if (r.ok && t.size() <= 252 && t.find('\0') == std::string_view::npos) {
        std::string cut(t);
        cut += std::string_view("\0x;9", 4);
        if (!(Parse(cut) == r)) Fail("bytes after a byte 0 change the value", t);
    }

    if (r.ok) {
        // Back from its own decimal and hexadecimal texts.
        char dec[16];
        const auto end = std::to_chars(dec, dec + sizeof dec, r.value).ptr;
        const std::string_view want(dec, static_cast<std::size_t>(end - dec));
        const ShortString text = kstrings::Int2Str(r.value);
        if (text.view() != want) Fail("Int2Str of the value is not its decimal text", t);
        if (!(Parse(want) == r)) Fail("the decimal text of the value reads otherwise", t);
        ShortString hex(std::string_view("$"));
        hex += kstrings::Int2Hex(r.value, 8);
        if (!(Parse(hex.view()) == r)) Fail("the hexadecimal text of the value reads otherwise", t);
    }

    // A picture's cursor move reads its parameter with the same reader: one
    // parameter, 1 when malformed, reduced to 8 bits. Its text must hold no
    // final byte (0x40 to 0x7E) and fit the sequence's 255 bytes.
    if (t.size() <= 254) {
        bool plain = true;
        for (char c : t) plain = plain && !(c >= 0x40 && c <= 0x7E);
        if (plain) {
            std::string seq = "\x1b[";
            seq += t;
            seq += 'C';
            static c_types::TConsoleImageRec img;
            int x = 0;
            int y = 0;
            PLAKARDO::LoadAnsiData(seq, img, &x, &y);
            const int n = r.ok ? static_cast<int>(static_cast<std::uint32_t>(r.value) & 0xFF) : 1;
            const int want_x = 1 + n > 80 ? 80 : 1 + n;
            if (x != want_x || y != 1) Fail("a cursor move reads its parameter otherwise", t);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A few KB hold many words; more only slows the search (the corpus is
    // seeded with whole pictures).
    if (size > 4096) size = 4096;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    CheckText(in);
    for (std::size_t from = 0; from <= size;) {
        const std::size_t semi = in.find(';', from);
        const std::size_t to = semi == std::string_view::npos ? size : semi;
        if (from != 0 || to != size) CheckText(in.substr(from, to - from));
        from = to + 1;
    }
    return 0;
}
