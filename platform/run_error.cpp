#include "run_error.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "files.hpp"
#include "internal/transfer.hpp"
#include "terminal.hpp"

namespace platform {

namespace {

constexpr int kMaxFrames = 64;
constexpr int kHexDigits = static_cast<int>(sizeof(void*) * 2);

// A fixed buffer the report is assembled in: no allocation, no stdio.
class ReportText {
public:
    void Add(const char* s) {
        while (*s) AddChar(*s++);
    }
    void AddChar(char c) {
        if (len_ < sizeof(buf_)) buf_[len_++] = c;
    }
    void AddDecimal(int n) {
        // Unsigned so that the most negative value has a magnitude too.
        unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
        if (n < 0) AddChar('-');
        char digits[16];
        int k = 0;
        do {
            digits[k++] = static_cast<char>('0' + m % 10);
            m /= 10;
        } while (m != 0);
        while (k > 0) AddChar(digits[--k]);
    }
    void AddAddress(const void* p) {
        static const char kHex[] = "0123456789ABCDEF";
        std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
        AddChar('$');
        for (int shift = (kHexDigits - 1) * 4; shift >= 0; shift -= 4) AddChar(kHex[(v >> shift) & 0xF]);
    }
    // Nothing can be done about a failed report: its result is not examined.
    void WriteTo(int fd) const { WriteFully(fd, buf_, len_); }

private:
    char buf_[64 + kMaxFrames * (4 + kHexDigits + 1)];
    std::size_t len_ = 0;
};

// Same code location, ignoring the Thumb bit that ARM return addresses carry.
bool SameAddress(const void* a, const void* b) {
    return (reinterpret_cast<std::uintptr_t>(a) | 1u) == (reinterpret_cast<std::uintptr_t>(b) | 1u);
}

// A return address as the code address it stands for: on ARM the lowest bit
// only marks Thumb state (the backtrace already reports it cleared).
const void* CodeAddress(const void* ra) {
#if defined(__arm__)
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(ra) & ~std::uintptr_t{1});
#else
    return ra;
#endif
}

// The innermost frames that belong to the report itself (this function and
// the public entry that called it); skipped only when the call site is not
// found among the frames.
constexpr int kOwnFrames = 2;

[[noreturn]] __attribute__((noinline)) void Report(int code, const void* at) {
    TerminalRestore();  // writes out the standard text output first

    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    int first = -1;
    for (int i = 0; i < count && i < 8; ++i) {
        if (SameAddress(frames[i], at)) {
            first = i;
            break;
        }
    }
    if (first < 0) first = kOwnFrames < count ? kOwnFrames : count;

    ReportText text;
    text.Add("Runtime error ");
    text.AddDecimal(code);
    text.Add(" at ");
    text.AddAddress(at);
    text.AddChar('\n');
    for (int i = first; i < count; ++i) {
        text.Add("  ");
        text.AddAddress(frames[i]);
        text.AddChar('\n');
    }
    text.AddChar('\n');
    text.WriteTo(2);
    _exit(code);
}

}  // namespace

// Each public entry takes its own return address: the caller's call site.
__attribute__((noinline)) void RunError(int code) { Report(code, CodeAddress(__builtin_return_address(0))); }

__attribute__((noinline)) void RunErrorAt(int code, const void* at) { Report(code, at); }

__attribute__((noinline)) void CheckIO() {
    int code = IOResult();
    if (code != 0) Report(code, CodeAddress(__builtin_return_address(0)));
}

}  // namespace platform
